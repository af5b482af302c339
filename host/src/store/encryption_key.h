#pragma once

// The store's AES-256 key, kept only in the platform credential store as one generic
// credential (user "cache-encryption-key", target "cache-encryption-key.com.zelvonet.desktop",
// secret: the 44-character base64 text of the 32 bytes). Created on first need.

#include "common/result.h"
#include "platform/credential_store.h"
#include "store/value_cipher.h"

namespace zelvo::store {

inline constexpr char const* kKeyUserName = "cache-encryption-key";
inline constexpr char const* kInvalidKeyMessage = "Chave de criptografia local inválida.";

// "cache-encryption-key.com.zelvonet.desktop"
std::string key_target_name();

// Reads the key; when there is none, creates one and stores it. The credential store's and
// the base64 decoder's texts pass through.
Result<EncryptionKey> obtain_key(platform::CredentialStore& credentials);

} // namespace zelvo::store
