#pragma once

// The operating system's store of secrets (Windows Credential Manager; on Linux the Secret
// Service). Holds one generic credential per (target, user); the secret is a short text.
// Every failure carries the store's own text.

#include "common/result.h"

#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace zelvo::platform {

class CredentialStore {
public:
    virtual ~CredentialStore() = default;

    // The secret, or nullopt only when no such credential exists. A credential that exists but
    // cannot be read (a locked keyring) is an error, never "absent".
    virtual Result<std::optional<std::string>> read(std::string_view target, std::string_view user) = 0;

    // Creates the credential or replaces its secret.
    virtual Result<void> write(std::string_view target, std::string_view user, std::string_view secret) = 0;

    // Deletes the credential; absent is not an error.
    virtual Result<void> remove(std::string_view target, std::string_view user) = 0;
};

// The store of this operating system (Linux: Secret Service through libsecret).
std::shared_ptr<CredentialStore> make_system_credential_store();

} // namespace zelvo::platform
