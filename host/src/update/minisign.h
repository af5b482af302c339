#pragma once

// Verification of minisign signatures (Ed25519, legacy or over the BLAKE2b-512 hash of the
// file). Both the public key and the signature travel as base64 of their whole files, the way
// the build setting and the update feed carry them.

#include "common/result.h"

#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

namespace zelvo::update {

struct MinisignPublicKey {
    std::array<std::uint8_t, 8> key_id {};
    std::array<std::uint8_t, 32> key {};
};

enum class SignatureForm {
    Legacy,    // "Ed": over the file's bytes
    Prehashed, // "ED": over the BLAKE2b-512 hash of the file
};

struct MinisignSignature {
    SignatureForm form { SignatureForm::Prehashed };
    std::array<std::uint8_t, 8> key_id {};
    std::array<std::uint8_t, 64> signature {};
    std::string trusted_comment;
    std::array<std::uint8_t, 64> global_signature {};
};

// The key file: "untrusted comment: …" then base64 of "Ed" + key id + key.
Result<MinisignPublicKey> parse_public_key_file(std::string_view file_text);
Result<MinisignPublicKey> parse_public_key_base64(std::string_view base64_text);

// The signature file: untrusted comment, signature line, "trusted comment: …", global signature.
Result<MinisignSignature> parse_signature_file(std::string_view file_text);
Result<MinisignSignature> parse_signature_base64(std::string_view base64_text);

// Checks, in order: the key id, the signature over the data, the global signature over the
// signature and the trusted comment. Any mismatch is an error naming what failed.
Result<void> verify(MinisignPublicKey const& key, MinisignSignature const& signature, std::span<std::uint8_t const> data);

} // namespace zelvo::update
