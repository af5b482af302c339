/*
 * Produces minisign-format public key files and signature files using libsodium's Ed25519. A
 * signer comes either from a JSON key file or from a raw key id and seed. The constructor
 * initialises libsodium and derives the whole key pair from the seed. sign and public_key_file
 * pack the key id together with the key or the signature into a binary blob, and base64_encode
 * turns that blob into a text line.
 */
#include "minisign_signer.h"

#include <nlohmann/json.hpp>
#include <sodium.h>

#include <fstream>
#include <stdexcept>

namespace zelvo::catalog_server {

namespace {

// Throws, naming the field and the expected digit count (16 for N = 8), unless the text decodes to
// exactly N bytes.
template<std::size_t N>
std::array<std::uint8_t, N> hex_bytes(std::string const& text, std::string_view what, std::filesystem::path const& path)
{
    std::array<std::uint8_t, N> out {};
    std::size_t length = 0;
    if (sodium_hex2bin(out.data(), N, text.data(), text.size(), nullptr, &length, nullptr) != 0 || length != N)
        throw std::runtime_error(path.string() + ": \"" + std::string(what) + "\" must be " + std::to_string(N * 2) + " hexadecimal digits");
    return out;
}

// sodium_init returns 1 when already initialised, and only a negative result is a failure, so
// every constructor can call it.
void ensure_sodium()
{
    if (sodium_init() < 0)
        throw std::runtime_error("libsodium could not be initialised");
}

}

std::string base64_encode(std::span<std::uint8_t const> data)
{
    // sodium_base64_encoded_len counts the terminating NUL, so a 42-byte blob gets a 57-byte
    // buffer holding 56 characters plus NUL.
    std::string out(sodium_base64_encoded_len(data.size(), sodium_base64_VARIANT_ORIGINAL), '\0');
    sodium_bin2base64(out.data(), out.size(), data.data(), data.size(), sodium_base64_VARIANT_ORIGINAL);
    out.resize(out.size() - 1); // the terminating NUL
    return out;
}

MinisignSigner MinisignSigner::from_key_file(std::filesystem::path const& path)
{
    std::ifstream in(path);
    if (!in)
        throw std::runtime_error(path.string() + ": cannot open the signing key file");
    // Parsing with exceptions off yields a discarded value on malformed JSON, which fails
    // is_object, so syntax errors get the same message as a wrong shape.
    auto json = nlohmann::json::parse(in, nullptr, false);
    if (!json.is_object() || !json["keyIdHex"].is_string() || !json["ed25519SeedHex"].is_string())
        throw std::runtime_error(path.string() + ": expected an object with \"keyIdHex\" and \"ed25519SeedHex\" texts");
    MinisignSigner signer(hex_bytes<8>(json["keyIdHex"].get<std::string>(), "keyIdHex", path),
        hex_bytes<32>(json["ed25519SeedHex"].get<std::string>(), "ed25519SeedHex", path));
    // publicKeyHex is optional. When it is present, it must equal the key derived from the seed,
    // which catches a seed and a public key taken from different pairs.
    if (json["publicKeyHex"].is_string()) {
        auto expected = hex_bytes<32>(json["publicKeyHex"].get<std::string>(), "publicKeyHex", path);
        if (expected != signer.m_public_key)
            throw std::runtime_error(path.string() + ": \"publicKeyHex\" does not belong to the seed");
    }
    return signer;
}

// The 64-byte secret key from crypto_sign_seed_keypair is enough to sign, so the seed argument
// itself is not kept.
MinisignSigner::MinisignSigner(std::array<std::uint8_t, 8> key_id, std::array<std::uint8_t, 32> seed)
    : m_key_id(key_id)
{
    ensure_sodium();
    crypto_sign_seed_keypair(m_public_key.data(), m_secret_key.data(), seed.data());
}

// Walking the id in reverse prints the last byte first, so stored bytes 01 02 … 08 read as
// "0807060504030201".
std::string MinisignSigner::key_id_text() const
{
    // minisign stores the id little-endian and prints it as a number.
    static constexpr char digits[] = "0123456789ABCDEF";
    std::string text;
    for (auto it = m_key_id.rbegin(); it != m_key_id.rend(); ++it) {
        text += digits[*it >> 4];
        text += digits[*it & 15];
    }
    return text;
}

std::string MinisignSigner::public_key_file() const
{
    // The blob holds the two algorithm bytes "Ed", then the 8-byte key id at offset 2, then the
    // 32-byte public key at offset 10, making 42 bytes.
    std::array<std::uint8_t, 42> blob {};
    blob[0] = 'E';
    blob[1] = 'd';
    std::copy(m_key_id.begin(), m_key_id.end(), blob.begin() + 2);
    std::copy(m_public_key.begin(), m_public_key.end(), blob.begin() + 10);
    return "untrusted comment: minisign public key " + key_id_text() + "\n" + base64_encode(blob) + "\n";
}

std::string MinisignSigner::sign(std::span<std::uint8_t const> data, std::string_view trusted_comment, SignatureAlgorithm algorithm) const
{
    // The blob holds the algorithm bytes, then the key id at offset 2, then the 64-byte Ed25519
    // signature at offset 10, making 74 bytes.
    std::array<std::uint8_t, 74> blob {};
    blob[0] = 'E';
    // A verifier reads this byte to decide whether to hash the file first ('D') or check the
    // signature against the raw bytes ('d').
    blob[1] = algorithm == SignatureAlgorithm::Prehashed ? 'D' : 'd';
    std::copy(m_key_id.begin(), m_key_id.end(), blob.begin() + 2);
    std::uint8_t* signature = blob.data() + 10;
    if (algorithm == SignatureAlgorithm::Prehashed) {
        // crypto_generichash is BLAKE2b, and with crypto_generichash_BYTES_MAX it yields the
        // 64-byte digest that the prehashed form signs.
        std::array<std::uint8_t, crypto_generichash_BYTES_MAX> hash {};
        crypto_generichash(hash.data(), hash.size(), data.data(), data.size(), nullptr, 0);
        crypto_sign_detached(signature, nullptr, hash.data(), hash.size(), m_secret_key.data());
    } else {
        crypto_sign_detached(signature, nullptr, data.data(), data.size(), m_secret_key.data());
    }
    // The global signature covers the file signature and the trusted comment together.
    std::string global_message(reinterpret_cast<char const*>(signature), 64);
    // The trusted comment is appended without its "trusted comment: " prefix or newline, matching
    // what the fourth line's signature is checked against.
    global_message += trusted_comment;
    std::array<std::uint8_t, 64> global {};
    crypto_sign_detached(global.data(), nullptr, reinterpret_cast<std::uint8_t const*>(global_message.data()),
        global_message.size(), m_secret_key.data());
    // The trusted comment is written verbatim, so it must not contain a newline if the output is
    // to keep its four lines.
    return "untrusted comment: signature from minisign secret key\n" + base64_encode(blob) + "\ntrusted comment: "
        + std::string(trusted_comment) + "\n" + base64_encode(global) + "\n";
}

}
