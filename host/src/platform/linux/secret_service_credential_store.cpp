// Credentials in the Secret Service (gnome-keyring, KWallet) through libsecret. An item is
// found by the two attributes "target" and "user", mirroring a generic credential's target
// and user names; the secret is the same text a Windows credential would hold.
//
// libsecret's lookup answers "nothing" both when no item exists and when the item sits in a
// locked collection (unlock prompt dismissed or impossible). Only the first may read as
// absent: a caller that then creates the credential would replace a key it cannot read.

#include "platform/credential_store.h"

#include <libsecret/secret.h>

#include <memory>
#include <string>

namespace zelvo::platform {

namespace {

SecretSchema const* credential_schema()
{
    static SecretSchema const schema = {
        "com.zelvonet.GenericCredential",
        SECRET_SCHEMA_NONE,
        {
            { "target", SECRET_SCHEMA_ATTRIBUTE_STRING },
            { "user", SECRET_SCHEMA_ATTRIBUTE_STRING },
            { nullptr, SECRET_SCHEMA_ATTRIBUTE_STRING },
        },
    };
    return &schema;
}

struct GErrorDeleter {
    void operator()(GError* error) const { g_error_free(error); }
};
using ErrorPtr = std::unique_ptr<GError, GErrorDeleter>;

struct PasswordDeleter {
    void operator()(gchar* password) const { secret_password_free(password); }
};
using PasswordPtr = std::unique_ptr<gchar, PasswordDeleter>;

struct HashTableDeleter {
    void operator()(GHashTable* table) const { g_hash_table_unref(table); }
};
using HashTablePtr = std::unique_ptr<GHashTable, HashTableDeleter>;

struct ItemListDeleter {
    void operator()(GList* items) const { g_list_free_full(items, g_object_unref); }
};
using ItemListPtr = std::unique_ptr<GList, ItemListDeleter>;

constexpr char const* kLockedMessage = "Chave de criptografia local inacessível: o chaveiro está bloqueado.";

Error secret_service_error(GError* raw, char const* fallback)
{
    ErrorPtr error(raw);
    if (error && error->message && *error->message)
        return make_error(error->message);
    return make_error(fallback);
}

class SecretServiceCredentialStore final : public CredentialStore {
public:
    Result<std::optional<std::string>> read(std::string_view target, std::string_view user) override
    {
        std::string const target_text(target);
        std::string const user_text(user);
        GError* error = nullptr;
        PasswordPtr secret(secret_password_lookup_sync(credential_schema(), nullptr, &error,
            "target", target_text.c_str(), "user", user_text.c_str(), nullptr));
        if (error)
            return secret_service_error(error, "Secret Service lookup failed");
        if (secret)
            return std::optional<std::string> { std::string(secret.get()) };
        if (TRY(item_exists(target_text, user_text)))
            return make_error(kLockedMessage);
        return std::optional<std::string> {};
    }

    // Whether an item with these attributes exists in any collection, locked or not. Searches
    // without unlocking, so it never prompts.
    static Result<bool> item_exists(std::string const& target, std::string const& user)
    {
        HashTablePtr attributes(secret_attributes_build(credential_schema(),
            "target", target.c_str(), "user", user.c_str(), nullptr));
        GError* error = nullptr;
        ItemListPtr items(secret_service_search_sync(nullptr, credential_schema(), attributes.get(),
            SECRET_SEARCH_ALL, nullptr, &error));
        if (error)
            return secret_service_error(error, "Secret Service search failed");
        return items != nullptr;
    }

    Result<void> write(std::string_view target, std::string_view user, std::string_view secret) override
    {
        std::string const target_text(target);
        std::string const user_text(user);
        std::string const secret_text(secret);
        GError* error = nullptr;
        gboolean stored = secret_password_store_sync(credential_schema(), SECRET_COLLECTION_DEFAULT,
            target_text.c_str(), secret_text.c_str(), nullptr, &error,
            "target", target_text.c_str(), "user", user_text.c_str(), nullptr);
        if (error || !stored)
            return secret_service_error(error, "Secret Service refused to store the secret");
        return {};
    }

    Result<void> remove(std::string_view target, std::string_view user) override
    {
        std::string const target_text(target);
        std::string const user_text(user);
        GError* error = nullptr;
        secret_password_clear_sync(credential_schema(), nullptr, &error,
            "target", target_text.c_str(), "user", user_text.c_str(), nullptr);
        if (error)
            return secret_service_error(error, "Secret Service refused to delete the secret");
        return {};
    }
};

} // namespace

std::shared_ptr<CredentialStore> make_system_credential_store()
{
    return std::make_shared<SecretServiceCredentialStore>();
}

} // namespace zelvo::platform
