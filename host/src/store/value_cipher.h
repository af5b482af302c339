#pragma once

// The stored forms of a value: "v1:" + base64(nonce[12] | AES-256-GCM ciphertext | tag[16]),
// no associated data, the ciphertext sealing the UTF-8 text itself; "v2:" the same, sealing
// one gzip member of the text instead (large values). Anything starting with neither is a
// plain value from an earlier release and is its own text.

#include "common/result.h"

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

namespace zelvo::store {

inline constexpr std::size_t kKeySize = 32;
inline constexpr std::size_t kNonceSize = 12;
inline constexpr std::size_t kTagSize = 16;
inline constexpr std::string_view kVersion1Prefix = "v1:";
inline constexpr std::string_view kVersion2Prefix = "v2:";

inline constexpr char const* kCorruptPayloadMessage = "Payload criptografado corrompido.";
// Every cipher failure (wrong key, altered bytes, too short, too long) reads the same, so the
// text tells nothing about which check failed.
inline constexpr char const* kCipherErrorMessage = "AES-256-GCM operation failed";

// Key bytes, wiped when dropped: the key lives only for the length of one operation.
class EncryptionKey {
public:
    EncryptionKey() = default;
    explicit EncryptionKey(std::array<std::uint8_t, kKeySize> const& bytes) : m_bytes(bytes) { }
    EncryptionKey(EncryptionKey const& other) = default;
    EncryptionKey& operator=(EncryptionKey const& other) = default;
    ~EncryptionKey();

    std::uint8_t const* data() const { return m_bytes.data(); }
    std::array<std::uint8_t, kKeySize> const& bytes() const { return m_bytes; }

private:
    std::array<std::uint8_t, kKeySize> m_bytes {};
};

bool is_version1(std::string_view stored);
bool is_version2(std::string_view stored);
// Either sealed form; anything else is a legacy plain value.
bool is_sealed(std::string_view stored);

// Bytes → stored form under `prefix` ("v1:" for a text, "v2:" for a gzip member of one),
// with a fresh random nonce.
Result<std::string> seal_value(EncryptionKey const& key, std::string_view plaintext, std::string_view prefix = kVersion1Prefix);

// Decoded bytes of a sealed value: base64 is checked and the minimum length enforced before
// any key is needed, so these failures do not touch the credential store.
struct SealedParts {
    std::string raw; // nonce | ciphertext | tag; decrypted in place by open_value
};
Result<SealedParts> unpack_value(std::string_view stored);

// Verifies and decrypts; the plaintext must be UTF-8. Consumes the parts: a whole catalogue
// is decrypted in the buffer it was decoded into.
Result<std::string> open_value(EncryptionKey const& key, SealedParts parts);
// As open_value, for sealed bytes that are not text themselves (a gzip member).
Result<std::string> open_bytes(EncryptionKey const& key, SealedParts parts);

// Draws `size` bytes from the system's random source.
Result<void> fill_random(std::uint8_t* out, std::size_t size);

} // namespace zelvo::store
