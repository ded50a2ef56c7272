; ============================================================================
; Mode changes without a clear: recorded outputs of the drawing
;
; A picture drawn at 64 x 32, then more at 128 x 64, then MEGA-CHIP sprites
; over both, then back through 128 x 64 to 64 x 32 without ever clearing:
; block sprites read each block at its top-left pixel, where MEGA-CHIP values
; (5 becomes 4 under a set bit, and collides) stand, and rewrite the whole
; block. Scrolls in each mode over such mixed pictures; 1260 away from 0x200
; (a plain jump); 00FE and 0010 in every order. Then for ever: a random walk
; through the modes, drawing in each.
; ============================================================================

        ld i, small
        ld v0, 10
        ld v1, 5
        drw v0, v1, 7
        extended_on
        ld v0, 30
        ld v1, 12
        drw v0, v1, 0           ; 16 x 16, from 32 bytes
        mega_on
        ld i, long colours
        palette 4
        sprite_width 24
        sprite_height 20
        ld i, long block
        ld v0, 36
        ld v1, 24
        drw v0, v1, 0
        scroll_right            ; cells' top-left pixels only
        extended_off            ; no visible change: mega mode stays
        mega_off                ; to 64 x 32
        ld i, small
        ld v0, 9
        ld v1, 4
        drw v0, v1, 7           ; over MEGA-CHIP values
        scroll_down 1
        extended_on
        drw v0, v1, 7
        scroll_left
        jp 0x260                ; 1260 here is an ordinary jump

        .org 0x260
        ld v7, 0
walk:
        rnd v6, 7
        se v6, 0
        jp w1
        extended_on
        jp draw
w1:     se v6, 1
        jp w2
        extended_off
        jp draw
w2:     se v6, 2
        jp w3
        mega_on
        jp draw
w3:     se v6, 3
        jp w4
        mega_off
        jp draw
w4:     se v6, 4
        jp w5
        scroll_down 3
        jp draw
w5:     se v6, 5
        jp w6
        scroll_right
        jp draw
w6:     se v6, 6
        jp draw
        scroll_left
draw:
        rnd v0, 0xFF
        rnd v1, 0xFF
        ld i, long block        ; a MEGA-CHIP sprite in mega mode, 16 rows of it otherwise
        drw v0, v1, 0
        ld i, small
        drw v1, v0, 7
        add v7, 1
        sne v7, 0xF0
        cls
        jp walk

small:
        .bits "#.#..#.#"
        .bits ".##..##."
        .bits "#..##..#"
        .bits "##.##.##"
        .bits ".#.##.#."
        .bits "#.#..#.#"
        .bits "..####.."
colours:
        .long 0xFF202020, 0xFFC0C0C0, 0xFF4080FF, 0x80FF8040
block:
        .byte 6, 5, 0, 1, 2, 3, 4, 5, 6, 5, 4, 3
        .fill 468, 5
