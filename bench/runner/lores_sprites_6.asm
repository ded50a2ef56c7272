; ============================================================================
; 8 x 6 CHIP-8 sprites, for measuring the headless runner
;
; A loop of four instructions, of which one draws: the sprite moves 7 columns
; right and 3 rows down each time, wrapping at the screen's edges, and its
; exclusive or leaves a changing pattern behind.
; Build with: tinkerloom-chip8asm lores_sprites_6.asm -o lores_sprites_6.ch8
; ============================================================================

        ld i, sprite
loop:
        add v0, 7
        add v1, 3
        drw v0, v1, 6
        jp loop

sprite:
        .bits "#.#..#.#"
        .bits ".##..##."
        .bits "#..##..#"
        .bits "##.##.##"
        .bits ".#.##.#."
        .bits "#.#..#.#"
