#pragma once

// A thin RAII layer over the SQLite C API: one connection, prepared statements, and errors
// translated on the spot with SQLite's own text.

#include "common/result.h"

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

struct sqlite3;
struct sqlite3_stmt;

namespace zelvo::store {

struct ConnectionDeleter {
    void operator()(sqlite3* db) const;
};
struct StatementDeleter {
    void operator()(sqlite3_stmt* statement) const;
};

class Statement;

class Database {
public:
    // Opens read-write, creating the file when missing.
    static Result<Database> open(std::filesystem::path const& path);

    Result<void> execute(std::string_view sql);
    Result<Statement> prepare(std::string_view sql);
    std::string error_text() const;
    sqlite3* handle() const { return m_db.get(); }

private:
    explicit Database(sqlite3* db) : m_db(db) { }
    std::unique_ptr<sqlite3, ConnectionDeleter> m_db;
};

enum class StepResult {
    Row,
    Done,
};

class Statement {
public:
    // The text must stay alive until the statement is reset or finalised.
    Result<void> bind_text(int index, std::string_view text);
    Result<StepResult> step();
    // Column as text (bytes as stored; SQLite does not check UTF-8).
    std::string column_text(int column) const;
    std::string_view column_view(int column) const;

private:
    friend class Database;
    Statement(sqlite3* db, sqlite3_stmt* statement) : m_db(db), m_statement(statement) { }
    sqlite3* m_db;
    std::unique_ptr<sqlite3_stmt, StatementDeleter> m_statement;
};

} // namespace zelvo::store
