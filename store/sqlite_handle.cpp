/*
 * Wraps the SQLite calls the store makes. A statement is prepared once with the persistent flag
 * and reused through Reset, then binds, steps and column reads. Failures stay as SQLite's codes,
 * and SqliteErrorOf takes the code, the system errno and the message together right after a failed
 * call.
 */
#include "sqlite_handle.h"

SqliteStatement::SqliteStatement(sqlite3* db, std::string_view sql, int& rc)
{
    sqlite3_stmt* raw = nullptr;
    rc = sqlite3_prepare_v3(db, sql.data(), static_cast<int>(sql.size()), SQLITE_PREPARE_PERSISTENT, &raw, nullptr);
    // The owner takes whatever prepare returned, so a failed prepare leaves it empty and operator
    // bool reports that.
    statement_.reset(raw);
}

SqliteStatement& SqliteStatement::Reset() noexcept
{
    // sqlite3_reset alone keeps the old bindings; clearing them makes any index not bound again
    // read as NULL.
    sqlite3_reset(statement_.get());
    sqlite3_clear_bindings(statement_.get());
    return *this;
}

SqliteStatement& SqliteStatement::Bind(int index, std::int64_t value) noexcept
{
    sqlite3_bind_int64(statement_.get(), index, value);
    return *this;
}

SqliteStatement& SqliteStatement::Bind(int index, double value) noexcept
{
    sqlite3_bind_double(statement_.get(), index, value);
    return *this;
}

SqliteStatement& SqliteStatement::Bind(int index, std::string_view text) noexcept
{
    // SQLITE_TRANSIENT makes SQLite copy the text, since the string_view's storage may be gone
    // before the statement steps.
    sqlite3_bind_text(statement_.get(), index, text.data(), static_cast<int>(text.size()), SQLITE_TRANSIENT);
    return *this;
}

SqliteStatement& SqliteStatement::BindNull(int index) noexcept
{
    sqlite3_bind_null(statement_.get(), index);
    return *this;
}

std::string SqliteStatement::Text(int column) const
{
    const auto* text = sqlite3_column_text(statement_.get(), column);
    const int bytes = sqlite3_column_bytes(statement_.get(), column);
    // A NULL column and an empty text both come back as an empty string.
    if (text == nullptr || bytes <= 0)
        return {};
    return std::string(reinterpret_cast<const char*>(text), static_cast<std::size_t>(bytes));
}

int SqliteExec(sqlite3* db, const char* sql) noexcept
{
    return sqlite3_exec(db, sql, nullptr, nullptr, nullptr);
}

SqliteError SqliteErrorOf(sqlite3* db, int rc)
{
    SqliteError error{rc, 0, {}};
    if (db != nullptr && rc != SQLITE_OK) {
        error.SystemErrno = sqlite3_system_errno(db);
        // Only a message of this failure: "not an error" would be a later call's.
        if (sqlite3_errcode(db) != SQLITE_OK)
            error.Message = sqlite3_errmsg(db);
    }
    return error;
}
