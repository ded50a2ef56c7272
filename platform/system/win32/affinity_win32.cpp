#include "platform/system/affinity.hpp"

#include <windows.h>

namespace tinkerloom::platform {

bool bindProcessToFirstAllowedProcessor() {
    const HANDLE process = GetCurrentProcess();
    DWORD_PTR allowed = 0;
    DWORD_PTR system = 0;
    if (!GetProcessAffinityMask(process, &allowed, &system) || allowed == 0) {
        return false;
    }
    // The lowest bit set: the first logical processor the process may use. Affinity on
    // Windows belongs to the process, so threads started later inherit it.
    const DWORD_PTR first = allowed & (~allowed + 1);
    return SetProcessAffinityMask(process, first) != 0;
}

} // namespace tinkerloom::platform
