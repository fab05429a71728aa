object X: TTimer
  Interval = 5
  Enabled = False
end
