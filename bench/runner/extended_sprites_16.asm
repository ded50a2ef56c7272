; ============================================================================
; 16 x 16 SUPER-CHIP sprites at 128 x 64, for measuring the headless runner
;
; A loop of 46 instructions, of which two draw and the other 44 work on
; registers, as a game's main loop does. Both sprites move sideways, wrapping
; at the right edge; their rows stay within the screen (VY & 0x2F).
; Build with: tinkerloom-chip8asm extended_sprites_16.asm -o extended_sprites_16.ch8
; ============================================================================

        extended_on
loop:
        ld i, sprite
        add v0, 7
        add v1, 1
        ld vc, 0x2F
        and v1, vc
        drw v0, v1, 0
        ld v4, 5
        add v5, 3
        add v4, v5
        xor v6, v4
        or v7, v6
        and v8, v7
        se vb, 0xFF
        ld v9, v8
        add va, 0x11
        add va, v9
        ld v4, 5
        add v5, 3
        add v4, v5
        xor v6, v4
        or v7, v6
        and v8, v7
        se vb, 0xFF
        ld v9, v8
        add va, 0x11
        add va, v9
        add v2, 3
        add v3, 2
        and v3, vc
        drw v2, v3, 0
        ld v4, 5
        add v5, 3
        add v4, v5
        xor v6, v4
        or v7, v6
        and v8, v7
        se vb, 0xFF
        ld v9, v8
        add va, 0x11
        add va, v9
        ld v4, 5
        add v5, 3
        add v4, v5
        xor v6, v4
        or v7, v6
        jp loop

sprite:
        .bits "#.#..#.##.#..#.."
        .bits "#.#..####.#..##."
        .bits "#.#....##.#....."
        .bits "#.#...###.#...#."
        .bits "#.#.##.##.#.##.."
        .bits "#.#.#####.#.###."
        .bits "#.#.#..##.#.#..."
        .bits "#.#.#.###.#.#.#."
        .bits "#.##.#.##.##.#.."
        .bits "#.##.####.##.##."
        .bits "#.##...##.##...."
        .bits "#.##..###.##..#."
        .bits "#.####.##.####.."
        .bits "#.#######.#####."
        .bits "#.###..##.###..."
        .bits "#.###.###.###.#."
