/*
 * Keeps page texts in one SQLite table, each value encrypted with a key obtained from the
 * credential store on every seal or open, and compressed first when large. Every public operation
 * takes the poisoning mutex and then works through the *_locked helpers, which assume the lock is
 * held. Reads go through read_locked and decrypt_for_page, then text_of when plain text is wanted.
 * Opening creates the table, turns on secure deletion and rewrites unsealed rows before the store
 * is handed out; recover_install_profile rebuilds a profile from the newest company row.
 */
#include "store/app_cache_store.h"

#include "common/utf8.h"
#include "records/install_records.h"
#include "store/compression.h"
#include "store/encryption_key.h"
#include "store/value_cipher.h"

#include <exception>
#include <utility>
#include <vector>

namespace zelvo::store {

namespace {

constexpr std::string_view kCreateTable = "CREATE TABLE IF NOT EXISTS app_cache ("
                                          "key TEXT PRIMARY KEY NOT NULL, "
                                          "value TEXT NOT NULL, "
                                          "updated_at TEXT NOT NULL DEFAULT (datetime('now')))";
constexpr std::string_view kRead = "SELECT value FROM app_cache WHERE key = ?1";
constexpr std::string_view kDelete = "DELETE FROM app_cache WHERE key = ?1";
constexpr std::string_view kLegacyScan = "SELECT key, value FROM app_cache";
constexpr std::string_view kLegacyRewrite = "UPDATE app_cache SET value = ?1, updated_at = datetime('now') WHERE key = ?2";
// Newest first by updated_at, which each upsert and legacy rewrite refreshes.
constexpr std::string_view kRecovery = "SELECT key FROM app_cache WHERE key LIKE 'company_%' ORDER BY updated_at DESC LIMIT 1";
constexpr std::string_view kUpsert = "INSERT INTO app_cache (key, value, updated_at)\n"
                                     "VALUES (?1, ?2, datetime('now'))\n"
                                     "ON CONFLICT(key) DO UPDATE SET\n"
                                     "value = excluded.value,\n"
                                     "updated_at = excluded.updated_at";

constexpr std::string_view kCompanyKeyPrefix = "company_";

// Display name order: company.nome trimmed when not blank, else company.slug as stored, else the
// key's slug. {"company":{"nome":"  Acme "}} gives "Acme"; {"company":{"nome":" ","slug":"acme"}}
// gives "acme"; text that is not a JSON object gives the key's slug.
std::string display_name_from_company_value(std::optional<std::string> const& value, std::string const& slug)
{
    if (!value)
        return slug;
    Json json = Json::parse(*value, nullptr, /*allow_exceptions=*/false);
    if (json.is_discarded() || !json.is_object())
        return slug;
    auto company = json.find("company");
    if (company == json.end() || !company->is_object())
        return slug;
    auto name = company->find("nome");
    if (name != company->end() && name->is_string()) {
        auto trimmed = trim_white_space(name->get_ref<std::string const&>());
        if (!trimmed.empty())
            return std::string(trimmed);
    }
    auto company_slug = company->find("slug");
    // Returned untrimmed, so this member may be empty.
    if (company_slug != company->end() && company_slug->is_string())
        return company_slug->get<std::string>();
    return slug;
}

// The text itself, inflating a compressed one.
Result<std::string> text_of(PageText value)
{
    // Plain text passes through; a gzip member is inflated and checked again as UTF-8 before it
    // counts as text.
    if (value.encoding == PageText::Encoding::Plain)
        return std::move(value.bytes);
    auto text = TRY(gzip_decompress(value.bytes));
    if (auto error = utf8_error(text))
        return make_error(*error);
    return text;
}

} // namespace

// --- PoisoningMutex -----------------------------------------------------------------------

PoisoningMutex::Guard::Guard(PoisoningMutex& owner, std::unique_lock<std::mutex> lock)
    : m_owner(&owner)
    , m_lock(std::move(lock))
    , m_exceptions_at_entry(std::uncaught_exceptions())
{
}

// Comparing with the count at entry means unwinding that began before the lock was taken does not
// poison it, and a moved-from guard, which owns no lock, never does.
PoisoningMutex::Guard::~Guard()
{
    // Leaving by exception means the holder may have stopped half-way: refuse later users
    // rather than let them see a connection in an unknown state.
    if (m_lock.owns_lock() && std::uncaught_exceptions() > m_exceptions_at_entry)
        m_owner->m_poisoned.store(true);
}

// The poison flag is read only once the mutex is held, so a flag set by an earlier holder as it
// released is seen; the returned guard keeps the lock until it is destroyed.
Result<PoisoningMutex::Guard> PoisoningMutex::lock()
{
    std::unique_lock<std::mutex> lock(m_mutex);
    if (m_poisoned.load())
        return make_error(kPoisonedLockMessage);
    return Guard(*this, std::move(lock));
}

// --- AppCacheStore ------------------------------------------------------------------------

AppCacheStore::AppCacheStore(Database db, std::filesystem::path database_file, std::shared_ptr<platform::CredentialStore> credentials)
    : m_db(std::move(db))
    , m_database_file(std::move(database_file))
    , m_credentials(std::move(credentials))
{
}

Result<std::shared_ptr<AppCacheStore>> AppCacheStore::open(std::filesystem::path const& database_file,
    std::shared_ptr<platform::CredentialStore> credentials)
{
    auto db = TRY(Database::open(database_file));
    TRY_VOID(db.execute(kCreateTable));
    // Replaced values (legacy plain texts above all) must not linger in free pages, whatever
    // the SQLite build's default.
    TRY_VOID(db.execute("PRAGMA secure_delete = ON"));
    // The constructor is private, so make_shared cannot reach it and the pointer is built from
    // new.
    std::shared_ptr<AppCacheStore> store(new AppCacheStore(std::move(db), database_file, std::move(credentials)));
    // Runs before the store is returned, so every caller of open gets a store whose rows were all
    // sealed at opening.
    TRY_VOID(store->seal_legacy_values());
    return store;
}

Result<void> AppCacheStore::seal_legacy_values()
{
    auto guard = TRY(m_mutex.lock());

    // Collect first, rewrite after: changing rows under a running scan of the same table may
    // visit a row twice or skip one.
    std::vector<std::pair<std::string, std::string>> legacy;
    {
        auto scan = TRY(m_db.prepare(kLegacyScan));
        for (;;) {
            auto step = TRY(scan.step());
            if (step == StepResult::Done)
                break;
            auto value = scan.column_view(1);
            // Only rows not already sealed are collected, so reopening a migrated file rewrites
            // nothing.
            if (!is_sealed(value))
                legacy.emplace_back(scan.column_text(0), std::string(value));
        }
    }
    for (auto const& [key, value] : legacy) {
        auto sealed = TRY(encrypt_value(value));
        // A fresh statement per row, bound with the sealed value first and the key second,
        // matching ?1 and ?2 of the rewrite.
        auto rewrite = TRY(m_db.prepare(kLegacyRewrite));
        TRY_VOID(rewrite.bind_text(1, sealed));
        TRY_VOID(rewrite.bind_text(2, key));
        TRY(rewrite.step());
    }
    return {};
}

Result<std::string> AppCacheStore::encrypt_value(std::string_view text)
{
    auto key = TRY(obtain_key(*m_credentials));
    // A 100 KiB text compressing to 30 KiB is sealed with kVersion2Prefix as compressed bytes; one
    // that compresses to 110 KiB, or any text under kCompressFrom, is sealed plain.
    if (text.size() >= kCompressFrom) {
        auto compressed = TRY(gzip_compress(text));
        if (compressed.size() < text.size())
            return seal_value(key, compressed, kVersion2Prefix);
    }
    return seal_value(key, text);
}

Result<PageText> AppCacheStore::decrypt_for_page(std::string_view stored)
{
    if (!is_sealed(stored)) {
        // A plain value from an earlier release is its own text, but it must still be text.
        if (auto error = utf8_error(stored))
            return make_error(*error);
        return PageText { PageText::Encoding::Plain, std::string(stored) };
    }
    auto parts = TRY(unpack_value(stored));
    auto key = TRY(obtain_key(*m_credentials));
    // Version-1 values open as text; every other sealed form is treated as gzip bytes for the page
    // to inflate.
    if (is_version1(stored))
        return PageText { PageText::Encoding::Plain, TRY(open_value(key, std::move(parts))) };
    // Sealed compressed: the cipher vouches for the bytes, which were valid UTF-8 text when
    // they were compressed; the page inflates them itself.
    return PageText { PageText::Encoding::Gzip, TRY(open_bytes(key, std::move(parts))) };
}

// Goes through the page form and inflates it, so a compressed value costs a decompression here.
Result<std::string> AppCacheStore::decrypt_value(std::string_view stored)
{
    return text_of(TRY(decrypt_for_page(stored)));
}

Result<std::optional<PageText>> AppCacheStore::read_locked(std::string_view key)
{
    auto read = TRY(m_db.prepare(kRead));
    TRY_VOID(read.bind_text(1, key));
    auto step = TRY(read.step());
    if (step == StepResult::Done)
        return std::optional<PageText> {};
    return std::optional<PageText> { TRY(decrypt_for_page(read.column_view(0))) };
}

Result<std::optional<std::string>> AppCacheStore::read_text_locked(std::string_view key)
{
    auto value = TRY(read_locked(key));
    if (!value)
        return std::optional<std::string> {};
    return std::optional<std::string> { TRY(text_of(std::move(*value))) };
}

Result<std::optional<std::string>> AppCacheStore::get(std::string_view key)
{
    auto guard = TRY(m_mutex.lock());
    return read_text_locked(key);
}

Result<std::optional<PageText>> AppCacheStore::get_for_page(std::string_view key)
{
    auto guard = TRY(m_mutex.lock());
    return read_locked(key);
}

Result<void> AppCacheStore::save(std::string_view key, std::string_view payload)
{
    auto guard = TRY(m_mutex.lock());
    // Sealing runs while the lock is held, before the upsert.
    return upsert_locked(key, TRY(encrypt_value(payload)));
}

// Example: checked_size 200000 with a 50000-byte member skips inflation; without checked_size, or
// when the member is not smaller than the checked text, the member is inflated and checked here.
Result<void> AppCacheStore::save_gzip(std::string_view key, std::string_view gzip, std::optional<std::size_t> checked_size)
{
    // A large text already checked as it arrived is not inflated again.
    bool kept_as_sent = checked_size && *checked_size >= kCompressFrom && gzip.size() < *checked_size;
    if (!kept_as_sent) {
        auto text = TRY(gzip_decompress(gzip));
        if (auto error = utf8_error(text))
            return make_error(*error);
        // Small texts keep the plain sealed form, as save() would give them.
        if (text.size() < kCompressFrom || gzip.size() >= text.size())
            return save(key, text);
    } // the checked text is not kept while sealing
    // The lock is taken only after the branch: save() takes it itself, and the std::mutex inside
    // is not recursive, so holding it there would block.
    auto guard = TRY(m_mutex.lock());
    auto key_bytes = TRY(obtain_key(*m_credentials));
    // The member is sealed as sent, with the compressed prefix, never recompressed.
    return upsert_locked(key, TRY(seal_value(key_bytes, gzip, kVersion2Prefix)));
}

Result<void> AppCacheStore::upsert_locked(std::string_view key, std::string_view sealed)
{
    auto upsert = TRY(m_db.prepare(kUpsert));
    TRY_VOID(upsert.bind_text(1, key));
    TRY_VOID(upsert.bind_text(2, sealed));
    TRY(upsert.step());
    return {};
}

Result<void> AppCacheStore::remove(std::string_view key)
{
    auto guard = TRY(m_mutex.lock());
    auto statement = TRY(m_db.prepare(kDelete));
    TRY_VOID(statement.bind_text(1, key));
    // Deleting an absent key changes no row and still succeeds.
    TRY(statement.step());
    return {};
}

Result<bool> AppCacheStore::has_catalog_list()
{
    // Presence is checked by reading and decrypting the whole value, so a value that fails to
    // decrypt fails this too.
    auto value = TRY(get_catalog_list());
    return value.has_value();
}

Result<std::optional<records::InstallProfile>> AppCacheStore::recover_install_profile()
{
    using Maybe = std::optional<records::InstallProfile>;
    auto guard = TRY(m_mutex.lock());
    std::string key;
    {
        auto query = TRY(m_db.prepare(kRecovery));
        auto step = TRY(query.step());
        if (step == StepResult::Done)
            return Maybe {};
        // The key is copied into a std::string so it outlives the query, whose block closes before
        // the value is read.
        key = query.column_text(0);
    }
    // LIKE ignores letter case and reads "_" as any character; only the exact prefix counts.
    if (!key.starts_with(kCompanyKeyPrefix))
        return Maybe {};
    // The slug is the trimmed key suffix, not normalised: "company_ Acme " gives "Acme".
    std::string slug(trim_white_space(std::string_view(key).substr(kCompanyKeyPrefix.size())));
    if (slug.empty())
        return Maybe {};
    // Read under the guard already held; a value that cannot be decrypted fails the recovery
    // rather than falling back to the slug.
    auto value = TRY(read_text_locked(key));
    auto display_name = display_name_from_company_value(value, slug);
    return Maybe { records::InstallProfile { std::move(slug), std::move(display_name) } };
}

Result<std::shared_ptr<AppCacheStore>> open_store(std::filesystem::path const& data_dir,
    std::shared_ptr<platform::CredentialStore> credentials)
{
    return AppCacheStore::open(data_dir / records::kDatabaseFileName, std::move(credentials));
}

} // namespace zelvo::store
