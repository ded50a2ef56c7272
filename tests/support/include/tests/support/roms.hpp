// The folder of test programs (../shared/roms beside the source tree, TINKERLOOM_ROMS_DIR),
// and skipping a test, saying so, when it is absent.
#pragma once

#include <filesystem>

namespace tinkerloom::support {

inline const std::filesystem::path romsFolder = TINKERLOOM_ROMS_DIR;

} // namespace tinkerloom::support

#define SKIP_WITHOUT_ROMS()                                                                        \
    if (!std::filesystem::is_directory(::tinkerloom::support::romsFolder)) {                       \
        GTEST_SKIP() << "no test programs at " << ::tinkerloom::support::romsFolder                \
                     << " (these tests need the shared roms folder)";                              \
    }
