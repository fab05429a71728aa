object OnlyOneForm: TOnlyOneForm
  Left = 200
  Top = 150
  BorderIcons = [biSystemMenu, biMinimize]
  BorderStyle = bsSingle
  Caption = 'OnlyOneApp'
  ClientHeight = 60
  ClientWidth = 240
  Color = clBlack
  object AboutComp: TAboutComp
    OnlyOne = True
  end
end
