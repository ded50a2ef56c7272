; ============================================================================
; CHIP-8 (64 x 32) sprites over every edge: recorded outputs of the drawing
;
; Sprites cut by the right edge, the bottom edge and a corner; positions past
; the screen (70, 40); a sprite drawn twice (VF = 1 the second time); VF as
; both coordinates; N = 0 (8 x 16 in this mode). Then for ever: random
; sprites of random heights, whose collisions decide what is drawn next.
; ============================================================================

        cls
        ld i, pattern
        ld v0, 60               ; columns 60 to 63, then 0 to 3
        ld v1, 10
        drw v0, v1, 8
        ld v0, 20
        ld v1, 28               ; rows 28 to 31, then 0 to 3
        drw v0, v1, 8
        ld v0, 62
        ld v1, 30               ; all four corners
        drw v0, v1, 15
        ld v0, 70               ; column 6
        ld v1, 40               ; row 8
        drw v0, v1, 5
        drw v0, v1, 5           ; erased again, VF = 1
        ld v2, vf
        ld vf, 33
        drw vf, vf, 3           ; VF as column and row
        ld i, tall
        ld v0, 40
        ld v1, 2
        drw v0, v1, 0           ; 8 x 16
        ld v7, 0

loop:
        rnd v3, 0x7F            ; past the edges too
        rnd v4, 0x3F
        ld i, pattern
        rnd v5, 1
        se v5, 0
        ld i, tall
        drw v3, v4, 9
        se vf, 0
        add v7, 1               ; collisions counted
        ld v6, v7
        shr v6
        shr v6
        shr v6
        ld f, v6                ; a digit of the collision count
        ld v8, 56
        ld v9, 26
        drw v8, v9, 5
        drw v8, v9, 5
        sne v7, 40
        cls
        sne v7, 40
        ld v7, 0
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
tall:
        .bits "########"
        .bits "#......#"
        .bits "#.####.#"
        .bits "#.#..#.#"
        .bits "#.#..#.#"
        .bits "#.####.#"
        .bits "#......#"
        .bits "########"
        .bits "..#..#.."
        .bits ".#.##.#."
        .bits "#..##..#"
        .bits ".#.##.#."
        .bits "..#..#.."
        .bits "...##..."
        .bits "..####.."
        .bits ".######."
