/*
 * Assembles source text in two passes over one Assembler object. The first pass reads the lines in
 * order, defines labels and constants as it meets them, and gives each accepted statement an
 * address and a size without encoding it. The second pass encodes the stored statements into an
 * image that already has its final length, so most operands may name labels that come later. Both
 * passes share the symbols and errors in result_, and the size measured in the first pass has to
 * match the bytes written in the second. Errors are collected rather than thrown, and a single one
 * empties the image.
 */
#include "chip8asm/assembler.hpp"

#include "expression.hpp"
#include "instruction_forms.hpp"
#include "source_line.hpp"

#include <algorithm>
#include <optional>

namespace tinkerloom::chip8asm {

namespace {

// What the first pass hands to the second. Just one of directive and mnemonic is filled, and emit
// chooses its branch by looking at mnemonic. The operands stay as text because names in them may
// not have a value yet.
struct Statement {
    int line = 0;
    std::string directive; // lower case, with its dot; empty for an instruction
    std::string mnemonic;  // lower case
    std::vector<std::string> operands;
    std::uint32_t address = 0;
    std::uint32_t size = 0;
};

// The views point into the source text, which has to outlive them. Empty lines in the middle are
// kept so that line numbers stay right, but a newline at the very end adds no further line.
std::vector<std::string_view> splitLines(std::string_view source) {
    std::vector<std::string_view> lines;
    while (!source.empty()) {
        const std::size_t end = source.find('\n');
        lines.push_back(source.substr(0, end));
        if (end == std::string_view::npos) {
            break;
        }
        source.remove_prefix(end + 1);
    }
    return lines;
}

// The text between the double quotes of a string operand.
std::optional<std::string_view> stringContents(std::string_view operand) {
    // The length test stops a lone quote, which is front and back at once, from passing. Two
    // quotes with nothing between them give an empty view, which is not the same as nullopt.
    if (operand.size() < 2 || operand.front() != '"' || operand.back() != '"') {
        return std::nullopt;
    }
    return operand.substr(1, operand.size() - 2);
}

// The bytes of one string operand, or the reason it was refused. Success is told by an empty error
// and not by the vector, since '.pixels' accepts an empty string that yields no bytes.
struct Bytes {
    std::vector<std::uint8_t> bytes;
    std::string error;
};

// Packs eight characters into a byte with the leftmost pixel in the highest bit, so "##..##.."
// becomes 11001100, or 0xCC. The result depends on the operand text alone, so measuring and
// emitting get the same bytes.
Bytes spriteBits(std::string_view operand) {
    const auto text = stringContents(operand);
    if (!text) {
        return {{}, "'.bits' takes strings in double quotes, not " + std::string(operand)};
    }
    // The loop below pushes a byte only after its eighth pixel. Without this test, a remainder of
    // 1 to 7 pixels would be dropped silently.
    if (text->empty() || text->size() % 8 != 0) {
        return {{},
                "'.bits' rows are whole bytes: " + std::string(operand) + " has " +
                    std::to_string(text->size()) + " pixels, not a multiple of 8"};
    }
    Bytes result;
    std::uint8_t byte = 0;
    for (std::size_t k = 0; k < text->size(); ++k) {
        const char c = (*text)[k];
        int bit = 0;
        if (c == '#' || c == 'X' || c == 'x' || c == '1') {
            bit = 1;
        } else if (c != '.' && c != '-' && c != '0') {
            return {{},
                    "'.bits' takes '#' or 'X' for lit and '.' for dark pixels, not '" +
                        std::string(1, c) + "'"};
        }
        byte = static_cast<std::uint8_t>((byte << 1) | bit);
        if (k % 8 == 7) {
            result.bytes.push_back(byte);
            byte = 0;
        }
    }
    return result;
}

// Gives one byte for each character. Both '.' and '0' mean index 0 and are stored as 1, while 'F'
// is index 15 and stored as 16, so no character produces a zero byte.
Bytes megaPixels(std::string_view operand) {
    const auto text = stringContents(operand);
    if (!text) {
        return {{}, "'.pixels' takes strings in double quotes, not " + std::string(operand)};
    }
    Bytes result;
    for (char c : *text) {
        int index = -1;
        if (c == '.') {
            index = 0;
        } else if (c >= '0' && c <= '9') {
            index = c - '0';
        } else if (c >= 'A' && c <= 'F') {
            index = c - 'A' + 10;
        } else if (c >= 'a' && c <= 'f') {
            index = c - 'a' + 10;
        }
        if (index < 0) {
            return {{},
                    "'.pixels' takes '.' or a hex digit (a palette index) per pixel, not '" +
                        std::string(1, c) + "'"};
        }
        // A sprite byte b shows palette index b - 1.
        result.bytes.push_back(static_cast<std::uint8_t>(index + 1));
    }
    return result;
}

// Holds the state of one assembly. The first pass fills the symbols, statements_ and address_, and
// the second only reads them. Since run moves result_ out at the end, an object serves a single
// run.
class Assembler {
public:
    Assembly run(std::string_view source) {
        const std::vector<std::string_view> lines = splitLines(source);
        for (std::size_t k = 0; k < lines.size(); ++k) {
            readLine(static_cast<int>(k + 1), lines[k]);
        }
        // address_ now stands one past the last byte, so the difference is the image length: three
        // bytes of data end at 0x203 and give 3. put never grows the image, so this has to come
        // before the first emit.
        result_.image.assign(address_ - imageOrigin, 0);
        for (const Statement& statement : statements_) {
            emit(statement);
        }
        // Each pass reports in line order, but the second starts again from the top, so the joined
        // list needs sorting. The stable sort keeps first-pass errors ahead of second-pass ones on
        // the same line. The symbols remain even when the image is emptied.
        if (!result_.errors.empty()) {
            result_.image.clear();
            std::stable_sort(
                result_.errors.begin(), result_.errors.end(),
                [](const AssemblyError& a, const AssemblyError& b) { return a.line < b.line; });
        }
        // A member is not moved implicitly on return, so a plain return would copy the image,
        // symbols and errors.
        return std::move(result_);
    }

private:
    // Only records the error. The caller gives up its own statement and the pass goes on, so one
    // run can report errors from many lines.
    void fail(int line, std::string message) {
        result_.errors.push_back({line, std::move(message)});
    }

    // Labels and constants share one table, so they cannot share a name, and the first definition
    // keeps its value. Reserved words are refused because operand matching would take them for a
    // register or keyword without ever consulting the symbols.
    bool defineName(int line, const std::string& name, std::int64_t value) {
        if (isReservedWord(name)) {
            fail(line, "'" + name + "' is a register or operand keyword and cannot be a name");
            return false;
        }
        if (result_.symbols.contains(name)) {
            fail(line, "'" + name + "' is defined twice");
            return false;
        }
        result_.symbols[name] = value;
        return true;
    }

    // Evaluates an operand that the first pass needs at once, for a constant or a size. The
    // symbols then hold only names from the lines read so far. Failure is reported here, so
    // callers just return on nullopt.
    std::optional<std::int64_t> valueNow(int line, const std::string& text) {
        const Evaluation value = evaluateExpression(text, result_.symbols);
        if (!value.error.empty()) {
            fail(line, value.error + " (only names defined above can be used here)");
            return std::nullopt;
        }
        return value.value;
    }

    void readLine(int line, std::string_view text) {
        const SplitLine split = splitSourceLine(text);
        if (split.error) {
            fail(line, *split.error);
            return;
        }
        const SourceLine& content = split.line;
        // The label gets the address before the statement on its own line takes effect. With
        // address_ at 0x203, a label in front of '.align 4' names 0x203, not the aligned 0x204.
        if (!content.label.empty()) {
            defineName(line, content.label, address_);
        }
        // A constant produces no bytes, so it ends here without a Statement. Its expression is
        // expected as the first operand, and front() needs that operand to exist.
        if (!content.constantName.empty()) {
            if (const auto value = valueNow(line, content.operands.front())) {
                defineName(line, content.constantName, *value);
            }
            return;
        }
        if (content.mnemonic.empty()) {
            return;
        }
        Statement statement;
        statement.line = line;
        statement.operands = content.operands;
        statement.address = address_;
        const std::string lowered = lowerCase(content.mnemonic);
        std::optional<std::uint32_t> size;
        if (lowered.front() == '.') {
            statement.directive = lowered;
            size = measureDirective(statement);
        } else if (isInstructionMnemonic(lowered)) {
            statement.mnemonic = lowered;
            const InstructionSize measured = measureInstruction(lowered, statement.operands);
            if (measured.error.empty()) {
                size = measured.bytes;
            } else {
                fail(line, measured.error);
            }
        } else {
            fail(line, "unknown instruction '" + content.mnemonic + "'");
        }
        // No size means that the reason has been reported already. The statement is then not
        // stored, so the second pass cannot report it again. A size of 0 is valid and goes on.
        if (!size) {
            return;
        }
        statement.size = *size;
        // The sum is formed in 64 bits so that it cannot wrap before the comparison. address_
        // starts at imageOrigin and never decreases, so the subtraction cannot go below zero.
        if (static_cast<std::uint64_t>(address_) + *size - imageOrigin > largestImage) {
            fail(line, "the program image grows beyond 0x1FFFE00 bytes, the most that fits "
                       "in memory");
            return;
        }
        address_ += *size;
        statements_.push_back(std::move(statement));
    }

    // The bytes a directive takes, or nothing (with the reason reported) when it is wrong.
    std::optional<std::uint32_t> measureDirective(const Statement& statement) {
        const std::string& name = statement.directive;
        if (name == ".byte" || name == ".word" || name == ".long") {
            return measureValues(statement);
        }
        if (name == ".bits" || name == ".pixels") {
            return measurePictures(statement);
        }
        if (name == ".fill") {
            return measureFill(statement);
        }
        if (name == ".org") {
            return measureOrg(statement);
        }
        if (name == ".align") {
            return measureAlign(statement);
        }
        fail(statement.line, "unknown directive '" + name + "'");
        return std::nullopt;
    }

    // Whether the directive has `count` operands; reports `form` when it has not.
    bool takes(const Statement& statement, std::size_t count, std::string_view form) {
        if (statement.operands.size() != count) {
            fail(statement.line, "'" + statement.directive + "' takes " + std::string(form));
            return false;
        }
        return true;
    }

    // Counts the operands without evaluating them, so data may refer to later labels. '.word 1, 2,
    // 3' takes 3 * 2 = 6 bytes. Unknown names and values out of range are found in emit.
    std::optional<std::uint32_t> measureValues(const Statement& statement) {
        const std::string& name = statement.directive;
        if (statement.operands.empty()) {
            fail(statement.line, "'" + name + "' needs at least one value");
            return std::nullopt;
        }
        const std::uint32_t width = name == ".byte" ? 1 : name == ".word" ? 2 : 4;
        return static_cast<std::uint32_t>(statement.operands.size()) * width;
    }

    // Converts the strings in full just to learn their length, then discards the bytes. Bad pixels
    // are therefore reported here, and emit can convert the same strings again without checking
    // for an error.
    std::optional<std::uint32_t> measurePictures(const Statement& statement) {
        const std::string& name = statement.directive;
        if (statement.operands.empty()) {
            fail(statement.line, "'" + name + "' needs at least one string");
            return std::nullopt;
        }
        std::uint32_t total = 0;
        for (const std::string& operand : statement.operands) {
            const Bytes bytes = name == ".bits" ? spriteBits(operand) : megaPixels(operand);
            if (!bytes.error.empty()) {
                fail(statement.line, bytes.error);
                return std::nullopt;
            }
            total += static_cast<std::uint32_t>(bytes.bytes.size());
        }
        return total;
    }

    // Only the count is evaluated here, because it decides the addresses that follow. The byte
    // value waits for emit and may use names defined further down.
    std::optional<std::uint32_t> measureFill(const Statement& statement) {
        if (!takes(statement, 2, "a count and a byte value")) {
            return std::nullopt;
        }
        const auto count = valueNow(statement.line, statement.operands[0]);
        if (count && (*count < 0 || *count > largestImage)) {
            fail(statement.line, "'.fill' count " + std::to_string(*count) + " is out of range");
            return std::nullopt;
        }
        return count ? std::optional<std::uint32_t>(static_cast<std::uint32_t>(*count))
                     : std::nullopt;
    }

    std::optional<std::uint32_t> measureOrg(const Statement& statement) {
        if (!takes(statement, 1, "one address")) {
            return std::nullopt;
        }
        const auto target = valueNow(statement.line, statement.operands[0]);
        if (!target) {
            return std::nullopt;
        }
        // Staying at the current address is allowed and takes 0 bytes. The upper limit is the
        // address just past the largest image, which is valid because no byte has to be stored
        // there.
        if (*target < address_ || *target > imageOrigin + largestImage) {
            fail(statement.line, "'.org' cannot move to " + std::to_string(*target) +
                                     ": it lies before the current address " +
                                     std::to_string(address_) + " or beyond memory");
            return std::nullopt;
        }
        return static_cast<std::uint32_t>(*target - address_);
    }

    std::optional<std::uint32_t> measureAlign(const Statement& statement) {
        if (!takes(statement, 1, "one alignment")) {
            return std::nullopt;
        }
        const auto alignment = valueNow(statement.line, statement.operands[0]);
        if (alignment && (*alignment < 1 || *alignment > 0x10000)) {
            fail(statement.line, "'.align' takes 1 to 65536");
            return std::nullopt;
        }
        if (!alignment) {
            return std::nullopt;
        }
        const auto step = static_cast<std::uint32_t>(*alignment);
        // The outer remainder turns a full step into 0 when the address is already aligned. For
        // step 4, address 0x203 leaves 3 and needs 4 - 3 = 1 byte, while 0x204 leaves 0 and gives
        // 4 % 4 = 0.
        return (step - address_ % step) % step;
    }

    // The index is not checked, so the address has to lie within the range that the first pass
    // measured.
    void put(std::uint32_t address, std::uint8_t byte) {
        result_.image[address - imageOrigin] = byte;
    }

    // Writes one statement at its stored address, since address_ already stands at the end of the
    // image. All labels are known by now. After an error the rest of the statement stays
    // unwritten, which does no harm because the image is emptied.
    void emit(const Statement& statement) {
        std::uint32_t address = statement.address;
        const auto putWord = [&](std::uint16_t word) {
            put(address++, static_cast<std::uint8_t>(word >> 8));
            put(address++, static_cast<std::uint8_t>(word & 0xFF));
        };
        if (!statement.mnemonic.empty()) {
            const EncodedInstruction encoded =
                encodeInstruction(statement.mnemonic, statement.operands, result_.symbols);
            if (!encoded.error.empty()) {
                fail(statement.line, encoded.error);
                return;
            }
            for (std::uint16_t word : encoded.words) {
                putWord(word);
            }
            return;
        }
        const std::string& name = statement.directive;
        if (name == ".byte" || name == ".word" || name == ".long") {
            const int bytes = name == ".byte" ? 1 : name == ".word" ? 2 : 4;
            // The range joins the signed and unsigned values of the width, so '.byte' takes -128
            // to 255, and both -1 and 255 are stored as 0xFF.
            const std::int64_t lowest = bytes == 1 ? -128 : bytes == 2 ? -32768 : -2147483648LL;
            const std::int64_t highest = (std::int64_t{1} << (8 * bytes)) - 1;
            for (const std::string& operand : statement.operands) {
                const Evaluation value = evaluateExpression(operand, result_.symbols);
                if (!value.error.empty()) {
                    fail(statement.line, value.error);
                    return;
                }
                if (value.value < lowest || value.value > highest) {
                    fail(statement.line, "'" + operand + "' is " + std::to_string(value.value) +
                                             ", too large for '" + name + "'");
                    return;
                }
                // Writes the highest byte first. For '.word 0x1234' the shifts are 8 and 0, giving
                // 0x12 and then 0x34; a negative value keeps its two's complement bits, so -2
                // gives 0xFF and 0xFE.
                for (int shift = 8 * (bytes - 1); shift >= 0; shift -= 8) {
                    put(address++, static_cast<std::uint8_t>((value.value >> shift) & 0xFF));
                }
            }
        } else if (name == ".bits" || name == ".pixels") {
            for (const std::string& operand : statement.operands) {
                const Bytes data = name == ".bits" ? spriteBits(operand) : megaPixels(operand);
                for (std::uint8_t byte : data.bytes) {
                    put(address++, byte);
                }
            }
        } else if (name == ".fill") {
            // The value is evaluated and checked once, even when the count is 0 and the loop
            // writes nothing.
            const Evaluation value = evaluateExpression(statement.operands[1], result_.symbols);
            if (!value.error.empty() || value.value < -128 || value.value > 255) {
                fail(statement.line,
                     value.error.empty() ? "'.fill' value must be a byte" : value.error);
                return;
            }
            for (std::uint32_t k = 0; k < statement.size; ++k) {
                put(address++, static_cast<std::uint8_t>(value.value & 0xFF));
            }
        }
        // .org and .align leave the zeros that the image starts with.
    }

    Assembly result_;
    std::vector<Statement> statements_;
    std::uint32_t address_ = imageOrigin;
};

} // namespace

Assembly assemble(std::string_view source) {
    return Assembler().run(source);
}

std::string formatAssemblyError(std::string_view sourceName, const AssemblyError& error) {
    return std::string(sourceName) + ":" + std::to_string(error.line) + ": " + error.message;
}

} // namespace tinkerloom::chip8asm
