/*
 * Turns a comma-separated list of fault names into a FaultSet, lists the names it accepts, and
 * words the line for a stop; "all" is matched here, before faultFromName is asked.
 */
#include "runner/fault_stops.hpp"

namespace tinkerloom::runner {

namespace {
constexpr std::string_view everyFault = "all";
} // namespace

std::string stopListNames() {
    std::string names;
    for (unsigned k = 0; k < faultCount; ++k) {
        names += faultName(static_cast<Fault>(k));
        names += ", ";
    }
    // Drops the ", " after the last name, which needs faultCount to be at least 1.
    names.resize(names.size() - 2);
    return names + " or " + std::string(everyFault);
}

std::optional<FaultSet> parseStopList(std::string_view text, std::string& error) {
    FaultSet faults;
    std::size_t start = 0;
    for (;;) {
        const std::size_t comma = text.find(',', start);
        // After a trailing comma start equals text.size() and substr gives an empty view, so "x,"
        // is refused just as "x,,y" is.
        const std::string_view name =
            text.substr(start, comma == std::string_view::npos ? text.npos : comma - start);
        if (name.empty()) {
            error =
                text.empty() ? "an empty list" : "an empty name in \"" + std::string(text) + "\"";
            return std::nullopt;
        }
        if (name == everyFault) {
            // Parsing goes on, so an unknown name after "all" still fails the list.
            faults = FaultSet::all();
        } else if (const std::optional<Fault> fault = faultFromName(name)) {
            faults.add(*fault);
        } else {
            error = "\"" + std::string(name) + "\"";
            if (name.size() != text.size()) {
                error += " in \"" + std::string(text) + "\"";
            }
            return std::nullopt;
        }
        if (comma == std::string_view::npos) {
            return faults;
        }
        start = comma + 1;
    }
}

std::string faultStopLine(const FaultReport& report) {
    return "stopped: " + describeFault(report);
}

} // namespace tinkerloom::runner
