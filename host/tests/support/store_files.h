#pragma once
// Looks at the store's database file from outside the store: shared by the crash-safety test
// and the reliability program.

#include <sqlite3.h>

#include <filesystem>
#include <string>

namespace zelvo::testing {

// A journal left behind by a dead writer, which the next opening must roll back.
inline bool has_hot_journal(std::filesystem::path const& folder)
{
    std::error_code error;
    auto size = std::filesystem::file_size(folder / "zelvo.db-journal", error);
    return !error && size > 0;
}

// SQLite's own verdict on the file: "ok", or what is wrong.
inline std::string integrity_check(std::filesystem::path const& path)
{
    sqlite3* db = nullptr;
    sqlite3_open(path.c_str(), &db);
    sqlite3_stmt* statement = nullptr;
    sqlite3_prepare_v2(db, "PRAGMA integrity_check", -1, &statement, nullptr);
    std::string result = sqlite3_step(statement) == SQLITE_ROW ? reinterpret_cast<char const*>(sqlite3_column_text(statement, 0)) : sqlite3_errmsg(db);
    sqlite3_finalize(statement);
    sqlite3_close(db);
    return result;
}

} // namespace zelvo::testing
