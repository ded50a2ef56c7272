// Text at the Windows API is UTF-16; everywhere above the platform layer it is UTF-8.
#pragma once

#include <string>
#include <string_view>

namespace tinkerloom::platform {

// Invalid sequences become U+FFFD.
std::wstring utf16FromUtf8(std::string_view text);
std::string utf8FromUtf16(std::wstring_view text);

} // namespace tinkerloom::platform
