// Reliability figures of the encrypted store, printed, not asserted (run by hand, not in CI):
//
//   store_reliability kill [rounds=100] [megabytes=50]
//     A child process saves a large value; the parent kills it with SIGKILL at a random moment
//     of the save (every other round once the transaction writes), then opens the store and
//     reads the value back. Counts
//     corrupt databases, values that are neither wholly the old nor wholly the new one, and
//     values older than the last save that completed.
//
//   store_reliability flips [flips=1000]
//     Flips one random bit of a stored value's nonce, ciphertext or tag (small and compressed
//     values alike) and reads it back. Counts reads refused with the cipher error and reads that
//     returned anything.

#include "common/base64.h"
#include "platform/memory_credential_store.h"
#include "store/app_cache_store.h"
#include "store/encryption_key.h"
#include "store/value_cipher.h"
#include "support/store_files.h"

#include <sqlite3.h>

#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <random>
#include <string>

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

namespace fs = std::filesystem;
using namespace zelvo;

namespace {

// A folder of its own, removed at the end.
struct ScratchFolder {
    fs::path path;
    ScratchFolder()
    {
        std::string pattern = (fs::temp_directory_path() / "zelvo-reliability-XXXXXX").string();
        if (!::mkdtemp(pattern.data())) {
            std::perror("mkdtemp");
            std::exit(1);
        }
        path = pattern;
    }
    ~ScratchFolder()
    {
        std::error_code ignored;
        fs::remove_all(path, ignored);
    }
};

// "round <n>|" and then letters drawn from a generator seeded with n: hardly compressible, so a
// save really writes its megabytes, and any mix of two rounds shows.
std::string value_for(int round, std::size_t size)
{
    std::string value = "round " + std::to_string(round) + "|";
    std::mt19937_64 random(std::uint64_t(round) * 7919 + 1);
    value.reserve(size);
    while (value.size() < size) {
        std::uint64_t bits = random();
        for (int i = 0; i < 10 && value.size() < size; ++i, bits >>= 6)
            value.push_back(char('0' + (bits & 63)));
    }
    return value;
}

std::optional<int> round_of(std::string const& value, std::size_t size)
{
    if (value.size() != size || !value.starts_with("round "))
        return std::nullopt;
    int round = std::atoi(value.c_str() + 6);
    if (value != value_for(round, size))
        return std::nullopt;
    return round;
}

int kill_rounds(int rounds, std::size_t size)
{
    ScratchFolder folder;
    auto credentials = std::make_shared<platform::MemoryCredentialStore>();
    if (!store::obtain_key(*credentials)) {
        std::cerr << "no key\n";
        return 1;
    }
    // How long one save takes here, so the kills spread over the whole of a save.
    double save_seconds = 0;
    {
        auto opened = store::open_store(folder.path, credentials);
        if (!opened) {
            std::cerr << opened.message() << "\n";
            return 1;
        }
        auto const value = value_for(0, size);
        auto const start = std::chrono::steady_clock::now();
        if (!(*opened)->save("snapshot", value)) {
            std::cerr << "first save failed\n";
            return 1;
        }
        save_seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        (void)(*opened)->save("untouched", "stays as it is");
    }
    std::cout << "value " << size / (1024 * 1024) << " MB, one save takes " << save_seconds << " s\n";

    std::mt19937 random(20261216);
    int corrupt = 0, mixed = 0, older = 0, unreadable = 0, hot = 0, rolled_forward = 0, other_lost = 0;
    int last_completed = 0;
    for (int round = 1; round <= rounds; ++round) {
        int pipe_ends[2];
        if (::pipe2(pipe_ends, O_CLOEXEC) != 0)
            return 1;
        pid_t child = ::fork();
        if (child == 0) {
            ::close(pipe_ends[0]);
            auto opened = store::open_store(folder.path, credentials);
            if (!opened)
                ::_exit(2);
            auto const value = value_for(round, size);
            char ready = 1;
            if (::write(pipe_ends[1], &ready, 1) != 1)
                ::_exit(3);
            if (!(*opened)->save("snapshot", value))
                ::_exit(4);
            char done = 2;
            (void)::write(pipe_ends[1], &done, 1);
            ::pause();
            ::_exit(0);
        }
        ::close(pipe_ends[1]);
        char signal = 0;
        if (::read(pipe_ends[0], &signal, 1) != 1) {
            std::cerr << "round " << round << ": the writer did not start\n";
            return 1;
        }
        if (round % 2) {
            // Odd rounds: a moment anywhere in the save (sealing the value takes most of it;
            // a few land just after it).
            std::uniform_real_distribution<double> moment(0.0, save_seconds * 1.1);
            ::usleep(useconds_t(moment(random) * 1e6));
        } else {
            // Even rounds: a moment after the transaction has begun writing (its rollback
            // journal exists), where a kill can hurt.
            auto const give_up = std::chrono::steady_clock::now() + std::chrono::duration<double>(save_seconds * 3);
            while (!fs::exists(folder.path / "zelvo.db-journal") && std::chrono::steady_clock::now() < give_up)
                ::usleep(200);
            std::uniform_int_distribution<int> moment(0, 300'000);
            ::usleep(useconds_t(moment(random)));
        }
        ::kill(child, SIGKILL);
        ::waitpid(child, nullptr, 0);
        bool completed = ::read(pipe_ends[0], &signal, 1) == 1 && signal == 2;
        ::close(pipe_ends[0]);
        hot += testing::has_hot_journal(folder.path);

        auto opened = store::open_store(folder.path, credentials);
        if (!opened) {
            ++unreadable;
            std::cerr << "round " << round << ": " << opened.message() << "\n";
            continue;
        }
        if (testing::integrity_check(folder.path / "zelvo.db") != "ok")
            ++corrupt;
        auto stored = (*opened)->get("snapshot");
        if (!stored || !*stored) {
            ++unreadable;
            continue;
        }
        auto found = round_of(**stored, size);
        if (!found)
            ++mixed;
        else if (*found < last_completed || (completed && *found != round))
            ++older;
        else if (*found == round && !completed)
            ++rolled_forward; // committed just before the kill, its "done" not yet sent
        if (found && *found == round)
            last_completed = round;
        auto untouched = (*opened)->get("untouched");
        if (!untouched || !*untouched || **untouched != "stays as it is")
            ++other_lost;
        std::cout << "\rround " << round << "/" << rounds << std::flush;
    }
    std::cout << "\n"
              << "kill -9 during a " << size / (1024 * 1024) << " MB save, " << rounds << " rounds:\n"
              << "  stores that failed to open or read:      " << unreadable << "\n"
              << "  corrupt stores (integrity_check):        " << corrupt << "\n"
              << "  values neither wholly old nor new:       " << mixed << "\n"
              << "  values older than the last completed:    " << older << "\n"
              << "  other values lost:                       " << other_lost << "\n"
              << "  kills inside a transaction (hot journal): " << hot << "\n"
              << "  saves committed just before the kill:    " << rolled_forward << "\n";
    return unreadable + corrupt + mixed + older + other_lost == 0 ? 0 : 1;
}

// Replaces the stored text of `key` straight in the database file.
bool write_raw(fs::path const& database, std::string const& key, std::string const& stored)
{
    sqlite3* db = nullptr;
    if (sqlite3_open(database.c_str(), &db) != SQLITE_OK)
        return false;
    sqlite3_stmt* statement = nullptr;
    sqlite3_prepare_v2(db, "UPDATE app_cache SET value = ?1 WHERE key = ?2", -1, &statement, nullptr);
    sqlite3_bind_text(statement, 1, stored.data(), int(stored.size()), SQLITE_TRANSIENT);
    sqlite3_bind_text(statement, 2, key.data(), int(key.size()), SQLITE_TRANSIENT);
    bool const ok = sqlite3_step(statement) == SQLITE_DONE && sqlite3_changes(db) == 1;
    sqlite3_finalize(statement);
    sqlite3_close(db);
    return ok;
}

std::optional<std::string> read_raw(fs::path const& database, std::string const& key)
{
    sqlite3* db = nullptr;
    if (sqlite3_open(database.c_str(), &db) != SQLITE_OK)
        return std::nullopt;
    sqlite3_stmt* statement = nullptr;
    sqlite3_prepare_v2(db, "SELECT value FROM app_cache WHERE key = ?1", -1, &statement, nullptr);
    sqlite3_bind_text(statement, 1, key.data(), int(key.size()), SQLITE_TRANSIENT);
    std::optional<std::string> value;
    if (sqlite3_step(statement) == SQLITE_ROW)
        value = std::string(reinterpret_cast<char const*>(sqlite3_column_text(statement, 0)), std::size_t(sqlite3_column_bytes(statement, 0)));
    sqlite3_finalize(statement);
    sqlite3_close(db);
    return value;
}

int byte_flips(int flips)
{
    ScratchFolder folder;
    auto credentials = std::make_shared<platform::MemoryCredentialStore>();
    auto opened = store::open_store(folder.path, credentials);
    if (!opened) {
        std::cerr << opened.message() << "\n";
        return 1;
    }
    auto& cache = **opened;
    // A small value (v1) and a large one stored compressed (v2).
    std::string const small = "{\"produtos\":[{\"sku\":\"ABC-123\",\"nome\":\"Pastilha de freio\"}]}";
    std::string const large = value_for(7, 256 * 1024);
    if (!cache.save("small", small) || !cache.save("large", large)) {
        std::cerr << "saving the values failed\n";
        return 1;
    }
    auto const database = cache.database_file();
    struct Original {
        std::string key;
        std::string prefix;
        std::vector<std::uint8_t> raw;
    };
    std::vector<Original> originals;
    for (std::string key : { "small", "large" }) {
        auto stored = read_raw(database, key);
        auto raw = stored ? base64_decode(std::string_view(*stored).substr(3)) : Result<std::vector<std::uint8_t>>(make_error("absent"));
        if (!raw) {
            std::cerr << key << ": unreadable stored form\n";
            return 1;
        }
        originals.push_back({ key, stored->substr(0, 3), *raw });
    }
    std::cout << "stored forms: small " << originals[0].prefix << " " << originals[0].raw.size() << " bytes, large "
              << originals[1].prefix << " " << originals[1].raw.size() << " bytes\n";

    std::mt19937 random(1216);
    int refused = 0, returned = 0, other_error = 0;
    int by_region[3] = { 0, 0, 0 };
    for (int i = 0; i < flips; ++i) {
        auto const& original = originals[std::size_t(i % 2)];
        auto raw = original.raw;
        // A third of the flips in each of nonce, ciphertext and tag.
        int const region = (i / 2) % 3;
        std::size_t const ciphertext = raw.size() - store::kNonceSize - store::kTagSize;
        std::size_t at = region == 0 ? random() % store::kNonceSize
            : region == 1            ? store::kNonceSize + random() % ciphertext
                                     : raw.size() - store::kTagSize + random() % store::kTagSize;
        raw[at] ^= std::uint8_t(1u << (random() % 8));
        ++by_region[region];
        if (!write_raw(database, original.key, original.prefix + base64_encode(raw))) {
            std::cerr << "writing the flipped value failed\n";
            return 1;
        }
        auto value = cache.get(original.key);
        if (value)
            ++returned;
        else if (value.message() == store::kCipherErrorMessage)
            ++refused;
        else {
            ++other_error;
            std::cerr << "flip " << i << ": " << value.message() << "\n";
        }
    }
    std::cout << flips << " single-bit flips (nonce " << by_region[0] << ", ciphertext " << by_region[1] << ", tag " << by_region[2] << "):\n"
              << "  refused with the cipher error: " << refused << "\n"
              << "  refused with another error:    " << other_error << "\n"
              << "  read back as a value:          " << returned << "\n";
    return returned == 0 && other_error == 0 ? 0 : 1;
}

} // namespace

int main(int argc, char** argv)
{
    std::string const mode = argc > 1 ? argv[1] : "";
    if (mode == "kill")
        return kill_rounds(argc > 2 ? std::atoi(argv[2]) : 100, std::size_t(argc > 3 ? std::atoi(argv[3]) : 50) * 1024 * 1024);
    if (mode == "flips")
        return byte_flips(argc > 2 ? std::atoi(argv[2]) : 1000);
    std::cerr << "usage: store_reliability kill [rounds] [megabytes] | flips [count]\n";
    return 2;
}
