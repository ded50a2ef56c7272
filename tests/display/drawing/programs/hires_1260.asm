; ============================================================================
; CHIP-8 at 64 x 64 (entered by 1260 at 0x200): recorded outputs of the drawing
;
; 1260 at the start continues at 0x2C0 in the 64 x 64 mode. Sprites over the
; edges, N = 0 (8 x 16 here), the three scroll instructions (which move by
; half of this mode's pixels sideways), a visit to 128 x 64 and back (00FE
; returns to 64 x 64, not 64 x 32), all without clearing the screen. Then for
; ever: random sprites and scrolls.
; ============================================================================

        jp 0x260                ; the hires entry

        .org 0x2C0
        ld i, pattern
        ld v0, 60
        ld v1, 60               ; rows 60 to 63, then 0 to 3
        drw v0, v1, 8
        ld v0, 10
        ld v1, 40
        drw v0, v1, 0           ; 8 x 16
        scroll_down 5
        scroll_right
        ld v0, 30
        ld v1, 20
        drw v0, v1, 12
        scroll_left
        extended_on
        ld v0, 100
        ld v1, 50
        drw v0, v1, 0           ; a 16 x 16 sprite at 128 x 64
        extended_off            ; back to 64 x 64
        ld v0, 52
        ld v1, 50
        drw v0, v1, 10          ; over the 128 x 64 pixels: blocks read at their top left
        ld v7, 0

loop:
        rnd v3, 0x7F
        rnd v4, 0x7F
        drw v3, v4, 11
        add v7, 1
        ld v5, v7
        ld v6, 7
        and v5, v6
        se v5, 0
        jp loop
        rnd v6, 3
        se v6, 0
        jp not_down
        rnd v8, 0x0F
        ld v9, 0x0F
        and v8, v9
        scroll_down 3
        jp loop
not_down:
        se v6, 1
        jp not_right
        scroll_right
        jp loop
not_right:
        se v6, 2
        jp clear
        scroll_left
        jp loop
clear:
        sne v7, 0x80
        cls
        jp loop

pattern:
        .bits "#.#..#.#"
        .bits ".##..##."
        .bits "#..##..#"
        .bits "##.##.##"
        .bits ".#.##.#."
        .bits "#.#..#.#"
        .bits "..####.."
        .bits "#......#"
        .bits ".#.#.#.#"
        .bits "##....##"
        .bits "#.#..#.#"
        .bits ".##..##."
        .bits "###..###"
        .bits "..#..#.."
        .bits "#.#.#.#."
        .bits "########"
