// Hands arbitrary text to the parser of breakpoint and script conditions, and evaluates what
// parses on a machine whose I stands at the end of memory, so that [I+N] wraps round. A parse
// must end in a condition or in a one-line message whose column lies inside the text (or just
// past its end); anything else, or a fault the sanitizers see, is a finding.
#include "debugger/condition.hpp"
#include "testing/recording_presenter.hpp"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>
#include <string_view>
#include <variant>

namespace {

tinkerloom::Machine& fuzzMachine() {
    static auto presenter = std::make_unique<tinkerloom::RecordingPresenter>();
    static auto machine = [] {
        auto made = std::make_unique<tinkerloom::Machine>(presenter->frame, *presenter);
        made->I = 0x1FFFFFF;
        made->V[0] = 0xFF;
        return made;
    }();
    return *machine;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    const auto parsed = tinkerloom::parseCondition(text);
    if (const auto* condition = std::get_if<tinkerloom::Condition>(&parsed)) {
        const bool once = tinkerloom::holds(*condition, fuzzMachine());
        if (tinkerloom::holds(*condition, fuzzMachine()) != once || condition->text != text) {
            std::abort();
        }
        return 0;
    }
    const auto& error = std::get<tinkerloom::ConditionError>(parsed);
    const std::string prefix = "col " + std::to_string(error.column) + ": ";
    if (error.column < 1 || error.column > size + 1 ||
        error.message.compare(0, prefix.size(), prefix) != 0 ||
        error.message.size() == prefix.size() || error.message.find('\n') != std::string::npos) {
        std::abort();
    }
    return 0;
}
