; ============================================================================
; Full-screen MEGA-CHIP sprites, for measuring the headless runner
;
; Loads four colours, then clears the screen and draws one 256 x 192 sprite
; over all of it, moved one column further each time, for ever. Each loop is
; five instructions, of which the clear (which presents the frame drawn before
; it while Mega Smooth is on) and the sprite write every pixel of the screen.
; Build with: tinkerloom-chip8asm mega_fullscreen.asm -o mega_fullscreen.ch8
; ============================================================================

        mega_on
        ld i, long colours
        palette 4
        sprite_width 256
        sprite_height 192
        ld v0, 0
        ld v1, 0
loop:
        cls
        ld i, long picture
        drw v0, v1, 0           ; N plays no part in mega mode
        add v0, 1               ; one column further; 255 + 1 wraps to 0
        jp loop

colours:                        ; alpha, red, green, blue
        .long 0xFF101820, 0xFFE04030, 0xFF30C060, 0xFF3060E0

picture:                        ; three bands of 64 rows, in colours 1, 2 and 3
        .fill 16384, 2          ; (a sprite byte is its palette index plus one)
        .fill 16384, 3
        .fill 16384, 4
