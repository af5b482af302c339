/*
 * base64_decode feeds two parsers. read_public_key turns the two-line public key file into a key
 * id and an Ed25519 key. minisign_verifies takes that key and a four-line signature file and
 * checks both the data signature and the global signature. Malformed input produces nullopt or
 * false rather than an exception.
 */
#pragma once

// Shared by the stand-in's tests: an independent minisign verifier, so the signer is checked
// against the format rather than against itself.

#include <sodium.h>

#include <array>
#include <cstdint>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

namespace catalog_server_tests {

inline std::optional<std::vector<std::uint8_t>> base64_decode(std::string const& text)
{
    // The input length is always at least the decoded length, so the buffer cannot be too small;
    // newline, CR and space are skipped and the buffer is shrunk to what libsodium wrote.
    std::vector<std::uint8_t> out(text.size());
    std::size_t length = 0;
    if (sodium_base642bin(out.data(), out.size(), text.data(), text.size(), "\n\r ", &length, nullptr, sodium_base64_VARIANT_ORIGINAL) != 0)
        return std::nullopt;
    out.resize(length);
    return out;
}

struct PublicKey {
    std::array<std::uint8_t, 8> key_id;
    std::array<std::uint8_t, 32> key;
};

// From the two-line public key file.
inline std::optional<PublicKey> read_public_key(std::string const& file)
{
    std::istringstream lines(file);
    std::string comment, encoded;
    std::getline(lines, comment);
    std::getline(lines, encoded);
    // The first line is ignored; the decoded blob must be exactly 42 bytes: the "Ed" tag (2), the
    // key id (8) and the Ed25519 public key (32).
    auto blob = base64_decode(encoded);
    if (!blob || blob->size() != 42 || (*blob)[0] != 'E' || (*blob)[1] != 'd')
        return std::nullopt;
    PublicKey key;
    std::copy(blob->begin() + 2, blob->begin() + 10, key.key_id.begin());
    std::copy(blob->begin() + 10, blob->end(), key.key.begin());
    return key;
}

// True when `signature_file` (minisign's four lines) verifies `data` and its trusted comment.
inline bool minisign_verifies(PublicKey const& key, std::string const& signature_file, std::vector<std::uint8_t> const& data)
{
    // sodium_init returns 1 when already initialised, so only a negative value means failure.
    if (sodium_init() < 0)
        return false;
    std::istringstream lines(signature_file);
    std::string untrusted, encoded, trusted, encoded_global;
    std::getline(lines, untrusted);
    std::getline(lines, encoded);
    std::getline(lines, trusted);
    std::getline(lines, encoded_global);
    auto blob = base64_decode(encoded);
    auto global = base64_decode(encoded_global);
    std::string const prefix = "trusted comment: ";
    // The blob must be 74 bytes (2-byte tag, 8-byte key id, 64-byte signature) and the global
    // signature 64 bytes; rfind at position 0 is a prefix test on the trusted line.
    if (!blob || blob->size() != 74 || !global || global->size() != 64 || trusted.rfind(prefix, 0) != 0)
        return false;
    if ((*blob)[0] != 'E' || !std::equal(key.key_id.begin(), key.key_id.end(), blob->begin() + 2))
        return false;
    std::uint8_t const* signature = blob->data() + 10;
    int verified = -1;
    // 'D' means the signature covers the 64-byte BLAKE2b hash of the data and 'd' means it covers
    // the raw data; any other byte leaves verified at -1, so verification fails.
    if ((*blob)[1] == 'D') {
        std::array<std::uint8_t, crypto_generichash_BYTES_MAX> hash {};
        crypto_generichash(hash.data(), hash.size(), data.data(), data.size(), nullptr, 0);
        verified = crypto_sign_verify_detached(signature, hash.data(), hash.size(), key.key.data());
    } else if ((*blob)[1] == 'd') {
        verified = crypto_sign_verify_detached(signature, data.data(), data.size(), key.key.data());
    }
    if (verified != 0)
        return false;
    // The global signature covers the 64 raw signature bytes followed by the trusted comment
    // without its prefix, so changing either one makes it fail.
    std::string message(reinterpret_cast<char const*>(signature), 64);
    message += trusted.substr(prefix.size());
    return crypto_sign_verify_detached(global->data(), reinterpret_cast<std::uint8_t const*>(message.data()), message.size(),
               key.key.data())
        == 0;
}

}
