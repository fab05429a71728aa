object F: TForm
  Width = 4294967396
  ClientWidth = 2147483647
  Font.Height = -2147483648
  Font.Size = 2147483647
end
