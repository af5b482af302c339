/*
 * Wraps a SQLite connection and its prepared statements in owning handles whose deleters close and
 * finalize them. open configures the connection with extended result codes, a busy timeout and
 * full syncs before handing it out. Statements keep the raw connection pointer only to read error
 * messages from it.
 */
#include "store/sqlite.h"

#include <sqlite3.h>

namespace zelvo::store {

void ConnectionDeleter::operator()(sqlite3* db) const
{
    sqlite3_close_v2(db);
}

void StatementDeleter::operator()(sqlite3_stmt* statement) const
{
    sqlite3_finalize(statement);
}

Result<Database> Database::open(std::filesystem::path const& path)
{
    sqlite3* raw = nullptr;
    int rc = sqlite3_open_v2(path.c_str(), &raw, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr);
    // Wrapped before rc is checked, so a handle SQLite returns alongside an error is still closed.
    Database db(raw);
    if (rc != SQLITE_OK) {
        if (!raw)
            return make_error(sqlite3_errstr(rc));
        return make_error(db.error_text());
    }
    sqlite3_extended_result_codes(raw, 1);
    // Waits up to 5000 ms on a locked database before a step reports SQLITE_BUSY as an error.
    sqlite3_busy_timeout(raw, 5000);
    // A save is one statement, so one transaction: with the rollback journal and full syncs a
    // crash or power loss leaves either the old or the new value, never a mix.
    if (auto durable = db.execute("PRAGMA synchronous = FULL"); !durable)
        return durable.error();
    return db;
}

std::string Database::error_text() const
{
    return m_db ? sqlite3_errmsg(m_db.get()) : "out of memory";
}

Result<void> Database::execute(std::string_view sql)
{
    // sqlite3_exec needs a NUL-terminated string, which a string_view does not guarantee.
    std::string const text(sql);
    char* message = nullptr;
    int rc = sqlite3_exec(m_db.get(), text.c_str(), nullptr, nullptr, &message);
    if (rc != SQLITE_OK) {
        std::string error = message ? message : sqlite3_errstr(rc);
        sqlite3_free(message);
        return make_error(error);
    }
    return {};
}

Result<Statement> Database::prepare(std::string_view sql)
{
    sqlite3_stmt* raw = nullptr;
    // The explicit byte length lets SQLite read sql without a terminating NUL.
    int rc = sqlite3_prepare_v2(m_db.get(), sql.data(), int(sql.size()), &raw, nullptr);
    // Wrapped before rc is checked, so the statement is finalized on any early return.
    Statement statement(m_db.get(), raw);
    if (rc != SQLITE_OK)
        return make_error(error_text());
    return statement;
}

Result<void> Statement::bind_text(int index, std::string_view text)
{
    // SQLITE_STATIC: the caller keeps the text alive, which spares a copy of large values.
    int rc = sqlite3_bind_text64(m_statement.get(), index, text.data(), text.size(), SQLITE_STATIC, SQLITE_UTF8);
    if (rc != SQLITE_OK)
        return make_error(sqlite3_errmsg(m_db));
    return {};
}

Result<StepResult> Statement::step()
{
    int rc = sqlite3_step(m_statement.get());
    if (rc == SQLITE_ROW)
        return StepResult::Row;
    if (rc == SQLITE_DONE)
        return StepResult::Done;
    return make_error(sqlite3_errmsg(m_db));
}

std::string_view Statement::column_view(int column) const
{
    // The text is fetched before its byte count, since converting the column to text can change
    // that count. The returned view stays valid only until the next step, reset or finalize.
    auto const* text = sqlite3_column_text(m_statement.get(), column);
    int size = sqlite3_column_bytes(m_statement.get(), column);
    // A NULL column reads as an empty view, so it cannot be told apart from an empty text.
    if (!text)
        return {};
    return { reinterpret_cast<char const*>(text), std::size_t(size) };
}

std::string Statement::column_text(int column) const
{
    return std::string(column_view(column));
}

} // namespace zelvo::store
