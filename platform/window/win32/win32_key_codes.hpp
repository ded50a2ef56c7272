// Virtual-key codes of Windows as key codes of the window layer.
#pragma once

#include "platform/window/key_codes.hpp"

#include <cstdint>

namespace tinkerloom::platform {

// Digits and letters keep their codes (the virtual-key codes of those keys are their
// upper-case ASCII codes, whatever Shift or Caps Lock say); Esc and F1 to F4 get the layer's
// codes; every other key is keyUnknown.
KeyCode keyCodeFromVirtualKey(std::uintptr_t virtualKey);

} // namespace tinkerloom::platform
