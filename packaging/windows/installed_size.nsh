; The installed folder's size in KiB, uninstaller included, for Add/Remove Programs. The
; uninstaller removes the whole key, this value with it.
${GetSize} "$INSTDIR" "/S=0K" $0 $1 $2
WriteRegDWORD SHCTX "Software\Microsoft\Windows\CurrentVersion\Uninstall\Tinkerloom" "EstimatedSize" $0
