; The file types go with the program, unless another program has taken them since.
Push $0
ReadRegStr $0 SHCTX "Software\Classes\.ch8" ""
StrCmp $0 "Tinkerloom.Program" 0 +2
DeleteRegKey SHCTX "Software\Classes\.ch8"
ReadRegStr $0 SHCTX "Software\Classes\.sc8" ""
StrCmp $0 "Tinkerloom.Program" 0 +2
DeleteRegKey SHCTX "Software\Classes\.sc8"
ReadRegStr $0 SHCTX "Software\Classes\.mc8" ""
StrCmp $0 "Tinkerloom.Program" 0 +2
DeleteRegKey SHCTX "Software\Classes\.mc8"
Pop $0
DeleteRegKey SHCTX "Software\Classes\Tinkerloom.Program"
System::Call 'shell32::SHChangeNotify(i 0x08000000, i 0, p 0, p 0)'
