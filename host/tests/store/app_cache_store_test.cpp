/*
 * Exercises the encrypted SQLite cache store through its public calls and inspects the file
 * through a raw SQLite connection beside it. The fixture opens the store over a test folder, with
 * an in-memory credential store that holds the key. Saved values land as sealed text with a v1
 * prefix, or with a v2 prefix once they are large enough to be compressed. Plain rows left by
 * earlier releases are sealed at the next open. Further tests cover credential refusals, corrupt
 * rows, the lock poisoned by a throw, and recovery of the install profile from the newest company_
 * key.
 */
#include "store/app_cache_store.h"

#include "platform/memory_credential_store.h"
#include "store/compression.h"
#include "store/encryption_key.h"
#include "store/value_cipher.h"
#include "support/test_folder.h"

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <stdexcept>
#include <thread>

namespace zelvo::store {
namespace {

using zelvo::testing::TestFolder;
using zelvo::testing::write_file;

// Direct access to the file, as another program (or an earlier release) would have it.
class RawDatabase {
public:
    explicit RawDatabase(std::filesystem::path const& path)
    {
        // Throws on failure, so a test stops here instead of reading through an unopened handle.
        if (sqlite3_open(path.c_str(), &m_db) != SQLITE_OK)
            throw std::runtime_error("open failed");
    }
    ~RawDatabase() { sqlite3_close(m_db); }

    void exec(std::string const& sql)
    {
        char* error = nullptr;
        // SQLite's own text is rethrown, so trigger messages and SQL mistakes appear in the test
        // output; the error buffer is freed before the throw.
        if (sqlite3_exec(m_db, sql.c_str(), nullptr, nullptr, &error) != SQLITE_OK) {
            std::string message = error ? error : "?";
            sqlite3_free(error);
            throw std::runtime_error(message);
        }
    }

    // Reads only the first column of the first row. No row, or a NULL column, gives nullopt, which
    // is how the tests tell a missing key from an empty value.
    std::optional<std::string> text(std::string const& sql)
    {
        sqlite3_stmt* statement = nullptr;
        sqlite3_prepare_v2(m_db, sql.c_str(), -1, &statement, nullptr);
        std::optional<std::string> out;
        if (sqlite3_step(statement) == SQLITE_ROW && sqlite3_column_text(statement, 0))
            out = reinterpret_cast<char const*>(sqlite3_column_text(statement, 0));
        sqlite3_finalize(statement);
        return out;
    }

    // The key is placed between single quotes in the SQL, so it must contain no quote; every key
    // used in these tests has none.
    std::optional<std::string> value(std::string const& key) { return text("SELECT value FROM app_cache WHERE key = '" + key + "'"); }
    std::optional<std::string> updated_at(std::string const& key) { return text("SELECT updated_at FROM app_cache WHERE key = '" + key + "'"); }

    // INSERT OR REPLACE lets a hand-written row overwrite what the store saved under the same key.
    void insert(std::string const& key, std::string const& value, std::string const& updated_at)
    {
        sqlite3_stmt* statement = nullptr;
        sqlite3_prepare_v2(m_db, "INSERT OR REPLACE INTO app_cache (key, value, updated_at) VALUES (?1, ?2, ?3)", -1, &statement, nullptr);
        sqlite3_bind_text(statement, 1, key.c_str(), -1, SQLITE_TRANSIENT);
        // The value is bound with its explicit byte length, so bytes such as \xFF reach the row
        // unchanged.
        sqlite3_bind_text(statement, 2, value.c_str(), int(value.size()), SQLITE_TRANSIENT);
        sqlite3_bind_text(statement, 3, updated_at.c_str(), -1, SQLITE_TRANSIENT);
        if (sqlite3_step(statement) != SQLITE_DONE)
            throw std::runtime_error(sqlite3_errmsg(m_db));
        sqlite3_finalize(statement);
    }

private:
    sqlite3* m_db { nullptr };
};

class AppCacheStoreTest : public ::testing::Test {
protected:
    // The credential store outlives each open in a test, so reopening reuses the same key unless
    // forget_key removed it.
    std::shared_ptr<platform::MemoryCredentialStore> m_credentials = std::make_shared<platform::MemoryCredentialStore>();
    TestFolder m_folder;

    std::filesystem::path db_path() const { return m_folder / "zelvo.db"; }

    // On failure this records a test failure and returns nullptr, so callers can stop with
    // ASSERT_TRUE(store).
    std::shared_ptr<AppCacheStore> open()
    {
        auto store = open_store(m_folder.path(), m_credentials);
        if (!store)
            ADD_FAILURE() << store.message();
        return store ? *store : nullptr;
    }

    // A database as an earlier release left it: the table with the given rows.
    void seed(std::initializer_list<std::tuple<std::string, std::string, std::string>> rows)
    {
        RawDatabase raw(db_path());
        // IF NOT EXISTS lets seed run against either an empty file or one where the table already
        // exists.
        raw.exec("CREATE TABLE IF NOT EXISTS app_cache (key TEXT PRIMARY KEY NOT NULL, value TEXT NOT NULL, "
                 "updated_at TEXT NOT NULL DEFAULT (datetime('now')))");
        for (auto const& [key, value, at] : rows)
            raw.insert(key, value, at);
    }

    // Removes the store's key under the target and user names the store uses, so values sealed
    // before can no longer be opened.
    void forget_key() { ASSERT_TRUE(m_credentials->remove(key_target_name(), kKeyUserName)); }
};

TEST_F(AppCacheStoreTest, SavedValuesAreSealedAndReadBack)
{
    auto store = open();
    ASSERT_TRUE(store);
    // The text holds a non-ASCII word, and the check on the raw row proves that word is not stored
    // in the clear.
    std::string const text = "{\"company\":{\"nome\":\"Peças Ltda\"}}";
    ASSERT_TRUE(store->save("products_acme", text));
    auto value = store->get("products_acme");
    ASSERT_TRUE(value && *value) << value.message();
    EXPECT_EQ(**value, text);

    RawDatabase raw(db_path());
    auto stored = raw.value("products_acme");
    ASSERT_TRUE(stored);
    EXPECT_TRUE(stored->starts_with("v1:"));
    EXPECT_EQ(stored->find("Peças"), std::string::npos);

    // A missing key is a success holding an empty optional, not an error.
    auto missing = store->get("other");
    ASSERT_TRUE(missing);
    EXPECT_FALSE(*missing);
}

TEST_F(AppCacheStoreTest, EmptyTextAndOverwriteWithFreshNonce)
{
    auto store = open();
    ASSERT_TRUE(store);
    ASSERT_TRUE(store->save("k", ""));
    RawDatabase raw(db_path());
    auto first = raw.value("k");
    ASSERT_TRUE(first);
    // Even empty text leaves a non-empty row: 43 characters, which is the three-character "v1:"
    // prefix plus 40 more.
    EXPECT_EQ(first->size(), 43u);
    EXPECT_EQ(**store->get("k"), "");

    // Saving the same text again must give different stored bytes but still a single row.
    ASSERT_TRUE(store->save("k", ""));
    auto second = raw.value("k");
    EXPECT_NE(first, second);
    EXPECT_EQ(**store->get("k"), "");
    EXPECT_EQ(raw.text("SELECT count(*) FROM app_cache"), "1");
}

// A catalogue-like text of `size` bytes, with characters outside Latin-1 in it.
std::string large_text(std::size_t size)
{
    // Repeats a record carrying its running position until the target size is reached, then cuts
    // the text to exactly `size` bytes.
    std::string text;
    while (text.size() < size)
        text += "{\"id\":" + std::to_string(text.size()) + ",\"titulo\":\"Pastilha de freio\u2026 dianteira\",\"anos\":\"2010/\u200b2015\"},";
    text.resize(size);
    return text;
}

TEST_F(AppCacheStoreTest, LargeTextsAreSealedCompressedAndReadBackWhole)
{
    auto store = open();
    ASSERT_TRUE(store);
    struct Case {
        std::size_t size;
        std::string_view prefix;
    };
    // Straddles the threshold: one byte below stays v1, while the threshold itself and a text of a
    // few MiB are compressed to v2.
    Case const cases[] = {
        { kCompressFrom - 1, kVersion1Prefix },
        { kCompressFrom, kVersion2Prefix },
        { 3 * 1024 * 1024 + 7, kVersion2Prefix },
    };
    RawDatabase raw(db_path());
    for (auto const& c : cases) {
        auto const text = large_text(c.size);
        ASSERT_TRUE(store->save("products_acme", text));
        auto stored = raw.value("products_acme");
        ASSERT_TRUE(stored);
        EXPECT_TRUE(stored->starts_with(c.prefix)) << c.size;
        EXPECT_EQ(stored->find("Pastilha"), std::string::npos);
        EXPECT_EQ(**store->get("products_acme"), text) << c.size;

        // The page gets the compressed bytes as they are kept; they inflate to the same text.
        auto for_page = store->get_for_page("products_acme");
        ASSERT_TRUE(for_page && *for_page) << for_page.message();
        if (c.prefix == kVersion2Prefix) {
            EXPECT_EQ((*for_page)->encoding, PageText::Encoding::Gzip);
            // The repeated records compress well, so the sealed row must be under a quarter of the
            // text's size.
            EXPECT_LT(stored->size(), text.size() / 4);
            EXPECT_EQ(*gzip_decompress((*for_page)->bytes), text);
        } else {
            EXPECT_EQ((*for_page)->encoding, PageText::Encoding::Plain);
            EXPECT_EQ((*for_page)->bytes, text);
        }
    }
}

TEST_F(AppCacheStoreTest, TextsSentCompressedAreCheckedAndKeptAsSent)
{
    auto store = open();
    ASSERT_TRUE(store);
    RawDatabase raw(db_path());
    // Compressed at another level than the store's own: kept as sent, not compressed again.
    auto const text = large_text(kCompressFrom * 4);
    // Level 9 is used; getting these exact bytes back for the page proves the store kept them
    // rather than compressing again.
    auto const gzip = *gzip_compress(text, 9);
    ASSERT_TRUE(store->save_gzip("products_acme", gzip));
    auto stored = raw.value("products_acme");
    ASSERT_TRUE(stored && stored->starts_with(kVersion2Prefix));
    EXPECT_EQ(**store->get("products_acme"), text);
    auto for_page = store->get_for_page("products_acme");
    ASSERT_TRUE(for_page && *for_page);
    EXPECT_EQ((*for_page)->bytes, gzip);

    // A small text is kept in the plain sealed form, as save() keeps it, also when it was
    // already checked on the way.
    ASSERT_TRUE(store->save_gzip("status", *gzip_compress("{\"ok\":true}")));
    EXPECT_TRUE(raw.value("status")->starts_with(kVersion1Prefix));
    EXPECT_EQ(**store->get("status"), "{\"ok\":true}");
    // The third argument gets 12 here, the length of {"ok":false}, just as it gets other.size()
    // below.
    ASSERT_TRUE(store->save_gzip("status", *gzip_compress("{\"ok\":false}"), 12));
    EXPECT_TRUE(raw.value("status")->starts_with(kVersion1Prefix));
    EXPECT_EQ(**store->get("status"), "{\"ok\":false}");

    // A large text checked as it arrived is sealed as it came, and reads back whole.
    auto const other = large_text(kCompressFrom * 5);
    auto const other_gzip = *gzip_compress(other, 6);
    ASSERT_TRUE(store->save_gzip("products_other", other_gzip, other.size()));
    ASSERT_TRUE(raw.value("products_other")->starts_with(kVersion2Prefix));
    EXPECT_EQ(**store->get("products_other"), other);
    EXPECT_EQ((*store->get_for_page("products_other"))->bytes, other_gzip);

    // What is not one whole gzip member of UTF-8 text is refused; the stored value stays.
    auto truncated = gzip.substr(0, gzip.size() - 9);
    auto trailing = gzip + "x";
    // The run of 'a' makes the text large enough for the compressed path, and the two bytes that
    // follow are not valid UTF-8.
    auto not_text = *gzip_compress(std::string(kCompressFrom, 'a') + "\xFF\xFE");
    struct Case {
        char const* name;
        std::string bytes;
    };
    Case const refused[] = {
        { "not gzip", text.substr(0, 4096) },
        { "truncated", truncated },
        { "bytes after the member", trailing },
        { "not UTF-8", not_text },
    };
    // After each refusal the row must still equal the value saved from `gzip` above.
    for (auto const& c : refused) {
        auto saved = store->save_gzip("products_acme", c.bytes);
        EXPECT_FALSE(saved) << c.name;
        EXPECT_EQ(raw.value("products_acme"), stored) << c.name;
    }
}

TEST_F(AppCacheStoreTest, LargeValuesOfEarlierFormsStayReadable)
{
    auto const text = large_text(kCompressFrom * 3);
    // The test obtains the key from the same credential store the store will read from, so the
    // store can open this value sealed outside it.
    auto const key = obtain_key(*m_credentials);
    ASSERT_TRUE(key) << key.message();
    auto const sealed_plain = seal_value(*key, text);
    ASSERT_TRUE(sealed_plain);
    seed({ { "sealed", *sealed_plain, "2020-01-01 00:00:00" }, { "legacy", text, "2020-01-01 00:00:00" } });

    auto store = open();
    ASSERT_TRUE(store);
    RawDatabase raw(db_path());
    // A row already sealed without compression stays in that form; it is not upgraded at open.
    EXPECT_EQ(raw.value("sealed"), *sealed_plain); // never rewritten
    EXPECT_TRUE(raw.value("legacy")->starts_with(kVersion2Prefix)); // sealed at open, compressed
    for (auto const* name : { "sealed", "legacy" }) {
        EXPECT_EQ(**store->get(name), text) << name;
        auto for_page = store->get_for_page(name);
        ASSERT_TRUE(for_page && *for_page) << name;
        // Whichever encoding the page gets, inflating it when needed must give back the original
        // text.
        auto const inflated = (*for_page)->encoding == PageText::Encoding::Gzip ? *gzip_decompress((*for_page)->bytes) : (*for_page)->bytes;
        EXPECT_EQ(inflated, text) << name;
    }
}

TEST_F(AppCacheStoreTest, AlteredCompressedValueFailsVerificationAndStays)
{
    auto store = open();
    ASSERT_TRUE(store);
    ASSERT_TRUE(store->save("products_acme", large_text(kCompressFrom * 2)));
    RawDatabase raw(db_path());
    auto stored = *raw.value("products_acme");
    ASSERT_TRUE(stored.starts_with(kVersion2Prefix));
    // One base64 digit changed in the middle: a different byte of the sealed gzip member.
    auto& digit = stored[stored.size() / 2];
    digit = digit == 'A' ? 'B' : 'A';
    raw.insert("products_acme", stored, "2020-01-01 00:00:00");

    auto text = store->get("products_acme");
    ASSERT_FALSE(text);
    EXPECT_EQ(text.message(), kCipherErrorMessage);
    auto for_page = store->get_for_page("products_acme");
    ASSERT_FALSE(for_page);
    EXPECT_EQ(for_page.message(), kCipherErrorMessage);
    // Neither failed read rewrites or removes the altered row.
    EXPECT_EQ(raw.value("products_acme"), stored);
}

TEST_F(AppCacheStoreTest, DeleteIsQuietForAbsentKeys)
{
    auto store = open();
    ASSERT_TRUE(store);
    ASSERT_TRUE(store->save("a", "1"));
    ASSERT_TRUE(store->save("b", "2"));
    ASSERT_TRUE(store->remove("a"));
    // Removing a key that was never stored still succeeds.
    ASSERT_TRUE(store->remove("never-there"));
    EXPECT_FALSE(*store->get("a"));
    EXPECT_EQ(**store->get("b"), "2");
}

TEST_F(AppCacheStoreTest, CatalogListSlot)
{
    auto store = open();
    ASSERT_TRUE(store);
    // Before any save the slot reports absent, and reading it gives an empty optional rather than
    // an error.
    EXPECT_EQ(*store->has_catalog_list(), false);
    EXPECT_FALSE(*store->get_catalog_list());
    ASSERT_TRUE(store->save_catalog_list("[1,2]"));
    EXPECT_EQ(*store->has_catalog_list(), true);
    // The list lives under the ordinary key "catalog_list", so get reads it too.
    EXPECT_EQ(**store->get("catalog_list"), "[1,2]");
    EXPECT_EQ(**store->get_catalog_list(), "[1,2]");
}

TEST_F(AppCacheStoreTest, EveryOperationReadsTheKeyFromTheCredentialStore)
{
    auto store = open();
    ASSERT_TRUE(store);
    auto before = m_credentials->read_count();
    ASSERT_TRUE(store->save("k", "v"));
    ASSERT_TRUE(store->get("k"));
    ASSERT_TRUE(store->get("k"));
    // One read per call shows the key is fetched each time and is not held by the store.
    EXPECT_EQ(m_credentials->read_count() - before, 3u);
}

TEST_F(AppCacheStoreTest, LegacyPlainRowsAreSealedAtNextOpen)
{
    // "V1:abc" differs from the sealed prefix only in case; the test still expects it to be
    // sealed, so the check for the prefix is case-sensitive.
    std::vector<std::pair<std::string, std::string>> const rows = {
        { "plain", "{\"x\":1}" }, { "short", "v1" }, { "empty", "" }, { "prefix-ish", "V1:abc" },
    };
    {
        auto store = open();
        ASSERT_TRUE(store);
        RawDatabase raw(db_path());
        for (auto const& [key, value] : rows)
            raw.insert(key, value, "2020-01-01 00:00:00");
        // While the store is open, a row inserted by hand is returned as it is.
        for (auto const& [key, value] : rows)
            EXPECT_EQ(**store->get(key), value) << key;
    }
    RawDatabase raw(db_path());
    // The bound comes from SQLite's own clock in the same text form as updated_at, and that form
    // sorts lexically, so the string comparison below orders times.
    auto a_minute_ago = raw.text("SELECT datetime('now', '-60 seconds')");
    auto store = open();
    ASSERT_TRUE(store);
    for (auto const& [key, value] : rows) {
        auto stored = raw.value(key);
        ASSERT_TRUE(stored);
        EXPECT_TRUE(stored->starts_with("v1:")) << key;
        auto at = raw.updated_at(key);
        ASSERT_TRUE(at);
        EXPECT_GE(*at, *a_minute_ago) << key; // the time of conversion, not the old one
        EXPECT_EQ(**store->get(key), value) << key;
    }
    // Sealed rows are left alone by the next open.
    auto sealed = raw.value("plain");
    // A marked time lets the test see that reopening rewrites neither the value nor its time.
    raw.exec("UPDATE app_cache SET updated_at = '2021-01-01 00:00:00' WHERE key = 'plain'");
    ASSERT_TRUE(open());
    EXPECT_EQ(raw.value("plain"), sealed);
    EXPECT_EQ(raw.updated_at("plain"), "2021-01-01 00:00:00");
}

TEST_F(AppCacheStoreTest, LegacyConversionStopsAtFirstFailureKeepingEarlierRows)
{
    seed({ { "a", "plain a", "2020-01-01 00:00:00" }, { "b", "plain b", "2020-01-01 00:00:00" },
        { "c", "plain c", "2020-01-01 00:00:00" }, { "d", "plain d", "2020-01-01 00:00:00" } });
    {
        // The database refuses to rewrite the third row.
        RawDatabase raw(db_path());
        // The trigger aborts only the update of row c. Rows a and b, written before it, stay
        // converted, while d is never reached.
        raw.exec("CREATE TRIGGER refuse_c BEFORE UPDATE ON app_cache WHEN OLD.key = 'c' "
                 "BEGIN SELECT RAISE(ABORT, 'row c is read-only'); END");
    }
    auto failed = open_store(m_folder.path(), m_credentials);
    ASSERT_FALSE(failed);
    // The open fails with the trigger's own message.
    EXPECT_EQ(failed.message(), "row c is read-only");
    RawDatabase raw(db_path());
    for (auto const* key : { "a", "b" }) {
        EXPECT_TRUE(raw.value(key)->starts_with("v1:")) << key << " was converted and stays so";
        EXPECT_NE(raw.updated_at(key), "2020-01-01 00:00:00") << key;
    }
    for (auto const* key : { "c", "d" }) {
        EXPECT_EQ(raw.value(key), std::string("plain ") + key) << key;
        EXPECT_EQ(raw.updated_at(key), "2020-01-01 00:00:00") << key;
    }

    // Once the row can be written, the next opening converts the rest and reads them all.
    raw.exec("DROP TRIGGER refuse_c");
    auto store = open();
    ASSERT_TRUE(store);
    for (auto const* key : { "a", "b", "c", "d" }) {
        EXPECT_TRUE(raw.value(key)->starts_with("v1:")) << key;
        EXPECT_EQ(**store->get(key), std::string("plain ") + key) << key;
    }
}

TEST_F(AppCacheStoreTest, LegacyConversionWithoutAKeyChangesNothing)
{
    seed({ { "a", "plain a", "2020-01-01 00:00:00" }, { "b", "plain b", "2020-01-01 00:00:00" } });
    // Creating the key fails, so plain rows cannot be sealed; the open reports the credential
    // store's message and touches no row.
    m_credentials->refuse_writes("Cannot create an item in a locked collection");
    auto failed = open_store(m_folder.path(), m_credentials);
    ASSERT_FALSE(failed);
    EXPECT_EQ(failed.message(), "Cannot create an item in a locked collection");
    RawDatabase raw(db_path());
    for (auto const* key : { "a", "b" }) {
        EXPECT_EQ(raw.value(key), std::string("plain ") + key) << key;
        EXPECT_EQ(raw.updated_at(key), "2020-01-01 00:00:00") << key;
    }
}

TEST_F(AppCacheStoreTest, StoredValueFailuresLeaveRowsUntouched)
{
    auto store = open();
    ASSERT_TRUE(store);
    ASSERT_TRUE(store->save("good", "fine"));
    std::vector<std::uint8_t> twelve(12, 0);
    struct Case {
        char const* key;
        std::string stored;
        std::string message; // empty: the base64 decoder's text
    };
    // "twelve" decodes to 12 bytes, too short to hold a payload; "truncated" has 39 digits, which
    // base64 cannot decode; "forged" has 40 digits that decode but fail verification; "not text"
    // lacks the prefix and is not UTF-8.
    Case const cases[] = {
        { "bare", "v1:", kCorruptPayloadMessage },
        { "twelve", "v1:AAAAAAAAAAAAAAAA", kCorruptPayloadMessage },
        { "truncated", "v1:AAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAA", "" },
        { "forged", "v1:AAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAA", kCipherErrorMessage },
        { "not text", "ab\xFF", "UTF-8" },
    };
    {
        RawDatabase raw(db_path());
        for (auto const& c : cases)
            raw.insert(c.key, c.stored, "2020-01-01 00:00:00");
    }
    for (auto const& c : cases) {
        auto value = store->get(c.key);
        ASSERT_FALSE(value) << c.key;
        if (c.message.empty())
            EXPECT_NE(value.message().find("base64"), std::string::npos) << value.message();
        else
            EXPECT_NE(value.message().find(c.message), std::string::npos) << c.key << ": " << value.message();
    }
    RawDatabase raw(db_path());
    for (auto const& c : cases)
        EXPECT_EQ(raw.value(c.key), c.stored) << c.key;
    // Each row is checked on its own, so the broken rows do not stop other keys from being read.
    EXPECT_EQ(**store->get("good"), "fine"); // one broken key never affects another
}

TEST_F(AppCacheStoreTest, LostKeyFailsOldValuesButNewSavesWork)
{
    {
        auto store = open();
        ASSERT_TRUE(store);
        ASSERT_TRUE(store->save("old", "secret text"));
    }
    forget_key();
    RawDatabase raw(db_path());
    auto old_stored = raw.value("old");
    // After forget_key no plain rows remain, so opening succeeds without reading or creating a
    // key.
    auto store = open(); // nothing plain left: opening needs no key and creates none
    ASSERT_TRUE(store);
    EXPECT_EQ(m_credentials->size(), 0u);
    auto old = store->get("old");
    ASSERT_FALSE(old);
    EXPECT_EQ(old.message(), kCipherErrorMessage);
    EXPECT_EQ(raw.value("old"), old_stored);

    // Saving creates a fresh key, which can never open the value sealed under the lost one.
    ASSERT_TRUE(store->save("new", "fresh"));
    EXPECT_EQ(**store->get("new"), "fresh");
    EXPECT_FALSE(store->get("old"));
}

TEST_F(AppCacheStoreTest, CredentialStoreRefusalsPassThroughAndChangeNothing)
{
    auto store = open();
    ASSERT_TRUE(store);
    ASSERT_TRUE(store->save("k", "before"));
    // While reads are refused, save and get both fail with the credential store's text, and the
    // row keeps "before".
    m_credentials->refuse_reads("The name org.freedesktop.secrets was not provided by any .service files");
    auto saved = store->save("k", "after");
    ASSERT_FALSE(saved);
    EXPECT_EQ(saved.message(), "The name org.freedesktop.secrets was not provided by any .service files");
    auto read = store->get("k");
    ASSERT_FALSE(read);
    EXPECT_EQ(read.message(), saved.message());
    m_credentials->refuse_reads(std::nullopt);
    EXPECT_EQ(**store->get("k"), "before");
}

TEST_F(AppCacheStoreTest, FileThatIsNotADatabaseFailsToOpenAndIsKept)
{
    // Junk that SQLite rejects must be left on disk byte for byte, not replaced.
    std::string const junk(4096, 'x');
    write_file(db_path(), junk);
    auto store = open_store(m_folder.path(), m_credentials);
    ASSERT_FALSE(store);
    EXPECT_EQ(store.message(), "file is not a database");
    EXPECT_EQ(zelvo::testing::read_file(db_path()), junk);
}

TEST_F(AppCacheStoreTest, UnopenableFolderGivesDatabaseText)
{
    // The folders do not exist, and the failure carries SQLite's own message.
    auto store = open_store(m_folder / "missing" / "deeper", m_credentials);
    ASSERT_FALSE(store);
    EXPECT_EQ(store.message(), "unable to open database file");
}

// Throws from inside the store's lock, like an allocation failure half-way through.
class ThrowingCredentialStore final : public platform::CredentialStore {
public:
    // Only read throws; write and remove succeed, so the throw can happen only where the store
    // reads its key.
    Result<std::optional<std::string>> read(std::string_view, std::string_view) override { throw std::runtime_error("boom"); }
    Result<void> write(std::string_view, std::string_view, std::string_view) override { return {}; }
    Result<void> remove(std::string_view, std::string_view) override { return {}; }
};

TEST_F(AppCacheStoreTest, HolderFailingInsidePoisonsTheLock)
{
    auto opened = open_store(m_folder.path(), std::make_shared<ThrowingCredentialStore>());
    ASSERT_TRUE(opened) << opened.message();
    auto store = *opened;
    // A missing key needs no credential read, so this call does not throw.
    EXPECT_TRUE(store->get("absent")); // no key needed, no throw
    EXPECT_THROW((void)store->save("k", "v"), std::runtime_error);

    // After the throw, every operation returns this message instead of running.
    auto const poisoned = std::string("poisoned lock: another task failed inside");
    EXPECT_EQ(store->get("absent").message(), poisoned);
    EXPECT_EQ(store->save("k", "v").message(), poisoned);
    EXPECT_EQ(store->remove("k").message(), poisoned);
    EXPECT_EQ(store->has_catalog_list().message(), poisoned);
    EXPECT_EQ(store->recover_install_profile().message(), poisoned);
}

TEST_F(AppCacheStoreTest, FailuresReleaseTheLock)
{
    auto store = open();
    ASSERT_TRUE(store);
    // A refused read makes the save fail; the thread below shows the failure still released the
    // lock.
    m_credentials->refuse_reads("refused");
    EXPECT_FALSE(store->save("k", "v"));
    m_credentials->refuse_reads(std::nullopt);
    // Another thread must get in after a failed operation.
    bool saved = false;
    std::thread other([&] { saved = bool(store->save("k", "v")); });
    other.join();
    EXPECT_TRUE(saved);
}

// --- profile recovery ---------------------------------------------------------------------

struct RecoveryCase {
    char const* name;
    std::vector<std::tuple<std::string, std::string, std::string>> rows; // key, plain value, updated_at
    // Left empty when the store should find no profile.
    std::optional<records::InstallProfile> expected;
};

TEST_F(AppCacheStoreTest, RecoversProfileFromNewestCompanyKey)
{
    using records::InstallProfile;
    // The newest updated_at decides which key is used. When that newest key only resembles
    // company_ (other case, or another character for the underscore), no profile is returned
    // rather than an older key. The name is the trimmed nome when it is a non-blank string.
    // Otherwise it is the value's slug as stored, or the slug from the key when the value does not
    // parse or has no company object. The slug comes from the trimmed key, and a blank one gives
    // no profile.
    RecoveryCase const cases[] = {
        { "newest wins, name trimmed",
            { { "company_acme", R"({"company":{"nome":"  Acme Ltda  ","slug":"acme"}})", "2024-05-02 10:00:00" },
                { "company_beta", R"({"company":{"nome":"Beta"}})", "2024-05-01 10:00:00" } },
            InstallProfile { "acme", "Acme Ltda" } },
        { "upper-case newest key", { { "COMPANY_x", "{}", "2024-05-02 10:00:00" }, { "company_acme", "{}", "2024-05-01 10:00:00" } }, std::nullopt },
        { "any character for the underscore", { { "companyX", "{}", "2024-05-02 10:00:00" }, { "company_acme", "{}", "2024-05-01 10:00:00" } }, std::nullopt },
        { "blank name, empty slug", { { "company_acme", R"({"company":{"nome":"   ","slug":""}})", "2024-05-01 10:00:00" } }, InstallProfile { "acme", "" } },
        { "slug as stored", { { "company_acme", R"({"company":{"nome":5,"slug":" Acme "}})", "2024-05-01 10:00:00" } }, InstallProfile { "acme", " Acme " } },
        { "unparsable value", { { "company_acme", "not json", "2024-05-01 10:00:00" } }, InstallProfile { "acme", "acme" } },
        { "no company object", { { "company_acme", R"({"company":"Acme"})", "2024-05-01 10:00:00" } }, InstallProfile { "acme", "acme" } },
        { "slug trimmed from key", { { "company_ acme ", "{}", "2024-05-01 10:00:00" } }, InstallProfile { "acme", "acme" } },
        { "blank slug", { { "company_  ", "{}", "2024-05-01 10:00:00" } }, std::nullopt },
        { "no company key", { { "products_acme", "{}", "2024-05-01 10:00:00" } }, std::nullopt },
        { "empty store", {}, std::nullopt },
    };
    for (auto const& c : cases) {
        // Each case gets its own folder and database, so rows from one case never reach another.
        TestFolder folder;
        {
            RawDatabase raw(folder / "zelvo.db");
            raw.exec("CREATE TABLE app_cache (key TEXT PRIMARY KEY NOT NULL, value TEXT NOT NULL, "
                     "updated_at TEXT NOT NULL DEFAULT (datetime('now')))");
        }
        auto opened = open_store(folder.path(), m_credentials);
        ASSERT_TRUE(opened) << opened.message();
        auto store = *opened;
        // Seal the values through the store, then set the times the case needs.
        for (auto const& [key, value, at] : c.rows)
            ASSERT_TRUE(store->save(key, value));
        {
            RawDatabase raw(folder / "zelvo.db");
            for (auto const& [key, value, at] : c.rows)
                raw.exec("UPDATE app_cache SET updated_at = '" + at + "' WHERE key = '" + key + "'");
        }
        auto profile = store->recover_install_profile();
        ASSERT_TRUE(profile) << c.name << ": " << profile.message();
        EXPECT_EQ(*profile, c.expected) << c.name;
    }
}

TEST_F(AppCacheStoreTest, RecoveryFailsWhenTheValueCannotBeRead)
{
    seed({});
    auto store = open();
    ASSERT_TRUE(store);
    // A bare prefix row under a company key makes recovery fail with the payload error rather than
    // be skipped.
    RawDatabase(db_path()).insert("company_acme", "v1:", "2024-05-01 10:00:00");
    auto profile = store->recover_install_profile();
    ASSERT_FALSE(profile);
    EXPECT_EQ(profile.message(), kCorruptPayloadMessage);
}

} // namespace
} // namespace zelvo::store
