/*
 * Obtains the store's AES key from the platform credential store, or creates and stores one when
 * none exists. The key travels as base64 text. Every temporary copy of the key or its text is
 * wiped with OPENSSL_cleanse once it has served.
 */
#include "store/encryption_key.h"

#include "common/base64.h"
#include "common/identity.h"

#include <openssl/crypto.h>

namespace zelvo::store {

std::string key_target_name()
{
    return std::string(kKeyUserName) + "." + kAppIdentifier;
}

Result<EncryptionKey> obtain_key(platform::CredentialStore& credentials)
{
    auto const target = key_target_name();
    auto secret = TRY(credentials.read(target, kKeyUserName));
    if (secret) {
        auto decoded = base64_decode(*secret);
        // The base64 secret is wiped right after decoding, whether or not decoding succeeded.
        OPENSSL_cleanse(secret->data(), secret->size());
        if (!decoded)
            return decoded.error();
        if (decoded->size() != kKeySize) {
            OPENSSL_cleanse(decoded->data(), decoded->size());
            return make_error(kInvalidKeyMessage);
        }
        std::array<std::uint8_t, kKeySize> bytes;
        std::copy(decoded->begin(), decoded->end(), bytes.begin());
        OPENSSL_cleanse(decoded->data(), decoded->size());
        EncryptionKey key(bytes);
        OPENSSL_cleanse(bytes.data(), bytes.size());
        return key;
    }

    std::array<std::uint8_t, kKeySize> bytes;
    TRY_VOID(fill_random(bytes.data(), bytes.size()));
    auto encoded = base64_encode(bytes);
    auto stored = credentials.write(target, kKeyUserName, encoded);
    OPENSSL_cleanse(encoded.data(), encoded.size());
    // If the write fails, the fresh key is wiped and never returned, so no value is sealed under a
    // key the credential store does not hold.
    if (!stored) {
        OPENSSL_cleanse(bytes.data(), bytes.size());
        return stored.error();
    }
    EncryptionKey key(bytes);
    OPENSSL_cleanse(bytes.data(), bytes.size());
    return key;
}

} // namespace zelvo::store
