// Save and read of one large value (a catalogue snapshot) through the encrypted store, and
// the parts of it: key read, sealing, opening, the SQLite write and read.
// The key comes from an in-memory credential store, and also from the real Secret Service
// when a D-Bus session is present (run under scripts/with-desktop-session for those figures).

#include "platform/credential_store.h"
#include "platform/memory_credential_store.h"
#include "store/app_cache_store.h"
#include "store/compression.h"
#include "store/encryption_key.h"
#include "store/sqlite.h"
#include "store/value_cipher.h"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <random>

namespace {

using namespace zelvo;

// Benchmark arguments are given in MiB and multiplied by this.
constexpr std::int64_t kMiB = 1024 * 1024;

// JSON-like text of the given size: what a snapshot looks like to the cipher and to SQLite.
std::string snapshot_text(std::size_t size)
{
    std::string text;
    text.reserve(size);
    // The fixed seed makes the same size always yield the same text.
    std::mt19937 random(42);
    while (text.size() < size)
        text += "{\"id\":" + std::to_string(random() % 100000) + ",\"codigo\":\"ZX-" + std::to_string(random() % 9999)
            + "\",\"descricao\":\"Pastilha de freio dianteira\"},";
    // Truncating to the exact size may cut a record midway, which is fine because only the byte
    // count and the byte mix matter.
    text.resize(size);
    return text;
}

// A temporary folder with a random suffix, created on construction and removed with its contents
// on destruction, so each benchmark gets its own database.
class BenchFolder {
public:
    BenchFolder()
    {
        std::random_device random;
        m_path = std::filesystem::temp_directory_path() / ("zelvo-bench-store-" + std::to_string(random()));
        std::filesystem::create_directories(m_path);
    }
    ~BenchFolder() { std::filesystem::remove_all(m_path); }
    std::filesystem::path const& path() const { return m_path; }

private:
    std::filesystem::path m_path;
};

bool has_session_bus()
{
    char const* bus = std::getenv("DBUS_SESSION_BUS_ADDRESS");
    // True only when the variable is set and not empty.
    return bus && *bus;
}

std::shared_ptr<platform::CredentialStore> credentials_for(int kind)
{
    // Kind 0 is the in-memory store, and any other kind uses the system store.
    if (kind == 0)
        return std::make_shared<platform::MemoryCredentialStore>();
    return platform::make_system_credential_store();
}

char const* credentials_label(int kind)
{
    return kind == 0 ? "memory" : "secret-service";
}

// The Secret Service runs only inside a D-Bus session; skip its rows elsewhere.
bool skipped_without_bus(benchmark::State& state, int kind)
{
    // Only kind 1 needs the bus. Returning true lets the caller leave before its timing loop.
    if (kind == 1 && !has_session_bus()) {
        state.SkipWithError("no D-Bus session bus");
        return true;
    }
    return false;
}

void KeyRead(benchmark::State& state)
{
    int const kind = int(state.range(0));
    if (skipped_without_bus(state, kind))
        return;
    auto credentials = credentials_for(kind);
    // One read before timing turns an unusable store into a skipped row instead of a loop of timed
    // failures.
    if (!store::obtain_key(*credentials)) {
        state.SkipWithError("credential store unavailable");
        return;
    }
    for (auto _ : state)
        benchmark::DoNotOptimize(store::obtain_key(*credentials));
    state.SetLabel(credentials_label(kind));
}

store::EncryptionKey fixed_key()
{
    // Constant key bytes let the seal, open and SQLite benchmarks run without any credential
    // store.
    std::array<std::uint8_t, store::kKeySize> bytes;
    bytes.fill(0x5A);
    return store::EncryptionKey(bytes);
}

void Seal(benchmark::State& state)
{
    auto const text = snapshot_text(std::size_t(state.range(0) * kMiB));
    auto key = fixed_key();
    for (auto _ : state)
        benchmark::DoNotOptimize(store::seal_value(key, text));
    state.SetBytesProcessed(state.iterations() * std::int64_t(text.size()));
}

void Open(benchmark::State& state)
{
    auto key = fixed_key();
    // The value is sealed once. Each iteration then unpacks and opens it, so the figure includes
    // unpacking.
    auto const sealed = *store::seal_value(key, snapshot_text(std::size_t(state.range(0) * kMiB)));
    for (auto _ : state) {
        // unpack_value runs every time because open_value takes the parts by move.
        auto parts = store::unpack_value(sealed).value();
        benchmark::DoNotOptimize(store::open_value(key, std::move(parts)));
    }
    // Throughput is counted on the plaintext size, not the sealed size.
    state.SetBytesProcessed(state.iterations() * state.range(0) * kMiB);
}

// Compressing a large value before sealing it, per level: the time against the size it saves
// (fewer bytes sealed, written and sent to the page). Label: compressed size in MB.
void Gzip(benchmark::State& state)
{
    auto const text = snapshot_text(std::size_t(state.range(0) * kMiB));
    std::size_t size = 0;
    for (auto _ : state)
        size = store::gzip_compress(text, int(state.range(1)))->size();
    state.SetBytesProcessed(state.iterations() * std::int64_t(text.size()));
    // std::to_string gives six decimals, so 12345678 bytes reads as "12.345678 MB".
    state.SetLabel(std::to_string(double(size) / 1e6) + " MB");
}

void Gunzip(benchmark::State& state)
{
    // No level is passed, so the compressor's default applies.
    auto const packed = *store::gzip_compress(snapshot_text(std::size_t(state.range(0) * kMiB)));
    for (auto _ : state)
        benchmark::DoNotOptimize(store::gzip_decompress(packed));
    state.SetBytesProcessed(state.iterations() * state.range(0) * kMiB);
}

// The upsert and the read alone, on an already sealed value, through the store's own
// connection settings.
void SqliteWrite(benchmark::State& state)
{
    BenchFolder folder;
    auto credentials = std::make_shared<platform::MemoryCredentialStore>();
    auto sealed = *store::seal_value(fixed_key(), snapshot_text(std::size_t(state.range(0) * kMiB)));
    (void)*store::open_store(folder.path(), credentials); // creates the table
    // A second, direct connection to the file the store created bypasses the key read and the
    // sealing.
    auto db = store::Database::open(folder.path() / "zelvo.db").value();
    for (auto _ : state) {
        // Preparing the statement inside the loop counts its cost. Every iteration upserts the
        // same key, so the row is replaced each time.
        auto upsert = db.prepare("INSERT INTO app_cache (key, value, updated_at)\n"
                                            "VALUES (?1, ?2, datetime('now'))\n"
                                            "ON CONFLICT(key) DO UPDATE SET\n"
                                            "value = excluded.value,\n"
                                            "updated_at = excluded.updated_at").value();
        (void)upsert.bind_text(1, "products_bench");
        (void)upsert.bind_text(2, sealed);
        if (!upsert.step())
            state.SkipWithError("write failed");
    }
    // The sealed text is larger than the plaintext, and that larger size is what is counted here.
    state.SetBytesProcessed(state.iterations() * std::int64_t(sealed.size()));
}

void SqliteRead(benchmark::State& state)
{
    BenchFolder folder;
    auto credentials = std::make_shared<platform::MemoryCredentialStore>();
    auto store = *store::open_store(folder.path(), credentials);
    (void)store->save("products_bench", snapshot_text(std::size_t(state.range(0) * kMiB)));
    auto db = store::Database::open(folder.path() / "zelvo.db").value();
    for (auto _ : state) {
        auto read = db.prepare("SELECT value FROM app_cache WHERE key = ?1").value();
        (void)read.bind_text(1, "products_bench");
        (void)read.step();
        benchmark::DoNotOptimize(read.column_view(0));
    }
    state.SetBytesProcessed(state.iterations() * state.range(0) * kMiB);
}

// The whole command path: key read + seal + upsert, and read + key read + open.
void StoreSave(benchmark::State& state)
{
    int const kind = int(state.range(1));
    if (skipped_without_bus(state, kind))
        return;
    BenchFolder folder;
    auto store = *store::open_store(folder.path(), credentials_for(kind));
    auto const text = snapshot_text(std::size_t(state.range(0) * kMiB));
    for (auto _ : state) {
        // The same key is overwritten on every iteration, so the table keeps one row.
        if (!store->save("products_bench", text))
            state.SkipWithError("save failed");
    }
    state.SetBytesProcessed(state.iterations() * std::int64_t(text.size()));
    state.SetLabel(credentials_label(kind));
}

// What get_app_cache hands the page: a large value stays compressed.
void StoreGetForPage(benchmark::State& state)
{
    BenchFolder folder;
    auto store = *store::open_store(folder.path(), credentials_for(0));
    (void)store->save("products_bench", snapshot_text(std::size_t(state.range(0) * kMiB)));
    for (auto _ : state) {
        auto value = store->get_for_page("products_bench");
        // Both layers must hold: a failed read and an absent value each mark the row.
        if (!value || !*value)
            state.SkipWithError("read failed");
        benchmark::DoNotOptimize(value);
    }
    state.SetBytesProcessed(state.iterations() * state.range(0) * kMiB);
}

void StoreGet(benchmark::State& state)
{
    int const kind = int(state.range(1));
    if (skipped_without_bus(state, kind))
        return;
    BenchFolder folder;
    auto store = *store::open_store(folder.path(), credentials_for(kind));
    (void)store->save("products_bench", snapshot_text(std::size_t(state.range(0) * kMiB)));
    for (auto _ : state) {
        auto value = store->get("products_bench");
        if (!value || !*value)
            state.SkipWithError("read failed");
        benchmark::DoNotOptimize(value);
    }
    state.SetBytesProcessed(state.iterations() * state.range(0) * kMiB);
    state.SetLabel(credentials_label(kind));
}

} // namespace

// ArgsProduct makes every combination: StoreSave, for instance, runs 3 sizes × 2 credential kinds
// = 6 rows. Rows of kind 1 skip themselves without a bus.
BENCHMARK(KeyRead)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
BENCHMARK(Seal)->Arg(1)->Arg(10)->Arg(50)->Unit(benchmark::kMillisecond);
BENCHMARK(Open)->Arg(1)->Arg(10)->Arg(50)->Unit(benchmark::kMillisecond);
BENCHMARK(Gzip)->ArgsProduct({ { 50 }, { 1, 3, 6 } })->Unit(benchmark::kMillisecond);
BENCHMARK(Gunzip)->Arg(50)->Unit(benchmark::kMillisecond);
// Wall-clock timing counts the time spent waiting on disk, which CPU time would miss.
BENCHMARK(SqliteWrite)->Arg(1)->Arg(10)->Arg(50)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(SqliteRead)->Arg(1)->Arg(10)->Arg(50)->Unit(benchmark::kMillisecond);
BENCHMARK(StoreSave)->ArgsProduct({ { 1, 10, 50 }, { 0, 1 } })->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(StoreGetForPage)->Arg(50)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(StoreGet)->ArgsProduct({ { 1, 10, 50 }, { 0, 1 } })->Unit(benchmark::kMillisecond)->UseRealTime();
