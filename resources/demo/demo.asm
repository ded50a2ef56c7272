; ============================================================================
; Tinkerloom demo
;
; A short tour of the three kinds of screen the machine offers, shown again and
; again until the window is closed:
;
;   1. CHIP-8, 64 x 32: the title, and the number of any keypad key you hold.
;   2. SUPER-CHIP, 128 x 64: a woven pattern that the scroll instructions move
;      right, down and left again.
;   3. MEGA-CHIP, 256 x 192 in colour: a banner, colour bars and a shuttle that
;      weaves across the screen; keypad keys 2 and 8 move it up and down.
;
; Each screen stays for about four seconds (the delay timer counts 240 ticks).
; Build with: tinkerloom-chip8asm demo.asm -o demo.ch8
; ============================================================================

; ---- Timing ---------------------------------------------------------------
HOLD_TICKS = 240            ; how long each screen stays, in delay-timer ticks
STEP_TICKS = 6              ; pause between two scroll steps

; ---- Screen 1: CHIP-8 (64 x 32) --------------------------------------------
TITLE_X = 7                 ; "TINKERLOOM": 10 letters, 5 pixels apart
TITLE_Y = 3
PRESS_X = 5                 ; "PRESS A KEY"
PRESS_Y = 13
KEY_X = 20                  ; "KEY", then the digit of the key held
KEY_Y = 23
KEY_DIGIT_X = KEY_X + 20
NO_KEY = 16                 ; v5 when no digit is shown

; ---- Screen 2: SUPER-CHIP (128 x 64) ---------------------------------------
SUPER_X = 4                 ; "SUPER-CHIP"
SUPER_Y = 4
SIZE_X = 4                  ; "128X64"
SIZE_Y = 12
WEAVE_X = 8                 ; four 16 x 16 woven squares
WEAVE_Y = 24
WEAVE_STEP = 20
RIGHT_SCROLLS = 4           ; 4 pixels each in this mode
DOWN_SCROLL_ROWS = 4        ; each of the two scroll_down steps
; After scrolling right, down twice and left again, the picture stands
; 2 * DOWN_SCROLL_ROWS = 8 rows lower than it was drawn.

; ---- Screen 3: MEGA-CHIP (256 x 192) ---------------------------------------
BANNER_X = 101              ; "MEGA-CHIP", 53 x 7, rainbow rows
BANNER_Y = 16
BANNER_W = 53
BANNER_H = 7
BARS_X = 16                 ; 14 bars of 16 x 16 in colours 2 to 15
BARS_Y = 40
BAR_COUNT = 14
HELP_X = 92                 ; "2 UP  8 DOWN", 71 x 7, in white
HELP_Y = 172
HELP_W = 71
HELP_H = 7
SHUTTLE_W = 16              ; the shuttle, 16 x 8
SHUTTLE_H = 8
SHUTTLE_TOP = 72            ; keys 2 and 8 move it between these rows
SHUTTLE_BOTTOM = 152
SHUTTLE_START_Y = 112
SHUTTLE_RIGHT = 240         ; it turns at columns 0 and 240, two pixels a frame

; ---- Registers --------------------------------------------------------------
;   v0, v1   scratch; v0 also takes each byte that print reads
;   v3       print: offset of the next character from `texts`
;   v4       the key being looked at
;   v5       the key whose digit is shown (NO_KEY for none)
;   v6, v7   position of the woven squares and of the bars
;   v8, v9   column and row of the shuttle
;   vA, vB   print: column and row of the next character
;   vC       128, added to I twice to step from one bar to the next
;   vD       the shuttle's step, 2 or -2
;   vF       collision flag of every drw

; ============================================================================
main:
        call lores_screen
        call extended_screen
        call mega_screen
        jp main

; ---- Screen 1 ---------------------------------------------------------------
lores_screen:
        cls                         ; also restores the two screen colours
        ld vA, TITLE_X
        ld vB, TITLE_Y
        ld v3, text_title - texts
        call print
        ld vA, PRESS_X
        ld vB, PRESS_Y
        ld v3, text_press - texts
        call print
        ld vA, KEY_X
        ld vB, KEY_Y
        ld v3, text_key - texts
        call print
        ld v5, NO_KEY
        ld v0, HOLD_TICKS
        ld dt, v0
lores_hold:                         ; look at the sixteen keys until time is up
        ld v4, 0
lores_scan:
        sknp v4
        call show_key               ; key v4 is held
        add v4, 1
        se v4, 16
        jp lores_scan
        ld v0, dt
        se v0, 0
        jp lores_hold
lores_done:
        ret

; Shows the digit of key v4 after "KEY", unless it is shown already.
show_key:
        sne v4, v5
        ret
        se v5, NO_KEY
        call draw_shown_key         ; drawing the old digit again erases it
        ld v5, v4
        jp draw_shown_key           ; draws the new one and returns

draw_shown_key:
        ld f, v5                    ; the machine's own font
        ld v0, KEY_DIGIT_X
        ld v1, KEY_Y
        drw v0, v1, 5
        ret

; ---- Screen 2 ---------------------------------------------------------------
extended_screen:
        extended_on
        cls
        ld vA, SUPER_X
        ld vB, SUPER_Y
        ld v3, text_super - texts
        call print
        ld vA, SIZE_X
        ld vB, SIZE_Y
        ld v3, text_size - texts
        call print
        ld i, weave
        ld v6, WEAVE_X
        ld v7, WEAVE_Y
extended_weave:
        drw v6, v7, 0               ; 16 x 16 sprites in this mode
        add v6, WEAVE_STEP
        se v6, WEAVE_X + 4 * WEAVE_STEP
        jp extended_weave
extended_drawn:
        ld v6, RIGHT_SCROLLS
extended_right:
        scroll_right
        call pause
        add v6, -1
        se v6, 0
        jp extended_right
        scroll_down DOWN_SCROLL_ROWS
        call pause
        scroll_down DOWN_SCROLL_ROWS
        call pause
        ld v6, RIGHT_SCROLLS
extended_left:
        scroll_left
        call pause
        add v6, -1
        se v6, 0
        jp extended_left
        ld v0, HOLD_TICKS
        ld dt, v0
extended_hold:
        ld v0, dt
        se v0, 0
        jp extended_hold
extended_done:
        ret

; Waits STEP_TICKS ticks of the delay timer.
pause:
        ld v0, STEP_TICKS
        ld dt, v0
pause_wait:
        ld v0, dt
        se v0, 0
        jp pause_wait
        ret

; ---- Screen 3 ---------------------------------------------------------------
mega_screen:
        cls                         ; still 128 x 64: starts from an empty picture
        mega_on
        ld i, long colours
        palette 16
        ld v8, 0
        ld v9, SHUTTLE_START_Y
        ld vC, 128
        ld vD, 2
        ld v0, HOLD_TICKS
        ld dt, v0
mega_frame:
        cls                         ; shows the frame drawn last, then starts anew
        sprite_width BANNER_W
        sprite_height BANNER_H
        ld i, long banner
        ld v0, BANNER_X
        ld v1, BANNER_Y
        drw v0, v1, 0
        sprite_width HELP_W
        sprite_height HELP_H
        ld i, long help
        ld v0, HELP_X
        ld v1, HELP_Y
        drw v0, v1, 0
        sprite_width 16
        sprite_height 16
        ld i, long bars
        ld v6, BARS_X
        ld v7, BARS_Y
mega_bars:
        drw v6, v7, 0
        add i, vC                   ; 256 bytes on to the next bar
        add i, vC
        add v6, 16
        se v6, BARS_X + BAR_COUNT * 16
        jp mega_bars
        sprite_width SHUTTLE_W
        sprite_height SHUTTLE_H
        ld i, long shuttle
        drw v8, v9, 0
        add v8, vD                  ; weave across, turning at the edges
        sne v8, SHUTTLE_RIGHT
        ld vD, -2
        sne v8, 0
        ld vD, 2
        ld v0, 2                    ; key 2: up
        sknp v0
        add v9, -2
        ld v0, 8                    ; key 8: down
        sknp v0
        add v9, 2
        sne v9, SHUTTLE_TOP - 2
        ld v9, SHUTTLE_TOP
        sne v9, SHUTTLE_BOTTOM + 2
        ld v9, SHUTTLE_BOTTOM
        ld v0, dt
        se v0, 0
        jp mega_frame
        cls                         ; shows the last frame
        extended_off                ; no change yet in mega mode, but it makes
        mega_off                    ; this return to 64 x 32 for the next round
        ret

; ---- print ------------------------------------------------------------------
; Draws the text at offset v3 of `texts` from column vA, row vB: one 4 x 5
; letter every 5 columns, up to the END byte.
print:
        ld i, texts
        add i, v3
        ld v0, [i]                  ; offset of the letter's glyph, or END
        se v0, END
        jp print_letter
        ret
print_letter:
        ld i, letters
        add i, v0
        drw vA, vB, 5
        add vA, 5
        add v3, 1
        jp print

; ============================================================================
; Data for the 64 x 32 and 128 x 64 screens (below 0x1000, where ld i reaches)

; Letters, 4 x 5 pixels in the upper half of each byte.
letters:
glyph_space:
        .bits "........", "........", "........", "........", "........"
glyph_T:
        .bits "###.....", ".#......", ".#......", ".#......", ".#......"
glyph_I:
        .bits "###.....", ".#......", ".#......", ".#......", "###....."
glyph_N:
        .bits "#..#....", "##.#....", "#.##....", "#..#....", "#..#...."
glyph_K:
        .bits "#..#....", "#.#.....", "##......", "#.#.....", "#..#...."
glyph_E:
        .bits "####....", "#.......", "###.....", "#.......", "####...."
glyph_R:
        .bits "###.....", "#..#....", "###.....", "#.#.....", "#..#...."
glyph_L:
        .bits "#.......", "#.......", "#.......", "#.......", "####...."
glyph_O:
        .bits ".##.....", "#..#....", "#..#....", "#..#....", ".##....."
glyph_M:
        .bits "#..#....", "####....", "####....", "#..#....", "#..#...."
glyph_P:
        .bits "###.....", "#..#....", "###.....", "#.......", "#......."
glyph_S:
        .bits ".###....", "#.......", ".##.....", "...#....", "###....."
glyph_A:
        .bits ".##.....", "#..#....", "####....", "#..#....", "#..#...."
glyph_Y:
        .bits "#.#.....", "#.#.....", ".#......", ".#......", ".#......"
glyph_U:
        .bits "#..#....", "#..#....", "#..#....", "#..#....", ".##....."
glyph_C:
        .bits ".###....", "#.......", "#.......", "#.......", ".###...."
glyph_H:
        .bits "#..#....", "#..#....", "####....", "#..#....", "#..#...."
glyph_X:
        .bits "#..#....", "#..#....", ".##.....", "#..#....", "#..#...."
glyph_dash:
        .bits "........", "........", "####....", "........", "........"
glyph_1:
        .bits ".#......", "##......", ".#......", ".#......", "###....."
glyph_2:
        .bits "###.....", "...#....", ".##.....", "#.......", "####...."
glyph_4:
        .bits "#..#....", "#..#....", "####....", "...#....", "...#...."
glyph_6:
        .bits ".##.....", "#.......", "###.....", "#..#....", ".##....."
glyph_8:
        .bits ".##.....", "#..#....", ".##.....", "#..#....", ".##....."

; The texts name each glyph by its offset from `letters`.
c_ = glyph_space - letters
cT = glyph_T - letters
cI = glyph_I - letters
cN = glyph_N - letters
cK = glyph_K - letters
cE = glyph_E - letters
cR = glyph_R - letters
cL = glyph_L - letters
cO = glyph_O - letters
cM = glyph_M - letters
cP = glyph_P - letters
cS = glyph_S - letters
cA = glyph_A - letters
cY = glyph_Y - letters
cU = glyph_U - letters
cC = glyph_C - letters
cH = glyph_H - letters
cX = glyph_X - letters
c_dash = glyph_dash - letters
c1 = glyph_1 - letters
c2 = glyph_2 - letters
c4 = glyph_4 - letters
c6 = glyph_6 - letters
c8 = glyph_8 - letters
END = 0xFF

texts:
text_title:
        .byte cT, cI, cN, cK, cE, cR, cL, cO, cO, cM, END
text_press:
        .byte cP, cR, cE, cS, cS, c_, cA, c_, cK, cE, cY, END
text_key:
        .byte cK, cE, cY, END
text_super:
        .byte cS, cU, cP, cE, cR, c_dash, cC, cH, cI, cP, END
text_size:
        .byte c1, c2, c8, cX, c6, c4, END

; A 16 x 16 square of basket weave: threads running across, then down.
weave:
        .bits "#####.#.#####.#."
        .bits "....#.#.....#.#."
        .bits "#####.#.#####.#."
        .bits "....#.#.....#.#."
        .bits "#.#.#####.#.####"
        .bits "#.#.....#.#....."
        .bits "#.#.#####.#.####"
        .bits "#.#.....#.#....."
        .bits "#####.#.#####.#."
        .bits "....#.#.....#.#."
        .bits "#####.#.#####.#."
        .bits "....#.#.....#.#."
        .bits "#.#.#####.#.####"
        .bits "#.#.....#.#....."
        .bits "#.#.#####.#.####"
        .bits "#.#.....#.#....."

; ============================================================================
; Data for the MEGA-CHIP screen, reached with ld i, long

; Sixteen colours as alpha, red, green, blue.
colours:
        .long 0xFF1B2333            ;  0 night blue: the background
        .long 0xFF6D8F78            ;  1 loom green
        .long 0xFF2B446D            ;  2 loom blue
        .long 0xFFE04848            ;  3 red
        .long 0xFFF08C30            ;  4 orange
        .long 0xFFF0D848            ;  5 yellow
        .long 0xFF90D050            ;  6 lime
        .long 0xFF40B070            ;  7 green
        .long 0xFF40C8C8            ;  8 cyan
        .long 0xFF4898E8            ;  9 sky
        .long 0xFF4860D8            ; 10 blue
        .long 0xFF8058D0            ; 11 violet
        .long 0xFFC058C0            ; 12 magenta
        .long 0xFFE870A0            ; 13 pink
        .long 0xFFF0F0F0            ; 14 white
        .long 0xFF8A94A8            ; 15 grey

; Each character below is the palette index of one pixel ('.' is 0).
banner:
        .pixels "3...3.33333..3333..333.........3333.3...3.33333.3333."
        .pixels "44.44.4.....4.....4...4.......4.....4...4...4...4...4"
        .pixels "5.5.5.5.....5.....5...5.......5.....5...5...5...5...5"
        .pixels "6.6.6.6666..6.666.66666.66666.6.....66666...6...6666."
        .pixels "7...7.7.....7...7.7...7.......7.....7...7...7...7...."
        .pixels "8...8.8.....8...8.8...8.......8.....8...8...8...8...."
        .pixels "9...9.99999..999..9...9........9999.9...9.99999.9...."

help:
        .pixels ".EEE........E...E.EEEE...............EEE........EEEE...EEE..E...E.E...E"
        .pixels "E...E.......E...E.E...E.............E...E.......E...E.E...E.E...E.EE..E"
        .pixels "....E.......E...E.E...E.............E...E.......E...E.E...E.E...E.E.E.E"
        .pixels "..EE........E...E.EEEE...............EEE........E...E.E...E.E.E.E.E..EE"
        .pixels ".E..........E...E.E.................E...E.......E...E.E...E.E.E.E.E...E"
        .pixels "E...........E...E.E.................E...E.......E...E.E...E.EE.EE.E...E"
        .pixels "EEEEE........EEE..E..................EEE........EEEE...EEE..E...E.E...E"

shuttle:
        .pixels "......EEEE......"
        .pixels "...EEE2222EEE..."
        .pixels ".EE2222222222EE."
        .pixels "E22221111112222E"
        .pixels "E22221111112222E"
        .pixels ".EE2222222222EE."
        .pixels "...EEE2222EEE..."
        .pixels "......EEEE......"

; Fourteen solid 16 x 16 bars; a sprite byte is its palette index + 1.
bars:
        .fill 256, 2 + 1
        .fill 256, 3 + 1
        .fill 256, 4 + 1
        .fill 256, 5 + 1
        .fill 256, 6 + 1
        .fill 256, 7 + 1
        .fill 256, 8 + 1
        .fill 256, 9 + 1
        .fill 256, 10 + 1
        .fill 256, 11 + 1
        .fill 256, 12 + 1
        .fill 256, 13 + 1
        .fill 256, 14 + 1
        .fill 256, 15 + 1
