/*
 * Hashes in one call to libcrypto's EVP_Digest; a failed call or a length other than 20 gives an
 * empty optional.
 */
#include "platform/system/sha1.hpp"

#include <openssl/evp.h>

namespace tinkerloom::platform {

std::optional<Sha1Digest> sha1Of(std::span<const std::uint8_t> bytes) {
    Sha1Digest digest{};
    unsigned int length = 0;
    if (EVP_Digest(bytes.data(), bytes.size(), digest.data(), &length, EVP_sha1(), nullptr) != 1 ||
        length != digest.size()) {
        return std::nullopt;
    }
    return digest;
}

} // namespace tinkerloom::platform
