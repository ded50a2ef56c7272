/*
 * Turns a Machine into plain text for test failure messages: describeMachine prints registers,
 * stack, keys and modes, and displayAsText draws the display.
 */
#include "tests/support/machine_fixture.hpp"

#include <cstdio>

namespace tinkerloom::test {

// Text is built one snprintf at a time in a reused 160-byte buffer. The timers are read with
// load() because varargs need plain values.
std::string describeMachine(const Machine& machine) {
    char line[160];
    std::string text;
    std::snprintf(line, sizeof line, "PC=%04X I=%06X SP=%02X opcode=%04X delay=%u sound=%u\n",
                  machine.PC, machine.I, machine.SP, machine.opcode, machine.delayTimer.load(),
                  machine.soundTimer.load());
    text += line;
    text += "V:";
    for (int k = 0; k < 16; ++k) {
        std::snprintf(line, sizeof line, " %02X", machine.V[k]);
        text += line;
    }
    text += "\nstack:";
    for (int k = 0; k < 16; ++k) {
        std::snprintf(line, sizeof line, " %04X", machine.stack[k]);
        text += line;
    }
    text += "\nkeys:";
    for (int k = 0; k < 16; ++k) {
        text += machine.keys[k] ? " 1" : " 0";
    }
    std::snprintf(line, sizeof line, "\nhires=%u extended=%u mega=%u scale=%ux%u sprite=%ux%u\n",
                  machine.hiresMode, machine.extendedMode, machine.megaMode, machine.scaleX,
                  machine.scaleY, machine.spriteWidth, machine.spriteHeight);
    text += line;
    return text;
}

std::string displayAsText(const Machine& machine) {
    const int width = displayWidth / machine.scaleX;
    const int height = displayHeight / machine.scaleY;
    std::string text;
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            // The display is stored column by column, so x is multiplied by displayHeight. With
            // scaleX 2 and scaleY 2, logical pixel (3, 1) reads index 6 * displayHeight + 2.
            const int index = x * machine.scaleX * displayHeight + y * machine.scaleY;
            text += machine.display[index] != 0 ? '#' : '.';
        }
        text += '\n';
    }
    return text;
}

} // namespace tinkerloom::test
