; ============================================================================
; 8 x 1 SUPER-CHIP sprites at 128 x 64, for measuring the headless runner
;
; A loop of five instructions, of which one draws: a one-row sprite moves 5
; columns right and 3 rows down each time, wrapping at the screen's edges.
; Build with: tinkerloom-chip8asm extended_sprites_1.asm -o extended_sprites_1.ch8
; ============================================================================

        extended_on
        ld i, sprite
loop:
        add v0, 5
        add v1, 3
        add v2, 1
        drw v0, v1, 1
        jp loop

sprite:
        .bits "##.#.##."
