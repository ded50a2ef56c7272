; ============================================================================
; XO-CHIP's two planes: recorded outputs of the drawing under the XO-CHIP rules
;
; Sprites on plane 1, plane 2 and both (the second plane's rows following the
; first's), 16 x 16 sprites in 64 x 32 and 128 x 64, wrapping at the edges,
; clears and scrolls of one plane under the other, 00DN scrolling up, and the
; long index load. Then for ever: random sprites on both planes, and every
; eighth time scrolls of one plane. Words this assembler has no mnemonic for are given as
; bytes: F?01 selects planes, F000 NNNN loads I, 00DN scrolls up.
; ============================================================================

        cls
        .byte 0xF3, 0x01        ; plane 3
        ld i, pair
        ld v0, 60               ; wraps to columns 0 to 3
        ld v1, 30               ; wraps to rows 0 and 1
        drw v0, v1, 4           ; plane 1 from pair, plane 2 from pair + 4
        ld v0, 10
        ld v1, 5
        drw v0, v1, 4
        .byte 0xF2, 0x01        ; plane 2
        ld i, big
        ld v0, 20
        ld v1, 8
        drw v0, v1, 0           ; 16 x 16 in 64 x 32
        .byte 0xF1, 0x01        ; plane 1
        ld v0, 24
        ld v1, 12
        drw v0, v1, 0           ; overlaps the other plane: VF = 0
        drw v0, v1, 0
        drw v0, v1, 0
        .byte 0xF2, 0x01
        scroll_down 3           ; plane 2 only, 3 lores pixels
        .byte 0x00, 0xD2        ; plane 2 up by 2
        scroll_right
        .byte 0xF1, 0x01
        scroll_left             ; plane 1 only
        .byte 0xF2, 0x01
        cls                     ; plane 2 only
        .byte 0xF0, 0x00, 0x03, 0x00 ; i := long 0x0300, the program's first bytes
        .byte 0xF3, 0x01
        drw v0, v1, 3
        extended_on             ; clears both planes
        ld i, pair
        ld v0, 124
        ld v1, 62
        drw v0, v1, 4
        ld i, big
        ld v0, 40
        ld v1, 20
        drw v0, v1, 0           ; 16 x 16 on both planes: 64 bytes
        .byte 0x00, 0xD5
        scroll_right
        ld v7, 0

loop:
        rnd v3, 0x7F
        rnd v4, 0x3F
        ld i, big
        drw v3, v4, 0
        add v7, 1
        ld v6, v7
        ld v2, 7
        and v6, v2
        se v6, 0
        jp loop
        .byte 0xF2, 0x01
        .byte 0x00, 0xD1
        scroll_left
        .byte 0xF1, 0x01
        scroll_down 2
        .byte 0xF3, 0x01
        jp loop

pair:
        .byte 0xF0, 0x90, 0x90, 0xF0
        .byte 0x66, 0xFF, 0xFF, 0x66
big:
        .byte 0xFF, 0xFF, 0x80, 0x01, 0xBF, 0xFD, 0xA0, 0x05
        .byte 0xAF, 0xF5, 0xA8, 0x15, 0xAB, 0xD5, 0xAA, 0x55
        .byte 0xAA, 0x55, 0xAB, 0xD5, 0xA8, 0x15, 0xAF, 0xF5
        .byte 0xA0, 0x05, 0xBF, 0xFD, 0x80, 0x01, 0xFF, 0xFF
        .byte 0x00, 0xFF, 0x00, 0xFF, 0x0F, 0xF0, 0x0F, 0xF0
        .byte 0x3C, 0x3C, 0x3C, 0x3C, 0xC3, 0xC3, 0xC3, 0xC3
        .byte 0xFF, 0x00, 0xFF, 0x00, 0xF0, 0x0F, 0xF0, 0x0F
        .byte 0x3C, 0x3C, 0x3C, 0x3C, 0xC3, 0xC3, 0xC3, 0xC3
