/*
 * Seals values with AES-256-GCM into a prefixed base64 text and opens them again. seal_value draws
 * a fresh nonce, encrypts in bounded pieces and encodes nonce, ciphertext and tag straight into
 * the stored string. Reading is split in two steps. unpack_value decodes the base64 without a key,
 * and then open_value or open_bytes verifies the tag and decrypts in the decoded buffer itself.
 * EncryptionKey wipes its bytes when destroyed.
 */
#include "store/value_cipher.h"

#include "common/base64.h"
#include "common/utf8.h"

#include <openssl/crypto.h>
#include <openssl/err.h>
#include <openssl/evp.h>
#include <openssl/rand.h>

#include <algorithm>
#include <climits>
#include <cstring>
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

// Sealing encrypts into a small buffer; a multiple of 3 keeps base64 groups whole.
constexpr std::size_t kPiece = 3 * 16 * 1024;

// Clearing the OpenSSL error queue keeps a stale entry from becoming the text of a later
// fill_random failure.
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
    return stored.starts_with(kVersion1Prefix);
}

bool is_version2(std::string_view stored)
{
    return stored.starts_with(kVersion2Prefix);
}

// Only the prefix is tested, so a plain value that happens to begin with "v1:" or "v2:" counts as
// sealed.
bool is_sealed(std::string_view stored)
{
    return is_version1(stored) || is_version2(stored);
}

Result<void> fill_random(std::uint8_t* out, std::size_t size)
{
    // RAND_bytes takes an int count. On failure, the text of the earliest queued OpenSSL error is
    // returned.
    if (RAND_bytes(out, static_cast<int>(size)) != 1) {
        char text[256];
        ERR_error_string_n(ERR_get_error(), text, sizeof text);
        return make_error(text);
    }
    return {};
}

Result<std::string> seal_value(EncryptionKey const& key, std::string_view plaintext, std::string_view prefix)
{
    if (plaintext.size() > kMaxPlaintext)
        return cipher_error();

    std::uint8_t nonce[kNonceSize];
    TRY_VOID(fill_random(nonce, kNonceSize));

    CipherContextPtr context(EVP_CIPHER_CTX_new());
    if (!context)
        return cipher_error();
    if (EVP_EncryptInit_ex(context.get(), EVP_aes_256_gcm(), nullptr, nullptr, nullptr) != 1
        || EVP_CIPHER_CTX_ctrl(context.get(), EVP_CTRL_GCM_SET_IVLEN, int(kNonceSize), nullptr) != 1
        || EVP_EncryptInit_ex(context.get(), nullptr, nullptr, key.data(), nonce) != 1)
        return cipher_error();

    // Encrypt piece by piece into a small buffer and encode each piece straight into the
    // stored text: a 50 MB value then needs one large buffer, not two.
    std::string stored;
    // GCM output is as long as its input, so the raw part is exactly kNonceSize + plaintext +
    // kTagSize bytes. A 5-byte text gives 33 bytes, and the string is sized once for that.
    stored.resize(prefix.size() + base64_encoded_size(kNonceSize + plaintext.size() + kTagSize));
    std::copy(prefix.begin(), prefix.end(), stored.begin());
    Base64Writer writer(stored.data() + prefix.size());
    // The nonce goes first so the layout is nonce, ciphertext, tag, the order open_bytes reads
    // back.
    writer.feed(nonce, kNonceSize);

    // The buffer holds one piece plus slack for whatever EVP_EncryptUpdate or EVP_EncryptFinal_ex
    // writes.
    std::uint8_t piece_out[kPiece + 32];
    auto const* in = reinterpret_cast<std::uint8_t const*>(plaintext.data());
    for (std::size_t done = 0; done < plaintext.size();) {
        std::size_t piece = std::min(kPiece, plaintext.size() - done);
        int written = 0;
        if (EVP_EncryptUpdate(context.get(), piece_out, &written, in + done, int(piece)) != 1)
            return cipher_error();
        writer.feed(piece_out, std::size_t(written));
        done += piece;
    }
    int final_written = 0;
    if (EVP_EncryptFinal_ex(context.get(), piece_out, &final_written) != 1)
        return cipher_error();
    writer.feed(piece_out, std::size_t(final_written));
    // The tag is only available after EVP_EncryptFinal_ex, so it is appended last.
    std::uint8_t tag[kTagSize];
    if (EVP_CIPHER_CTX_ctrl(context.get(), EVP_CTRL_GCM_GET_TAG, int(kTagSize), tag) != 1)
        return cipher_error();
    writer.feed(tag, kTagSize);
    writer.finish();
    OPENSSL_cleanse(piece_out, sizeof piece_out);
    return stored;
}

Result<SealedParts> unpack_value(std::string_view stored)
{
    static_assert(kVersion1Prefix.size() == kVersion2Prefix.size());
    SealedParts parts;
    // The prefix is skipped without being checked, so callers first test is_sealed. A text shorter
    // than the prefix would make substr throw.
    TRY_VOID(base64_decode_into(stored.substr(kVersion1Prefix.size()), parts.raw));
    // This rejects texts holding no more than a nonce. A 20-byte raw value passes here but still
    // fails open_bytes, which needs 28 bytes.
    if (parts.raw.size() <= kNonceSize)
        return make_error(kCorruptPayloadMessage);
    return parts;
}

Result<std::string> open_value(EncryptionKey const& key, SealedParts parts)
{
    auto text = TRY(open_bytes(key, std::move(parts)));
    // UTF-8 is checked only after the tag has been verified.
    if (auto error = utf8_error(text))
        return make_error(*error);
    return text;
}

Result<std::string> open_bytes(EncryptionKey const& key, SealedParts parts)
{
    std::string& buffer = parts.raw;
    if (buffer.size() < kNonceSize + kTagSize)
        return cipher_error();
    // For example, 40 raw bytes leave 40 - 12 - 16 = 12 bytes of ciphertext.
    std::size_t const length = buffer.size() - kNonceSize - kTagSize;
    auto* raw = reinterpret_cast<std::uint8_t*>(buffer.data());
    std::uint8_t nonce[kNonceSize];
    std::uint8_t tag[kTagSize];
    std::memcpy(nonce, raw, kNonceSize);
    // The tag is copied out before decryption because the decryption overwrites the buffer in
    // place.
    std::memcpy(tag, raw + kNonceSize + length, kTagSize);

    CipherContextPtr context(EVP_CIPHER_CTX_new());
    if (!context)
        return cipher_error();
    if (EVP_DecryptInit_ex(context.get(), EVP_aes_256_gcm(), nullptr, nullptr, nullptr) != 1
        || EVP_CIPHER_CTX_ctrl(context.get(), EVP_CTRL_GCM_SET_IVLEN, int(kNonceSize), nullptr) != 1
        || EVP_DecryptInit_ex(context.get(), nullptr, nullptr, key.data(), nonce) != 1)
        return cipher_error();

    // Decrypt in place (same address in and out), then slide the text over the nonce.
    std::uint8_t* text = raw + kNonceSize;
    // Pieces of at most kChunk bytes keep each length within EVP's int parameter.
    for (std::size_t done = 0; done < length;) {
        std::size_t piece = std::min(kChunk, length - done);
        int written = 0;
        if (EVP_DecryptUpdate(context.get(), text + done, &written, text + done, int(piece)) != 1)
            return cipher_error();
        done += piece;
    }
    int final_written = 0;
    // The expected tag must be set before EVP_DecryptFinal_ex, which performs the verification.
    if (EVP_CIPHER_CTX_ctrl(context.get(), EVP_CTRL_GCM_SET_TAG, int(kTagSize), tag) != 1
        || EVP_DecryptFinal_ex(context.get(), text + length, &final_written) != 1) {
        // Never hand out plaintext that failed verification.
        OPENSSL_cleanse(buffer.data(), buffer.size());
        return cipher_error();
    }
    // Dropping the nonce and then trimming removes the tag. For 40 raw bytes, the buffer goes from
    // 40 to 28 bytes and then to 12.
    buffer.erase(0, kNonceSize);
    buffer.resize(length);
    return std::move(buffer);
}

} // namespace zelvo::store
