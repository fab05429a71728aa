object F: TForm
  object G: TForm
  end
end
