#include "store/value_cipher.h"

#include "records/text.h"
#include "store/base64.h"

#include <openssl/crypto.h>
#include <openssl/err.h>
#include <openssl/evp.h>
#include <openssl/rand.h>

#include <algorithm>
#include <climits>
#include <utility>
#include <memory>

namespace zelvo::store {

namespace {

struct CipherContextDeleter {
    void operator()(EVP_CIPHER_CTX* context) const { EVP_CIPHER_CTX_free(context); }
};
using CipherContextPtr = std::unique_ptr<EVP_CIPHER_CTX, CipherContextDeleter>;

// GCM's limit on one message: 2^39 - 256 bits.
constexpr std::uint64_t kMaxPlaintext = 68719476736ULL;

// EVP takes int lengths; feed large values in pieces.
constexpr std::size_t kChunk = std::size_t(1) << 30;

Error cipher_error()
{
    ERR_clear_error();
    return make_error(kCipherErrorMessage);
}

} // namespace

EncryptionKey::~EncryptionKey()
{
    OPENSSL_cleanse(m_bytes.data(), m_bytes.size());
}

bool is_version1(std::string_view stored)
{
    return stored.size() >= kVersion1Prefix.size() && stored.starts_with(kVersion1Prefix);
}

Result<void> fill_random(std::uint8_t* out, std::size_t size)
{
    if (RAND_bytes(out, static_cast<int>(size)) != 1) {
        char text[256];
        ERR_error_string_n(ERR_get_error(), text, sizeof text);
        return make_error(text);
    }
    return {};
}

Result<std::string> seal_value(EncryptionKey const& key, std::string_view plaintext)
{
    if (plaintext.size() > kMaxPlaintext)
        return cipher_error();

    std::string raw;
    raw.resize(kNonceSize + plaintext.size() + kTagSize);
    auto* bytes = reinterpret_cast<std::uint8_t*>(raw.data());
    TRY_VOID(fill_random(bytes, kNonceSize));

    CipherContextPtr context(EVP_CIPHER_CTX_new());
    if (!context)
        return cipher_error();
    if (EVP_EncryptInit_ex(context.get(), EVP_aes_256_gcm(), nullptr, nullptr, nullptr) != 1
        || EVP_CIPHER_CTX_ctrl(context.get(), EVP_CTRL_GCM_SET_IVLEN, int(kNonceSize), nullptr) != 1
        || EVP_EncryptInit_ex(context.get(), nullptr, nullptr, key.data(), bytes) != 1)
        return cipher_error();

    auto const* in = reinterpret_cast<std::uint8_t const*>(plaintext.data());
    std::uint8_t* out = bytes + kNonceSize;
    std::size_t done = 0;
    while (done < plaintext.size()) {
        std::size_t piece = std::min(kChunk, plaintext.size() - done);
        int written = 0;
        if (EVP_EncryptUpdate(context.get(), out + done, &written, in + done, int(piece)) != 1)
            return cipher_error();
        done += std::size_t(written);
    }
    int final_written = 0;
    if (EVP_EncryptFinal_ex(context.get(), out + done, &final_written) != 1
        || EVP_CIPHER_CTX_ctrl(context.get(), EVP_CTRL_GCM_GET_TAG, int(kTagSize), out + plaintext.size()) != 1)
        return cipher_error();

    std::string stored;
    stored.reserve(kVersion1Prefix.size() + (raw.size() + 2) / 3 * 4);
    stored.append(kVersion1Prefix);
    base64_encode_append({ bytes, raw.size() }, stored);
    return stored;
}

Result<SealedParts> unpack_value(std::string_view stored)
{
    auto decoded = TRY(base64_decode(stored.substr(kVersion1Prefix.size())));
    if (decoded.size() <= kNonceSize)
        return make_error(kCorruptPayloadMessage);
    return SealedParts { std::move(decoded) };
}

Result<std::string> open_value(EncryptionKey const& key, SealedParts const& parts)
{
    auto const* raw = parts.raw.data();
    if (parts.raw.size() < kNonceSize + kTagSize)
        return cipher_error();
    std::size_t const length = parts.raw.size() - kNonceSize - kTagSize;
    std::uint8_t const* nonce = raw;
    std::uint8_t const* ciphertext = raw + kNonceSize;
    std::uint8_t const* tag = ciphertext + length;

    CipherContextPtr context(EVP_CIPHER_CTX_new());
    if (!context)
        return cipher_error();
    if (EVP_DecryptInit_ex(context.get(), EVP_aes_256_gcm(), nullptr, nullptr, nullptr) != 1
        || EVP_CIPHER_CTX_ctrl(context.get(), EVP_CTRL_GCM_SET_IVLEN, int(kNonceSize), nullptr) != 1
        || EVP_DecryptInit_ex(context.get(), nullptr, nullptr, key.data(), nonce) != 1)
        return cipher_error();

    std::string plaintext;
    plaintext.resize(length);
    auto* out = reinterpret_cast<std::uint8_t*>(plaintext.data());
    std::size_t done = 0;
    while (done < length) {
        std::size_t piece = std::min(kChunk, length - done);
        int written = 0;
        if (EVP_DecryptUpdate(context.get(), out + done, &written, ciphertext + done, int(piece)) != 1)
            return cipher_error();
        done += std::size_t(written);
    }
    if (EVP_CIPHER_CTX_ctrl(context.get(), EVP_CTRL_GCM_SET_TAG, int(kTagSize), const_cast<std::uint8_t*>(tag)) != 1)
        return cipher_error();
    int final_written = 0;
    if (EVP_DecryptFinal_ex(context.get(), out + done, &final_written) != 1) {
        // Never hand out plaintext that failed verification.
        OPENSSL_cleanse(plaintext.data(), plaintext.size());
        return cipher_error();
    }
    if (auto error = records::utf8_error(plaintext))
        return make_error(*error);
    return plaintext;
}

} // namespace zelvo::store
