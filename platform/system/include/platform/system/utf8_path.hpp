// Paths are UTF-8 text everywhere above the platform layer. On Windows the file system takes
// UTF-16, so a path is converted where it meets it; on Linux a path's bytes pass unchanged,
// UTF-8 or not.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>

namespace tinkerloom::platform {

inline std::filesystem::path pathFromUtf8(std::string_view text) {
    return std::filesystem::path(std::u8string(text.begin(), text.end()));
}

inline std::string utf8FromPath(const std::filesystem::path& path) {
    const std::u8string text = path.u8string();
    return std::string(text.begin(), text.end());
}

} // namespace tinkerloom::platform
