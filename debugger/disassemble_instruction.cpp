// The text of one instruction word (and the second word of a long index load).
#include "core/faults.hpp"
#include "debugger/disassembly.hpp"

#include <cstdio>
#include <optional>

namespace tinkerloom {

namespace {

// For a two-byte instruction `next` stays empty even when more bytes follow; disassembleAt fills
// it only for the long loads.
struct Words {
    std::uint16_t word = 0;
    std::optional<std::uint16_t> next; // the word after it, when the bytes hold one
};

// Patterns may hold up to three conversions, all for unsigned values; arguments a pattern does not
// use are ignored. Text beyond 47 characters would be cut off.
std::string format(const char* pattern, unsigned a = 0, unsigned b = 0, unsigned c = 0) {
    char text[48];
    std::snprintf(text, sizeof text, pattern, a, b, c);
    return text;
}

std::string data(std::uint16_t word) {
    return format(".word 0x%04X", word);
}

// The four-byte loads of I: MEGA-CHIP's 01NN NNNN and XO-CHIP's F000 NNNN.
bool isLongLoad(const PlatformRow& row, std::uint16_t word) {
    // The low byte of 01NN is part of the address and is masked out of the comparison, whereas
    // F000 has to match as a whole.
    return (row.instructions.megaChip && (word & 0xFF00) == 0x0100) ||
           (row.instructions.longIndexLoad && word == 0xF000);
}

std::string zeroGroup(std::uint16_t word, std::optional<std::uint16_t> next) {
    const unsigned nn = word & 0xFF;
    switch (word >> 8) {
    case 0x1:
        // The low byte supplies the top eight of the 24 address bits: 0123 followed by 4567 gives
        // 0x234567. The second word must be present, which disassembleAt sees to for a long load.
        return format("ld i, long 0x%06X", nn << 16 | *next);
    case 0x2:
        // This one word is taken out first, as it would otherwise read as "palette 49".
        if (word == 0x0230) {
            return data(word) + " ; cls in every mode";
        }
        return format("palette %u", nn + 1);
    case 0x3:
        // A width of 256 does not fit in the byte, so 0 stands for it.
        return format("sprite_width %u", nn == 0 ? 256 : nn);
    case 0x4:
        return format("sprite_height %u", nn);
    default:
        break;
    }
    // These two families carry a number in their low digit, so they are matched by the high digit:
    // 00C5 gives "scroll_down 5". The rest need the whole byte.
    switch (nn & 0xF0) {
    case 0xC0:
        return format("scroll_down %u", nn & 0xF);
    case 0xD0:
        return format("scroll_up %u", nn & 0xF);
    default:
        break;
    }
    switch (nn) {
    case 0x10:
        return "mega_off";
    case 0x11:
        return "mega_on";
    case 0xE0:
        return "cls";
    case 0xEE:
        return "ret";
    case 0xFB:
        return "scroll_right";
    case 0xFC:
        return "scroll_left";
    case 0xFD:
        return "exit";
    case 0xFE:
        return "extended_off";
    case 0xFF:
        return "extended_on";
    default:
        return data(word);
    }
}

std::string eightGroup(std::uint16_t word, unsigned x, unsigned y) {
    // Indexed by the word's last digit, so 8126 gives "shr v1, v2". The shifts print VY as well,
    // although shiftRight and shiftLeft read only VX.
    static constexpr const char* names[16] = {"ld",    "or",    "and",   "xor",   "add",   "sub",
                                              "shr",   "subn",  nullptr, nullptr, nullptr, nullptr,
                                              nullptr, nullptr, "shl",   nullptr};
    const char* name = names[word & 0xF];
    if (name == nullptr) {
        return data(word);
    }
    return std::string(name) + format(" v%X, v%X", x, y);
}

std::string fGroup(std::uint16_t word, unsigned x, std::optional<std::uint16_t> next) {
    switch (word & 0xFF) {
    case 0x00:
        // Here the address is the whole second word, which must be present just as for 01NN.
        return format("ld i, long16 0x%04X", *next);
    case 0x01:
        // The digit is itself the plane number and not a register: F301 gives "plane 3".
        return format("plane %u", x);
    case 0x02:
        return "audio";
    case 0x07:
        return format("ld v%X, dt", x);
    case 0x0A:
        return format("ld v%X, k", x);
    case 0x15:
        return format("ld dt, v%X", x);
    case 0x18:
        return format("ld st, v%X", x);
    case 0x1E:
        return format("add i, v%X", x);
    case 0x29:
        return format("ld f, v%X", x);
    case 0x30:
        return format("ld hf, v%X", x);
    case 0x33:
        return format("ld b, v%X", x);
    case 0x3A:
        return format("pitch v%X", x);
    case 0x55:
        return format("ld [i], v%X", x);
    case 0x65:
        return format("ld v%X, [i]", x);
    case 0x75:
        return format("ld r, v%X", x);
    case 0x85:
        return format("ld v%X, r", x);
    default:
        return data(word);
    }
}

// The text of an instruction the rule set has.
std::string instructionText(const RuleSet& rules, Words words) {
    const std::uint16_t word = words.word;
    const unsigned x = (word >> 8) & 0xF;
    const unsigned y = (word >> 4) & 0xF;
    const unsigned nn = word & 0xFF;
    const unsigned nnn = word & 0xFFF;
    switch (word >> 12) {
    case 0x0:
        return zeroGroup(word, words.next);
    case 0x1:
        return format("jp 0x%03X", nnn);
    case 0x2:
        return format("call 0x%03X", nnn);
    case 0x3:
        return format("se v%X, 0x%02X", x, nn);
    case 0x4:
        return format("sne v%X, 0x%02X", x, nn);
    case 0x5: {
        // A word ending in 1 must already have been turned away by hasInstruction, because a
        // std::string cannot be built from the null entry.
        static constexpr const char* names[4] = {"se", nullptr, "save", "load"};
        return std::string(names[word & 0x3]) + format(" v%X, v%X", x, y);
    }
    case 0x6:
        return format("ld v%X, 0x%02X", x, nn);
    case 0x7:
        return format("add v%X, 0x%02X", x, nn);
    case 0x8:
        return eightGroup(word, x, y);
    case 0x9:
        return format("sne v%X, v%X", x, y);
    case 0xA:
        return format("ld i, 0x%03X", nnn);
    case 0xB:
        // With this quirk X serves twice, as the top digit of the address and as the register:
        // B312 jumps to 0x312 + v3. The part after the semicolon spells that out.
        if (rules.quirks.jumpWithVx) {
            return format("jp v0, 0x%03X ; to 0x%03X + v%X", nnn, nnn, x);
        }
        return format("jp v0, 0x%03X", nnn);
    case 0xC:
        return format("rnd v%X, 0x%02X", x, nn);
    case 0xD:
        return format("drw v%X, v%X, %u", x, y, word & 0xF);
    case 0xE:
        // Any low byte other than 9E reads as "sknp", so this too relies on hasInstruction having
        // refused the words that are neither.
        return format(nn == 0x9E ? "skp v%X" : "sknp v%X", x);
    default:
        return fGroup(word, x, words.next);
    }
}

std::uint16_t wordAt(std::span<const std::uint8_t> bytes, std::size_t offset) {
    // Instructions are stored high byte first: 0x12, 0x34 gives 0x1234. The caller makes sure that
    // offset + 1 is inside the bytes.
    return static_cast<std::uint16_t>(bytes[offset] << 8 | bytes[offset + 1]);
}

} // namespace

DisassembledLine disassembleAt(std::span<const std::uint8_t> bytes, std::uint32_t origin,
                               std::uint32_t address, const RuleSet& rules) {
    // The lower bound is tested first so that the unsigned subtraction cannot wrap. The line
    // returned has size 0, so a caller that steps by size would not move on from here.
    if (address < origin || address - origin >= bytes.size()) {
        return {address, 0, ""};
    }
    const std::size_t offset = address - origin;
    // A lone last byte cannot form a word and becomes a line of size 1.
    if (offset + 1 >= bytes.size()) {
        return {address, 1, format(".byte 0x%02X", bytes[offset])};
    }
    const std::uint16_t word = wordAt(bytes, offset);
    const PlatformRow& row = platformRow(rules.platform);
    // This check comes before any decoding, since the functions above count on getting only words
    // the platform has.
    if (!hasInstruction(row, word)) {
        return {address, 2, data(word)};
    }
    if (isLongLoad(row, word)) {
        // A long load cut off by the end is shown as data and takes two bytes, so F0 00 12 gives
        // ".word 0xF000" and leaves 0x12 for a line of its own.
        if (offset + 3 >= bytes.size()) {
            return {address, 2, data(word)};
        }
        return {address, 4, instructionText(rules, {word, wordAt(bytes, offset + 2)})};
    }
    return {address, 2, instructionText(rules, {word, std::nullopt})};
}

} // namespace tinkerloom
