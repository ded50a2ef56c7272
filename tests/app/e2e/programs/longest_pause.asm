; ============================================================================
; The longest pause: how long the machine stood still at most, in ticks of the
; delay timer, between two turns of its loop.
;
; The delay timer counts down whether instructions run or not. Each turn of the
; loop (about 16 instructions) reads it: the ticks since the turn before are a
; pause, and the longest so far is drawn as the bits of one byte at columns 40
; to 47 of row 2, the high bit on the left. The timer is filled again before it
; falls below 160, so that a pause of up to 2.5 s is measured whole. A dot
; moves along row 29 from column 8 to 55, lit on one pass and dark on the next:
; the picture changes with every frame. Rows 0 and 31 and columns 0 and 63
; stay dark, so that the unlit colour marks the picture's edges.
; ============================================================================

        ld v5, 255
        ld dt, v5
        ld v4, v5               ; the timer at the turn before
        ld v6, 0                ; the longest pause
        ld v8, 160
        ld v0, 8                ; the dot
        ld v1, 29
        ld va, 40               ; where the longest pause is drawn
        ld vb, 2

loop:
        ld i, dot
        drw v0, v1, 1
        add v0, 1
        se v0, 56
        jp timer
        ld v0, 8
timer:
        ld v2, dt
        ld v3, v4
        sub v3, v2              ; the pause since the turn before
        ld v4, v2
        ld v7, v6
        sub v7, v3              ; VF = 0 when the pause is longer than the longest
        se vf, 1
        call longer
        ld v7, v2
        sub v7, v8              ; VF = 0 when the timer is below 160
        se vf, 1
        call refill
        jp loop

longer:                         ; the new longest pause replaces the old on screen
        ld i, shown
        drw va, vb, 1
        ld v6, v3
        ld v7, v0
        ld v0, v6
        ld [i], v0              ; may move I on: set again before drawing
        ld v0, v7
        ld i, shown
        drw va, vb, 1
        ret

refill:
        ld dt, v5
        ld v4, v5
        ret

dot:
        .bits "#......."
shown:
        .byte 0
