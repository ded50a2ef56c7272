/*
 * Asks the shell how many files were dropped, then queries each path twice, for its length and for
 * its text. The drop stays the caller's to finish.
 */
#include "win32_dropped_files.hpp"

#include "platform/system/win32/utf16.hpp"

namespace tinkerloom::platform {

std::vector<std::string> droppedPaths(HDROP drop) {
    std::vector<std::string> paths;
    const UINT count = DragQueryFileW(drop, 0xFFFFFFFFu, nullptr, 0);
    for (UINT index = 0; index < count; ++index) {
        const UINT length = DragQueryFileW(drop, index, nullptr, 0);
        if (length == 0) {
            continue;
        }
        // One unit beyond the length leaves room for the terminating zero; the resize drops it.
        std::wstring path(static_cast<std::size_t>(length) + 1, L'\0');
        const UINT copied = DragQueryFileW(drop, index, path.data(), length + 1);
        path.resize(copied);
        if (!path.empty()) {
            paths.push_back(utf8FromUtf16(path));
        }
    }
    return paths;
}

} // namespace tinkerloom::platform
