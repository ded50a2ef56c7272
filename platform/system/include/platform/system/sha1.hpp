// The SHA-1 digest of a block of bytes, taken by the system's own cryptographic library
// (OpenSSL's libcrypto on Linux, BCrypt on Windows). It names program images, not secrets.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <span>

namespace tinkerloom::platform {

using Sha1Digest = std::array<std::uint8_t, 20>;

// Empty only when the library cannot take a digest at all (it ran out of memory, or the
// system has no SHA-1 provider).
std::optional<Sha1Digest> sha1Of(std::span<const std::uint8_t> bytes);

} // namespace tinkerloom::platform
