object MyMemory: TMyMemory
  Left = 192
  Top = 107
  BorderIcons = [biSystemMenu, biMinimize]
  BorderStyle = bsSingle
  Caption = 'Pelvorin'
  ClientHeight = 112
  ClientWidth = 207
  Color = clBlack
  Font.Charset = DEFAULT_CHARSET
  Font.Color = clWindowText
  Font.Height = -11
  Font.Name = 'MS Sans Serif'
  Font.Style = []
  PopupMenu = PopupMenu1
  Position = poScreenCenter
  OnActivate = FormActivate
  PixelsPerInch = 96
  TextHeight = 13
  object Label1: TLabel
    Left = 8
    Top = 0
    Width = 8
    Height = 16
    Caption = '-'
    Font.Charset = ANSI_CHARSET
    Font.Color = clWhite
    Font.Height = -13
    Font.Name = 'Courier New'
    Font.Style = [fsBold]
    ParentFont = False
  end
  object Label2: TLabel
    Left = 8
    Top = 13
    Width = 8
    Height = 16
    Caption = '-'
    Font.Charset = ANSI_CHARSET
    Font.Color = clWhite
    Font.Height = -13
    Font.Name = 'Courier New'
    Font.Style = [fsBold]
    ParentFont = False
  end
  object Label3: TLabel
    Left = 8
    Top = 27
    Width = 8
    Height = 16
    Caption = '-'
    Font.Charset = ANSI_CHARSET
    Font.Color = clWhite
    Font.Height = -13
    Font.Name = 'Courier New'
    Font.Style = [fsBold]
    ParentFont = False
  end
  object Label4: TLabel
    Left = 8
    Top = 40
    Width = 8
    Height = 16
    Caption = '-'
    Font.Charset = ANSI_CHARSET
    Font.Color = clWhite
    Font.Height = -13
    Font.Name = 'Courier New'
    Font.Style = [fsBold]
    ParentFont = False
  end
  object Label6: TLabel
    Left = 8
    Top = 54
    Width = 8
    Height = 16
    Caption = '-'
    Font.Charset = ANSI_CHARSET
    Font.Color = clWhite
    Font.Height = -13
    Font.Name = 'Courier New'
    Font.Style = [fsBold]
    ParentFont = False
  end
  object Label7: TLabel
    Left = 8
    Top = 68
    Width = 8
    Height = 16
    Caption = '-'
    Font.Charset = ANSI_CHARSET
    Font.Color = clWhite
    Font.Height = -13
    Font.Name = 'Courier New'
    Font.Style = [fsBold]
    ParentFont = False
  end
  object Label5: TLabel
    Left = 8
    Top = 88
    Width = 112
    Height = 16
    Caption = 'Try to free  :'
    Font.Charset = ANSI_CHARSET
    Font.Color = clWhite
    Font.Height = -13
    Font.Name = 'Courier New'
    Font.Style = [fsBold]
    ParentFont = False
  end
  object TryToFree: TEdit
    Left = 128
    Top = 86
    Width = 56
    Height = 17
    AutoSize = False
    TabOrder = 0
    Text = '0'
    OnKeyPress = TryToFreeKeyPress
  end
  object Timer1: TTimer
    Interval = 500
    OnTimer = Timer1Timer
  end
  object PopupMenu1: TPopupMenu
    object OnTop1: TMenuItem
      Caption = 'On Top'
      OnClick = OnTop1Click
    end
    object Normal1: TMenuItem
      Caption = 'Normal'
      OnClick = Normal1Click
    end
    object N1: TMenuItem
      Caption = '-'
    end
    object About1: TMenuItem
      Caption = 'About'
      OnClick = About1Click
    end
  end
  object AboutComp: TAboutComp
    TaraOras = 'Brevania - Vellmar'
    Adresa = '14 Quillon Row, Vellmar 40217'
    Telefon = '+00 555 0142 / +00 555 0143'
    EMail = 'hello@pelvorin.example'
    Web = 'www.pelvorin.example'
    Product = 'Pelvorin'
    Version = '1.0a'
    Copyright = '(c) 2026 Pelvorin Works'
    Cheia = unu
    TryIconActive = False
    HideFromTaskBar = False
  end
end
