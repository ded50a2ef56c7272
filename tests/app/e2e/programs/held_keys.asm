; ============================================================================
; Held keys: each of the sixteen keypad keys lights a cell of its own while it
; is held. The cell of key K is columns 4K+1 and 4K+2 of rows 8 to 22; row 0,
; row 31 and columns 0 and 63 stay dark, so that the unlit colour marks the
; picture's edges. The loop looks at one key per turn and flips its cell when
; the cell and the key disagree; what is shown is kept in `shown`, one byte a
; key.
; ============================================================================

        ld v3, 0                ; the key looked at
loop:
        ld i, shown
        add i, v3
        ld v0, [i]              ; 1 while its cell is lit
        ld v1, 0
        sknp v3
        ld v1, 1                ; 1 while the key is held
        se v0, v1
        call flip
        add v3, 1
        ld v4, 15
        and v3, v4
        jp loop

flip:                           ; lights the key's cell, or darkens it
        ld v5, v3
        add v5, v5
        add v5, v5
        add v5, 1
        ld v6, 8
        ld i, cell
        drw v5, v6, 15
        ld i, shown
        add i, v3
        ld v0, v1
        ld [i], v0              ; may move I on: set again before drawing
        ret

cell:
        .bits "##......", "##......", "##......", "##......", "##......"
        .bits "##......", "##......", "##......", "##......", "##......"
        .bits "##......", "##......", "##......", "##......", "##......"
shown:
        .fill 16, 0
