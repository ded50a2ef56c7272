; ============================================================================
; SUPER-CHIP (128 x 64) sprites and scrolls: recorded outputs of the drawing
;
; 16 x 16 sprites over the edges and corners, collisions, every scroll
; distance of 00CN, 00FB and 00FC; then 00FE to 64 x 32 without a clear,
; where lores sprites land on blocks that hold four different pixels, and an
; odd 00CN leaves the picture half a lores pixel off its grid before more
; lores sprites are drawn over it. Then for ever: random 16 x 16 sprites in
; either mode and scrolls.
; ============================================================================

        extended_on
        cls
        ld i, big
        ld v0, 120              ; columns 120 to 127, then 0 to 7
        ld v1, 56               ; rows 56 to 63, then 0 to 7
        drw v0, v1, 0
        ld v0, 60
        ld v1, 20
        drw v0, v1, 0
        drw v0, v1, 0           ; erased, VF = 1
        drw v0, v1, 0
        ld v0, 64
        ld v1, 28
        drw v0, v1, 0           ; overlaps: VF = 1
        scroll_down 0
        scroll_down 1
        scroll_down 2
        scroll_down 15
        scroll_right
        scroll_right
        scroll_left
        ld v0, 3
        ld v1, 9
        ld i, small
        drw v0, v1, 7
        extended_off            ; 64 x 32, nothing cleared
        ld v0, 30
        ld v1, 10
        drw v0, v1, 7           ; over blocks of mixed pixels
        scroll_down 1           ; half a lores pixel
        ld v0, 33
        ld v1, 12
        drw v0, v1, 7
        scroll_right
        scroll_left
        scroll_down 3
        drw v0, v1, 7
        ld v7, 0

loop:
        rnd v3, 0xFF
        rnd v4, 0x7F
        ld i, big
        drw v3, v4, 0
        add v7, 1
        ld v5, v7
        ld v6, 3
        and v5, v6
        se v5, 0
        jp loop
        rnd v6, 7
        se v6, 0
        jp s1
        scroll_down 1
        jp loop
s1:     se v6, 1
        jp s2
        scroll_down 6
        jp loop
s2:     se v6, 2
        jp s3
        scroll_right
        jp loop
s3:     se v6, 3
        jp s4
        scroll_left
        jp loop
s4:     se v6, 4
        jp s5
        extended_on
        jp loop
s5:     se v6, 5
        jp s6
        extended_off
        jp loop
s6:     sne v7, 0xC0
        cls
        jp loop

big:
        .bits "################"
        .bits "#..............#"
        .bits "#.############.#"
        .bits "#.#..........#.#"
        .bits "#.#.########.#.#"
        .bits "#.#.#......#.#.#"
        .bits "#.#.#.####.#.#.#"
        .bits "#.#.#.#..#.#.#.#"
        .bits "#.#.#.#..#.#.#.#"
        .bits "#.#.#.####.#.#.#"
        .bits "#.#.#......#.#.#"
        .bits "#.#.########.#.#"
        .bits "#.#..........#.#"
        .bits "#.############.#"
        .bits "#..............#"
        .bits "################"
small:
        .bits "#.#..#.#"
        .bits ".##..##."
        .bits "#..##..#"
        .bits "##.##.##"
        .bits ".#.##.#."
        .bits "#.#..#.#"
        .bits "..####.."
