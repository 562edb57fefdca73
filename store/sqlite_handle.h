#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include <sqlite3.h>

// SQLite's handles owned as the rest of the program owns C handles, and a
// prepared statement with the few binds and columns the store uses.

struct SqliteCloser {
    void operator()(sqlite3* db) const noexcept { sqlite3_close_v2(db); }
};
using SqliteDb = std::unique_ptr<sqlite3, SqliteCloser>;

struct SqliteFinalizer {
    void operator()(sqlite3_stmt* statement) const noexcept { sqlite3_finalize(statement); }
};

// A statement prepared once and reset before each use. Failures are codes, as
// SQLite gives them: the caller decides what a fault means.
class SqliteStatement {
public:
    SqliteStatement() = default;
    // rc holds SQLITE_OK or the code prepare failed with.
    SqliteStatement(sqlite3* db, std::string_view sql, int& rc);

    explicit operator bool() const noexcept { return statement_ != nullptr; }

    // Resets it and clears its bindings; returns *this for binds.
    SqliteStatement& Reset() noexcept;
    SqliteStatement& Bind(int index, std::int64_t value) noexcept;
    SqliteStatement& Bind(int index, double value) noexcept;
    SqliteStatement& Bind(int index, std::string_view text) noexcept;
    SqliteStatement& BindNull(int index) noexcept;

    int Step() noexcept { return sqlite3_step(statement_.get()); }
    std::int64_t Int(int column) const noexcept { return sqlite3_column_int64(statement_.get(), column); }
    double Real(int column) const noexcept { return sqlite3_column_double(statement_.get(), column); }
    bool IsNull(int column) const noexcept { return sqlite3_column_type(statement_.get(), column) == SQLITE_NULL; }
    std::string Text(int column) const;

private:
    std::unique_ptr<sqlite3_stmt, SqliteFinalizer> statement_;
};

// Runs statements that return no rows; SQLITE_OK or the first failure.
int SqliteExec(sqlite3* db, const char* sql) noexcept;

// A failure as SQLite told it, taken at once: the next call on the
// connection (a ROLLBACK, say) replaces its message with its own.
struct SqliteError {
    int Rc = SQLITE_OK;
    int SystemErrno = 0; // what the system said under it, 0 if nothing
    std::string Message; // SQLite's words, empty if none
};
SqliteError SqliteErrorOf(sqlite3* db, int rc);
