#pragma once

// Signs update packages in minisign's format with the stand-in's demo key, so the program's
// updater can be tested against real signatures (and a deliberately wrong one).

#include <array>
#include <cstdint>
#include <filesystem>
#include <span>
#include <string>
#include <string_view>

namespace zelvo::catalog_server {

enum class SignatureAlgorithm {
    Prehashed, // "ED": Ed25519 over the BLAKE2b-512 hash of the file (minisign's default)
    Legacy,    // "Ed": Ed25519 over the file itself
};

class MinisignSigner {
public:
    // Reads {"keyIdHex", "ed25519SeedHex", "publicKeyHex"}; throws std::runtime_error naming
    // the file and what is wrong with it.
    static MinisignSigner from_key_file(std::filesystem::path const& path);
    MinisignSigner(std::array<std::uint8_t, 8> key_id, std::array<std::uint8_t, 32> seed);

    // The whole signature file: untrusted comment, signature line, trusted comment, global
    // signature, each line ending in "\n".
    std::string sign(std::span<std::uint8_t const> data, std::string_view trusted_comment,
        SignatureAlgorithm algorithm = SignatureAlgorithm::Prehashed) const;

    // The public key file ("untrusted comment: minisign public key <ID>\n<base64>\n").
    std::string public_key_file() const;
    std::string key_id_text() const; // upper-case hex as minisign prints it

    std::array<std::uint8_t, 32> const& public_key() const { return m_public_key; }

private:
    std::array<std::uint8_t, 8> m_key_id;
    std::array<std::uint8_t, 32> m_public_key {};
    std::array<std::uint8_t, 64> m_secret_key {};
};

std::string base64_encode(std::span<std::uint8_t const> data);

}
