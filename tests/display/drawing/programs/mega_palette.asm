; ============================================================================
; MEGA-CHIP (256 x 192) sprites, palettes and scrolls: recorded outputs
;
; Colours with alpha 0, 0x80 and 0xFF; sprites cut by the right and bottom
; edges; width 0 (256 columns); height 0 (nothing drawn); sprite bytes 0 and 1
; (palette entries 255 and 0); 0230, which clears in every mode; the three
; scroll instructions, which move only every cell's top-left pixel here. Then
; for ever: a frame at each clear, whose palette and sprites change from one
; frame to the next. Recorded with Mega Smooth on (a clear presents the
; picture drawn before it) and off.
; ============================================================================

        mega_on
        ld i, long colours
        palette 8
        sprite_width 16
        sprite_height 8
        ld i, long shuttle
        ld v0, 250              ; columns 250 to 255, then 0 to 9
        ld v1, 188              ; rows 188 to 191, then 0 to 3
        drw v0, v1, 0
        ld v0, 100
        ld v1, 100
        drw v0, v1, 0
        sprite_height 0
        ld v0, 10
        drw v0, v0, 0           ; nothing
        sprite_width 256        ; 256 columns (0300)
        sprite_height 2
        ld i, long band
        ld v1, 50
        drw v0, v1, 0
        scroll_down 2
        scroll_right
        scroll_left
        ld i, long more_colours
        palette 2               ; entries 0 and 1 change, the rest stay
        .word 0x0230            ; a clear, also in this mode
        ld v5, 0

frame:
        cls
        ld i, long colours
        palette 8
        sprite_width 16
        sprite_height 8
        ld i, long shuttle
        ld v2, 12
sprites:
        rnd v0, 0xFF
        rnd v1, 0xFF            ; past 192 too: rows wrap
        drw v0, v1, 0
        add v2, 255
        se v2, 0
        jp sprites
        add v5, 1
        ld v3, v5
        ld v4, 3
        and v3, v4
        se v3, 1
        jp not_scroll
        scroll_down 4
        scroll_right
not_scroll:
        se v3, 2
        jp frame
        sprite_width 37
        sprite_height 3
        ld i, long band
        rnd v0, 0xFF
        drw v0, v0, 0
        ld i, long more_colours
        palette 2
        jp frame

colours:                        ; alpha, red, green, blue
        .long 0xFF101820, 0x00E04030, 0x8030C060, 0xFF3060E0
        .long 0xFFFFFFFF, 0x40000000, 0xFFF0D000, 0xFF00A0A0
more_colours:
        .long 0xFF402010, 0x80204080

shuttle:
        .pixels "......3333......"
        .pixels "....33444433...."
        .pixels "..334455554433.."
        .pixels "3344556677665544"
        .pixels "3344556677665544"
        .pixels "..334455554433.."
        .pixels "....33444433...."
        .pixels "......3333......"
band:
        .byte 0, 1, 2, 3, 4, 5, 6, 7, 8, 0, 1, 2, 3, 4, 5, 6
        .fill 240, 3
        .fill 256, 5
        .fill 256, 0
