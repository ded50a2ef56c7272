// Reading what tinkerloom-run prints: the --state line as JSON, with nlohmann-json.
#pragma once

#include <nlohmann/json.hpp>
#include <string_view>

namespace tinkerloom::support {

// The last line of `output` that holds a JSON object (--state comes after --ascii), parsed;
// a discarded value (is_discarded()) when there is none or it does not parse.
nlohmann::json stateOf(std::string_view output);

} // namespace tinkerloom::support
