#pragma once

// AppCacheStore: the host's durable key-value store of texts, one SQLite table in "zelvo.db"
// of the data folder, every value sealed with AES-256-GCM under a key that lives only in the
// platform credential store. One connection behind one lock; a holder that fails by exception
// poisons the lock and every later operation is refused.

#include "common/result.h"
#include "platform/credential_store.h"
#include "records/install_profile.h"
#include "store/sqlite.h"

#include <atomic>
#include <filesystem>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>

namespace zelvo::store {

inline constexpr char const* kCatalogListKey = "catalog_list";
inline constexpr char const* kPoisonedLockMessage = "poisoned lock: another task failed inside";

// Texts of at least this many bytes are stored compressed ("v2:") when that makes them
// smaller: below it, a value crosses to the page in a few scheme chunks anyway.
inline constexpr std::size_t kCompressFrom = 64 * 1024;

// A stored text as it goes to the page: the text itself, or the gzip member it is kept as,
// which the page inflates natively (far fewer bytes cross the scheme that way).
struct PageText {
    enum class Encoding {
        Plain,
        Gzip,
    };
    Encoding encoding;
    std::string bytes;
};

// An exclusive lock that remembers a holder that left by exception.
class PoisoningMutex {
public:
    class Guard {
    public:
        Guard(Guard&&) = default;
        ~Guard();

    private:
        friend class PoisoningMutex;
        Guard(PoisoningMutex& owner, std::unique_lock<std::mutex> lock);
        PoisoningMutex* m_owner;
        std::unique_lock<std::mutex> m_lock;
        int m_exceptions_at_entry;
    };

    Result<Guard> lock();
    bool poisoned() const { return m_poisoned.load(); }

private:
    std::mutex m_mutex;
    std::atomic<bool> m_poisoned { false };
};

class AppCacheStore {
public:
    // Opens (creating) the database file, creates the table and seals every plain value left
    // by earlier releases. The first failure fails the opening; rows sealed before it stay so.
    static Result<std::shared_ptr<AppCacheStore>> open(std::filesystem::path const& database_file,
        std::shared_ptr<platform::CredentialStore> credentials);

    // The value under `key`, or nullopt when absent.
    Result<std::optional<std::string>> get(std::string_view key);
    // The same value for the page: a compressed one stays compressed.
    Result<std::optional<PageText>> get_for_page(std::string_view key);
    // Seals first, so a failed seal leaves the table as it was.
    Result<void> save(std::string_view key, std::string_view payload);
    // The same for a text the page sent as one gzip member: inflated once to check it is whole
    // UTF-8 text, then sealed as it came, without compressing it again. `checked_size` is the
    // text's length when that check was already made as the bytes arrived.
    Result<void> save_gzip(std::string_view key, std::string_view gzip, std::optional<std::size_t> checked_size = std::nullopt);
    Result<void> remove(std::string_view key);

    Result<std::optional<std::string>> get_catalog_list() { return get(kCatalogListKey); }
    Result<void> save_catalog_list(std::string_view payload) { return save(kCatalogListKey, payload); }
    Result<bool> has_catalog_list();

    // The profile an earlier release left under the most recently written "company_<slug>" key.
    Result<std::optional<records::InstallProfile>> recover_install_profile();

    // Stored form ↔ text; each reads the key from the credential store. Texts from
    // kCompressFrom bytes up are sealed compressed ("v2:") when that makes them smaller.
    Result<std::string> encrypt_value(std::string_view text);
    Result<std::string> decrypt_value(std::string_view stored);
    Result<PageText> decrypt_for_page(std::string_view stored);

    std::filesystem::path const& database_file() const { return m_database_file; }

private:
    AppCacheStore(Database db, std::filesystem::path database_file, std::shared_ptr<platform::CredentialStore> credentials);

    Result<void> seal_legacy_values();
    // Callers hold the lock.
    Result<std::optional<PageText>> read_locked(std::string_view key);
    Result<std::optional<std::string>> read_text_locked(std::string_view key);
    Result<void> upsert_locked(std::string_view key, std::string_view sealed);

    Database m_db;
    std::filesystem::path m_database_file;
    std::shared_ptr<platform::CredentialStore> m_credentials;
    PoisoningMutex m_mutex;
};

// Opens "zelvo.db" in `data_dir` (the start-up hook's step).
Result<std::shared_ptr<AppCacheStore>> open_store(std::filesystem::path const& data_dir,
    std::shared_ptr<platform::CredentialStore> credentials);

} // namespace zelvo::store
