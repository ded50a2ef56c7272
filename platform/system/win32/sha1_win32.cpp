/*
 * Computes a SHA-1 digest with one CNG call, opening a provider for that call alone, and reports
 * every failure as an empty optional instead of a partial digest.
 */
#include "platform/system/sha1.hpp"

// clang-format off
#include <windows.h>
#include <bcrypt.h>
// clang-format on

#include <limits>

namespace tinkerloom::platform {

std::optional<Sha1Digest> sha1Of(std::span<const std::uint8_t> bytes) {
    // BCryptHash takes the length as a ULONG; program images are far smaller.
    if (bytes.size() > std::numeric_limits<ULONG>::max()) {
        return std::nullopt;
    }
    BCRYPT_ALG_HANDLE algorithm = nullptr;
    if (!BCRYPT_SUCCESS(
            BCryptOpenAlgorithmProvider(&algorithm, BCRYPT_SHA1_ALGORITHM, nullptr, 0))) {
        return std::nullopt;
    }
    Sha1Digest digest{};
    const NTSTATUS status = BCryptHash(algorithm, nullptr, 0, const_cast<PUCHAR>(bytes.data()),
                                       static_cast<ULONG>(bytes.size()), digest.data(),
                                       static_cast<ULONG>(digest.size()));
    // The hash status is tested only after this close, so the provider handle is released on
    // failure as well as on success.
    BCryptCloseAlgorithmProvider(algorithm, 0);
    if (!BCRYPT_SUCCESS(status)) {
        return std::nullopt;
    }
    return digest;
}

} // namespace tinkerloom::platform
