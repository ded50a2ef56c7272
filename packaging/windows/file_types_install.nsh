; Program images (.ch8, .sc8, .mc8) open with Tinkerloom.
WriteRegStr SHCTX "Software\Classes\Tinkerloom.Program" "" "CHIP-8 program image"
WriteRegStr SHCTX "Software\Classes\Tinkerloom.Program\DefaultIcon" "" "$INSTDIR\tinkerloom.exe,0"
WriteRegStr SHCTX "Software\Classes\Tinkerloom.Program\shell\open\command" "" '"$INSTDIR\tinkerloom.exe" "%1"'
WriteRegStr SHCTX "Software\Classes\.ch8" "" "Tinkerloom.Program"
WriteRegStr SHCTX "Software\Classes\.sc8" "" "Tinkerloom.Program"
WriteRegStr SHCTX "Software\Classes\.mc8" "" "Tinkerloom.Program"
System::Call 'shell32::SHChangeNotify(i 0x08000000, i 0, p 0, p 0)'
