/*
 * Matches a mnemonic and its operands against a table of forms and builds the instruction's one or
 * two 16-bit words. findForm chooses a row by the spelling of the operands alone, so
 * measureInstruction can give a size before label values are known. encodeInstruction later finds
 * the same row, evaluates the expressions and merges the results into the row's base word. One
 * keyword table serves to recognise operands, to word the error messages and to keep names from
 * clashing with keywords.
 */
#include "instruction_forms.hpp"

#include "expression.hpp"
#include "source_line.hpp"

#include <array>
#include <optional>

namespace tinkerloom::chip8asm {

namespace {

// What an operand slot of a form accepts.
enum class Slot {
    registerX,     // vX, into bits 8 to 11
    registerY,     // vY, into bits 4 to 7
    registerZero,  // exactly v0
    byteValue,     // NN, -128 to 255
    address,       // NNN, 0 to 0xFFF
    nibble,        // N, 0 to 15
    longAddress,   // "long" then an address up to 0xFFFFFF
    wordAddress,   // "long16" then an address up to 0xFFFF, in a second word
    planeMask,     // 0 to 15, into bits 8 to 11
    colourCount,   // 1 to 256 colours, stored as count - 1
    spriteWidth,   // 1 to 256, 256 stored as 0
    spriteHeight,  // 0 to 255
    index,         // i
    indexMemory,   // [i]
    delayTimer,    // dt
    soundTimer,    // st
    key,           // k
    smallGlyph,    // f
    bigGlyph,      // hf
    decimalDigits, // b
    flagStorage,   // r
};

// One accepted spelling of an instruction. The mnemonic has to be lower case because it is
// compared with lowered text, and the slots follow the operand order of the source. The bits of
// word that the slots fill must be zero, since fields are merged with OR and cannot clear a bit.
struct Form {
    std::string_view mnemonic;
    std::uint16_t word;
    std::vector<Slot> slots;
};

// A mnemonic with several forms has a row for each. No two of its rows fit the same operands, as
// they differ in operand count or in kinds that exclude each other: 'ld v1, v2' fits 0x8000 but
// not 0x6000, because a byte slot refuses registers. Row order therefore affects only the order of
// forms in error messages.
const std::vector<Form>& allForms() {
    using enum Slot;
    // Built on the first call and kept until the program ends, so the pointers that findForm
    // returns into it stay valid.
    static const std::vector<Form> forms = {
        {"cls", 0x00E0, {}},
        {"ret", 0x00EE, {}},
        {"scroll_down", 0x00C0, {nibble}},
        {"scroll_right", 0x00FB, {}},
        {"scroll_left", 0x00FC, {}},
        {"extended_off", 0x00FE, {}},
        {"extended_on", 0x00FF, {}},
        {"mega_off", 0x0010, {}},
        {"mega_on", 0x0011, {}},
        {"exit", 0x00FD, {}},
        {"scroll_up", 0x00D0, {nibble}},
        {"plane", 0xF001, {planeMask}},
        {"audio", 0xF002, {}},
        {"pitch", 0xF03A, {registerX}},
        {"save", 0x5002, {registerX, registerY}},
        {"load", 0x5003, {registerX, registerY}},
        {"palette", 0x0200, {colourCount}},
        {"sprite_width", 0x0300, {spriteWidth}},
        {"sprite_height", 0x0400, {spriteHeight}},
        {"jp", 0x1000, {address}},
        {"jp", 0xB000, {registerZero, address}},
        {"call", 0x2000, {address}},
        {"se", 0x3000, {registerX, byteValue}},
        {"se", 0x5000, {registerX, registerY}},
        {"sne", 0x4000, {registerX, byteValue}},
        {"sne", 0x9000, {registerX, registerY}},
        {"ld", 0x6000, {registerX, byteValue}},
        {"ld", 0x8000, {registerX, registerY}},
        {"ld", 0xA000, {index, address}},
        {"ld", 0x0100, {index, longAddress}},
        {"ld", 0xF000, {index, wordAddress}},
        {"ld", 0xF007, {registerX, delayTimer}},
        {"ld", 0xF00A, {registerX, key}},
        {"ld", 0xF015, {delayTimer, registerX}},
        {"ld", 0xF018, {soundTimer, registerX}},
        {"ld", 0xF029, {smallGlyph, registerX}},
        {"ld", 0xF030, {bigGlyph, registerX}},
        {"ld", 0xF033, {decimalDigits, registerX}},
        {"ld", 0xF055, {indexMemory, registerX}},
        {"ld", 0xF065, {registerX, indexMemory}},
        {"ld", 0xF075, {flagStorage, registerX}},
        {"ld", 0xF085, {registerX, flagStorage}},
        {"add", 0x7000, {registerX, byteValue}},
        {"add", 0x8004, {registerX, registerY}},
        {"add", 0xF01E, {index, registerX}},
        {"or", 0x8001, {registerX, registerY}},
        {"and", 0x8002, {registerX, registerY}},
        {"xor", 0x8003, {registerX, registerY}},
        {"sub", 0x8005, {registerX, registerY}},
        {"shr", 0x8006, {registerX}},
        {"shr", 0x8006, {registerX, registerY}},
        {"subn", 0x8007, {registerX, registerY}},
        {"shl", 0x800E, {registerX}},
        {"shl", 0x800E, {registerX, registerY}},
        {"rnd", 0xC000, {registerX, byteValue}},
        {"drw", 0xD000, {registerX, registerY, nibble}},
        {"skp", 0xE09E, {registerX}},
        {"sknp", 0xE0A1, {registerX}},
    };
    return forms;
}

// Read in both directions: keywordOf goes from word to slot, and slotText from slot to word. The
// words have to be lower case, and the array size has to follow the number of entries.
constexpr std::array<std::pair<Slot, std::string_view>, 9> keywordSlots = {{
    {Slot::index, "i"},
    {Slot::indexMemory, "[i]"},
    {Slot::delayTimer, "dt"},
    {Slot::soundTimer, "st"},
    {Slot::key, "k"},
    {Slot::smallGlyph, "f"},
    {Slot::bigGlyph, "hf"},
    {Slot::decimalDigits, "b"},
    {Slot::flagStorage, "r"},
}};

// The register number of "v0" to "vf" (any case), or nothing.
std::optional<unsigned> registerNumber(std::string_view operand) {
    const std::string lowered = lowerCase(operand);
    // Exactly two characters are needed, so 'v10' is not a register and register ten is written
    // 'va'. Such a spelling is then treated as an ordinary name.
    if (lowered.size() != 2 || lowered[0] != 'v') {
        return std::nullopt;
    }
    const char digit = lowered[1];
    if (digit >= '0' && digit <= '9') {
        return static_cast<unsigned>(digit - '0');
    }
    if (digit >= 'a' && digit <= 'f') {
        return static_cast<unsigned>(digit - 'a' + 10);
    }
    return std::nullopt;
}

// Compares the whole operand, so 'b' is a keyword while 'buffer' and '0b101' are left to the
// expression evaluator.
std::optional<Slot> keywordOf(std::string_view operand) {
    const std::string lowered = lowerCase(operand);
    for (const auto& [slot, word] : keywordSlots) {
        if (lowered == word) {
            return slot;
        }
    }
    return std::nullopt;
}

// "long label" gives "label", as "long16 label" does for `keyword` "long16".
std::optional<std::string_view> keywordOperand(std::string_view operand, std::string_view keyword) {
    const std::size_t length = keyword.size();
    // The blank right after the keyword keeps the two prefixes apart: in 'long16 data' the
    // character after 'long' is '1', so it does not match 'long'. The length test wants at least
    // one character beyond that blank and also makes operand[length] a valid index.
    if (operand.size() > length + 1 && lowerCase(operand.substr(0, length)) == keyword &&
        (operand[length] == ' ' || operand[length] == '\t')) {
        return trimBlanks(operand.substr(length + 1));
    }
    return std::nullopt;
}

std::optional<std::string_view> longOperand(std::string_view operand) {
    return keywordOperand(operand, "long");
}

std::optional<std::string_view> wordOperand(std::string_view operand) {
    return keywordOperand(operand, "long16");
}

// Slots whose whole operand is an expression. The two long address slots are left out because
// their prefix has to be removed before evaluation, so they have their own branches when matching
// and encoding.
bool isValueSlot(Slot slot) {
    switch (slot) {
    case Slot::byteValue:
    case Slot::address:
    case Slot::nibble:
    case Slot::planeMask:
    case Slot::colourCount:
    case Slot::spriteWidth:
    case Slot::spriteHeight:
        return true;
    default:
        return false;
    }
}

// Judges only how an operand is spelled, never its value or whether its names exist. That makes
// the answer the same in both passes, although more symbols are known in the second.
bool operandFits(Slot slot, std::string_view operand) {
    const auto reg = registerNumber(operand);
    switch (slot) {
    case Slot::registerX:
    case Slot::registerY:
        return reg.has_value();
    case Slot::registerZero:
        // An empty optional is not equal to 0, so an operand that is no register fails here just
        // as v1 does.
        return reg == 0u;
    case Slot::longAddress:
        return longOperand(operand).has_value();
    case Slot::wordAddress:
        return wordOperand(operand).has_value();
    default:
        break;
    }
    if (isValueSlot(slot)) {
        // A value slot accepts whatever no other kind claims. A misspelt name therefore passes
        // here and is reported when its expression is evaluated during encoding.
        return !reg && !keywordOf(operand) && !longOperand(operand) && !wordOperand(operand);
    }
    // What is left are the keyword slots. An operand that is no keyword gives an empty optional,
    // which never equals a slot.
    return keywordOf(operand) == slot;
}

// The operand counts are compared first, which keeps the indexing of both lists in step below. The
// result is null when no row fits, and both callers turn that into an error listing the valid
// forms.
const Form* findForm(std::string_view mnemonic, const std::vector<std::string>& operands) {
    for (const Form& form : allForms()) {
        if (form.mnemonic != mnemonic || form.slots.size() != operands.size()) {
            continue;
        }
        bool fits = true;
        for (std::size_t k = 0; k < operands.size(); ++k) {
            fits = fits && operandFits(form.slots[k], operands[k]);
        }
        if (fits) {
            return &form;
        }
    }
    return nullptr;
}

std::string_view slotText(Slot slot) {
    switch (slot) {
    case Slot::registerX:
        return "vX";
    case Slot::registerY:
        return "vY";
    case Slot::registerZero:
        return "v0";
    case Slot::byteValue:
        return "byte";
    case Slot::address:
        return "address";
    case Slot::nibble:
        return "0-15";
    case Slot::longAddress:
        return "long address";
    case Slot::wordAddress:
        return "long16 address";
    case Slot::planeMask:
        return "planes 0-15";
    case Slot::colourCount:
        return "colours";
    case Slot::spriteWidth:
        return "width";
    case Slot::spriteHeight:
        return "height";
    default:
        break;
    }
    // The slots not named above take a fixed keyword, so the message shows the very word that the
    // source has to contain.
    for (const auto& [keywordSlot, word] : keywordSlots) {
        if (keywordSlot == slot) {
            return word;
        }
    }
    return "?";
}

// Lists the rows of one mnemonic in table order, each in quotes: 'jp' gives 'jp address', 'jp v0,
// address'. The opening quote comes with the first matching row, so the mnemonic has to be in the
// table for the quotes to pair up.
std::string describeForms(std::string_view mnemonic) {
    std::string text;
    for (const Form& form : allForms()) {
        if (form.mnemonic != mnemonic) {
            continue;
        }
        text += text.empty() ? "'" : "', '";
        text += std::string(mnemonic);
        for (std::size_t k = 0; k < form.slots.size(); ++k) {
            text += k == 0 ? " " : ", ";
            text += std::string(slotText(form.slots[k]));
        }
    }
    return text + "'";
}

std::string joinOperands(const std::vector<std::string>& operands) {
    std::string text;
    for (const std::string& operand : operands) {
        text += text.empty() ? "" : ", ";
        text += operand;
    }
    return text;
}

std::string noFormError(std::string_view mnemonic, const std::vector<std::string>& operands) {
    return "'" + std::string(mnemonic) + "' does not take the operands '" + joinOperands(operands) +
           "'; its forms are " + describeForms(mnemonic);
}

// Takes digits from the low end and puts each in front of the last: 42 gives 'A' from the
// remainder 10, then '2', so 0x2A. The loop body runs before its test so that zero prints as 0x0.
// A negative value gets its sign before the prefix, as in -0x10.
std::string hex(std::int64_t value) {
    static constexpr char digits[] = "0123456789ABCDEF";
    if (value < 0) {
        return "-" + hex(-value);
    }
    std::string text;
    do {
        text.insert(text.begin(), digits[value % 16]);
        value /= 16;
    } while (value > 0);
    return "0x" + text;
}

struct SlotValue {
    std::uint16_t field = 0; // the bits to place in the word
    std::string error;
};

// Checks the range of an evaluated operand and shifts it to its place in the word. The range test
// has to come before the narrowing cast, which would otherwise cut a value that is too large down
// to one that looks valid.
SlotValue valueForSlot(Slot slot, std::int64_t value, std::string_view operand) {
    const auto outside = [&](std::string_view range) {
        return SlotValue{0, "'" + std::string(operand) + "' is " + std::to_string(value) +
                                ", outside " + std::string(range)};
    };
    switch (slot) {
    case Slot::byteValue:
        if (value < -128 || value > 255) {
            return outside("a byte (-128 to 255)");
        }
        // Masking keeps the two's complement byte, so -1 becomes 0xFF, the same field as 255.
        return {static_cast<std::uint16_t>(value & 0xFF), {}};
    case Slot::address:
        if (value < 0 || value > 0xFFF) {
            return SlotValue{0, "the address " + hex(value) + " of '" + std::string(operand) +
                                    "' does not fit in 12 bits; use 'ld i, long' in mega mode "
                                    "or move the data below 0x1000"};
        }
        return {static_cast<std::uint16_t>(value), {}};
    case Slot::nibble:
        if (value < 0 || value > 15) {
            return outside("0 to 15");
        }
        return {static_cast<std::uint16_t>(value), {}};
    case Slot::planeMask:
        if (value < 0 || value > 15) {
            return outside("0 to 15");
        }
        // The mask belongs in bits 8 to 11, so planes 3 gives 0x0300 and, with the base word
        // 0xF001, the word 0xF301.
        return {static_cast<std::uint16_t>(value << 8), {}};
    case Slot::colourCount:
        if (value < 1 || value > 256) {
            return outside("1 to 256 colours");
        }
        // Tests the count before 1 is subtracted: 49 would be stored as 48, which is 0x30, and
        // merged with 0x0200 gives the word 0x0230.
        if (value == 0x31) {
            // 0230 is the clear-screen instruction in every mode.
            return {0, "a palette of 49 colours cannot be loaded: its word 0230 clears the "
                       "screen; load 48 or 50"};
        }
        return {static_cast<std::uint16_t>(value - 1), {}};
    case Slot::spriteWidth:
        if (value < 1 || value > 256) {
            return outside("1 to 256");
        }
        // 256 does not fit in eight bits and its low byte is 0, while the widths 1 to 255 are
        // stored unchanged.
        return {static_cast<std::uint16_t>(value & 0xFF), {}};
    case Slot::spriteHeight:
        if (value < 0 || value > 255) {
            return outside("0 to 255");
        }
        return {static_cast<std::uint16_t>(value), {}};
    default:
        return {};
    }
}

} // namespace

bool isInstructionMnemonic(std::string_view lowerCaseMnemonic) {
    for (const Form& form : allForms()) {
        if (form.mnemonic == lowerCaseMnemonic) {
            return true;
        }
    }
    return false;
}

// These are the spellings that operandFits treats specially, in any case. The two address prefixes
// are tested separately because keywordSlots holds only keywords that form a whole operand. The
// assembler refuses all of them as names.
bool isReservedWord(std::string_view text) {
    return registerNumber(text).has_value() || keywordOf(text).has_value() ||
           lowerCase(text) == "long" || lowerCase(text) == "long16";
}

// Needs no symbols, so it works while later labels are still unknown. The caller reserves this
// many bytes, and encodeInstruction has to produce just as many.
InstructionSize measureInstruction(std::string_view lowerCaseMnemonic,
                                   const std::vector<std::string>& operands) {
    const Form* form = findForm(lowerCaseMnemonic, operands);
    if (form == nullptr) {
        return {0, noFormError(lowerCaseMnemonic, operands)};
    }
    // Only the last slot is examined, as the table puts the long address kinds nowhere else. A
    // form with one in an earlier place would be measured as 2 bytes but encoded as two words,
    // which would run into the next statement.
    const bool isLong = !form->slots.empty() && (form->slots.back() == Slot::longAddress ||
                                                 form->slots.back() == Slot::wordAddress);
    return {isLong ? 4u : 2u, {}};
}

// Starts from the base word and merges in one field for each operand, stopping at the first error
// with no words returned. Register and keyword operands need no symbols; every name in an
// expression has to be known by now.
EncodedInstruction encodeInstruction(std::string_view lowerCaseMnemonic,
                                     const std::vector<std::string>& operands,
                                     const std::map<std::string, std::int64_t>& symbols) {
    const Form* form = findForm(lowerCaseMnemonic, operands);
    if (form == nullptr) {
        return {{}, noFormError(lowerCaseMnemonic, operands)};
    }
    std::uint16_t word = form->word;
    for (std::size_t k = 0; k < operands.size(); ++k) {
        const Slot slot = form->slots[k];
        const std::string& operand = operands[k];
        // For 'sub va, v3' the base 0x8005 gains 0x0A00 and 0x0030, giving 0x8A35. Dereferencing
        // the register number is valid because findForm accepted this slot only for a register.
        if (slot == Slot::registerX || slot == Slot::registerY) {
            const unsigned shift = slot == Slot::registerX ? 8 : 4;
            word = static_cast<std::uint16_t>(word | (*registerNumber(operand) << shift));
        } else if (slot == Slot::longAddress) {
            const Evaluation target = evaluateExpression(*longOperand(operand), symbols);
            if (!target.error.empty()) {
                return {{}, target.error};
            }
            if (target.value < 0 || target.value > 0xFFFFFF) {
                return {{},
                        "the address " + hex(target.value) + " of '" + operand +
                            "' does not fit in 24 bits"};
            }
            // The top 8 of the 24 address bits go into the first word and the rest into the
            // second: 0x123456 gives 0x0112 and 0x3456. Returning from inside the loop skips
            // nothing, as this slot is the last one.
            word = static_cast<std::uint16_t>(word | (target.value >> 16));
            return {{word, static_cast<std::uint16_t>(target.value & 0xFFFF)}, {}};
        } else if (slot == Slot::wordAddress) {
            const Evaluation target = evaluateExpression(*wordOperand(operand), symbols);
            if (!target.error.empty()) {
                return {{}, target.error};
            }
            if (target.value < 0 || target.value > 0xFFFF) {
                return {{},
                        "the address " + hex(target.value) + " of '" + operand +
                            "' does not fit in 16 bits"};
            }
            // The whole address goes into the second word and the first stays the bare base word,
            // so 0x1234 gives 0xF000 and 0x1234.
            return {{word, static_cast<std::uint16_t>(target.value)}, {}};
        } else if (isValueSlot(slot)) {
            const Evaluation value = evaluateExpression(operand, symbols);
            if (!value.error.empty()) {
                return {{}, value.error};
            }
            const SlotValue field = valueForSlot(slot, value.value, operand);
            if (!field.error.empty()) {
                return {{}, field.error};
            }
            word = static_cast<std::uint16_t>(word | field.field);
        }
    }
    // Slots that matched no branch above, the keywords and the fixed v0, add no bits because the
    // base word already implies them: 'jp v0, 0x300' is 0xB000 with 0x300 merged in, or 0xB300.
    return {{word}, {}};
}

} // namespace tinkerloom::chip8asm
