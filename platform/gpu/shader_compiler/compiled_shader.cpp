/*
 * Writes a compiled shader as text and reads it back strictly. The text is a header line, a stage
 * line, input and sampler lines, and a glsl line whose number is the byte count of the source that
 * follows. Parsing moves one Reader forward through these lines and gives nothing at the first
 * mismatch, so a caller never sees a half-filled shader. A separate helper makes failure messages
 * fit to print.
 */
#include "platform/gpu/shader_compiler/compiled_shader.hpp"

#include <array>
#include <charconv>
#include <cstring>
#include <string_view>

namespace tinkerloom::platform {

namespace {

// Compared byte for byte when parsing, so text that starts in any other way is refused.
constexpr std::string_view header = "tinkerloom compiled shader 1\n";

// Reads the text one line at a time; the GLSL at the end is taken by length.
class Reader {
public:
    // Only views are kept, and the lines handed out point into the same text, which must outlive
    // them.
    explicit Reader(std::string_view text) : text_(text) {}

    // A line counts only when a newline ends it. Otherwise the position and the output stay as
    // they were.
    bool line(std::string_view& out) {
        const std::size_t end = text_.find('\n', position_);
        if (end == std::string_view::npos) {
            return false;
        }
        out = text_.substr(position_, end - position_);
        position_ = end + 1;
        return true;
    }
    std::string_view rest() const { return text_.substr(position_); }

private:
    std::string_view text_;
    std::size_t position_ = 0;
};

// Splits "word word word" into exactly `count` words.
template <std::size_t count>
bool words(std::string_view line, std::array<std::string_view, count>& out) {
    std::size_t found = 0;
    while (!line.empty()) {
        const std::size_t space = line.find(' ');
        // A space at the front means an empty word, as in "input  0" with two spaces. Testing for
        // a full array here refuses a fifth word of four before it is written out of bounds.
        if (found == count || space == 0) {
            return false;
        }
        out[found++] = line.substr(0, space);
        line = space == std::string_view::npos ? std::string_view{} : line.substr(space + 1);
    }
    return found == count;
}

template <class Number>
bool number(std::string_view text, Number& value) {
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    // The whole text must be used up, so "12x" fails although 12 was read. Empty text and values
    // too large for the type come back as errors.
    return error == std::errc{} && end == text.data() + text.size();
}

bool isName(std::string_view text) {
    if (text.empty()) {
        return false;
    }
    for (const char c : text) {
        if (!((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') ||
              c == '_')) {
            return false;
        }
    }
    return true;
}

} // namespace

// Names are written without escaping, so one holding a space or a newline would not parse again;
// isName is the rule they must meet.
std::vector<std::byte> serialiseCompiledShader(const CompiledShader& shader) {
    std::string text(header);
    text += shader.stage == ShaderStage::vertex ? "stage vertex\n" : "stage pixel\n";
    for (const ShaderVertexInput& input : shader.vertexInputs) {
        text += "input " + input.semanticName + " " + std::to_string(input.semanticIndex) + " " +
                std::to_string(input.location) + "\n";
    }
    for (const ShaderSamplerBinding& sampler : shader.samplers) {
        text += "sampler " + sampler.uniformName + " " + std::to_string(sampler.textureSlot) + " " +
                std::to_string(sampler.samplerSlot) + "\n";
    }
    // GLSL has newlines of its own, so its length is given instead of an end mark.
    text += "glsl " + std::to_string(shader.glsl.size()) + "\n";
    text += shader.glsl;
    std::vector<std::byte> bytes(text.size());
    std::memcpy(bytes.data(), text.data(), text.size());
    return bytes;
}

std::optional<CompiledShader> parseCompiledShader(std::span<const std::byte> code) {
    const std::string_view text(reinterpret_cast<const char*>(code.data()), code.size());
    if (!text.starts_with(header)) {
        return std::nullopt;
    }
    Reader reader(text.substr(header.size()));
    CompiledShader shader;
    std::string_view line;
    if (!reader.line(line)) {
        return std::nullopt;
    }
    if (line == "stage vertex") {
        shader.stage = ShaderStage::vertex;
    } else if (line == "stage pixel") {
        shader.stage = ShaderStage::pixel;
    } else {
        return std::nullopt;
    }
    // Input and sampler lines may come in any order. The glsl line returns from inside the loop,
    // so leaving the loop means the text ended without one.
    while (reader.line(line)) {
        if (line.starts_with("input ")) {
            std::array<std::string_view, 4> parts;
            ShaderVertexInput input;
            // The first word is the tag already matched above; the name and the two numbers follow
            // it.
            if (!words(line, parts) || !isName(parts[1]) ||
                !number(parts[2], input.semanticIndex) || !number(parts[3], input.location)) {
                return std::nullopt;
            }
            input.semanticName = parts[1];
            shader.vertexInputs.push_back(std::move(input));
        } else if (line.starts_with("sampler ")) {
            std::array<std::string_view, 4> parts;
            ShaderSamplerBinding sampler;
            // The slot is signed so that -1 can stand for no sampler; anything lower is refused.
            if (!words(line, parts) || !isName(parts[1]) ||
                !number(parts[2], sampler.textureSlot) || !number(parts[3], sampler.samplerSlot) ||
                sampler.samplerSlot < -1) {
                return std::nullopt;
            }
            sampler.uniformName = parts[1];
            shader.samplers.push_back(std::move(sampler));
        } else if (line.starts_with("glsl ")) {
            std::size_t length = 0;
            // Skips the five characters of "glsl ". The remaining bytes must match the length
            // exactly, so both a cut-off text and extra bytes at the end are refused.
            if (!number(line.substr(5), length) || reader.rest().size() != length) {
                return std::nullopt;
            }
            shader.glsl = reader.rest();
            return shader;
        } else {
            return std::nullopt;
        }
    }
    return std::nullopt;
}

std::string printableMessageLine(std::string text) {
    constexpr std::size_t longest = 400;
    for (char& c : text) {
        // Where char is signed, bytes above 0x7F would be negative and count as control
        // characters. As unsigned they pass, which keeps UTF-8 text whole.
        const auto byte = static_cast<unsigned char>(c);
        if (byte < 0x20 || byte == 0x7F) {
            c = '?';
        }
    }
    if (text.size() > longest) {
        // 397 bytes and three dots make exactly 400.
        text.resize(longest - 3);
        text += "...";
    }
    // A failure with no message still gets a sentence to show.
    if (text.empty()) {
        text = "the shader did not compile";
    }
    return text;
}

} // namespace tinkerloom::platform
