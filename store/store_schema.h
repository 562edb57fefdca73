#pragma once

#include <sqlite3.h>

// The file's layout, versioned with PRAGMA user_version. A file of a newer
// version is never written to: its tables may mean something else.
inline constexpr int kStoreSchemaVersion = 1;

struct SchemaOutcome {
    enum class Kind {
        Ready, // tables there, WAL on: write away
        FutureVersion, // made by a newer program: left untouched
        Corrupt, // not a database, or one that fails its check
        Fault, // anything else: Rc says what
    };
    Kind Is = Kind::Fault;
    int Rc = SQLITE_OK;
    int FoundVersion = 0;
};

// Makes a fresh file ours, or checks one that is: the version first (so a
// newer file is not touched, not even by switching it to WAL), then, when
// checkIntegrity, SQLite's quick check, then WAL and the tables.
SchemaOutcome PrepareSchema(sqlite3* db, bool checkIntegrity);
