#pragma once

#include <sqlite3.h>

#include "sqlite_handle.h"

// The file's layout, versioned with PRAGMA user_version. A file of a newer
// version is never written to: its tables may mean something else.
inline constexpr int kStoreSchemaVersion = 1;
// PRAGMA application_id of the files we make ("SoTr"), so that another
// program's database is told from ours even at the same user_version. Files
// of earlier builds have 0 and are told by their tables.
inline constexpr int kStoreApplicationId = 0x536F5472;

struct SchemaOutcome {
    enum class Kind {
        Ready, // tables there, WAL on: write away
        FutureVersion, // made by a newer program: left untouched
        NotOurs, // another program's database: left untouched
        Corrupt, // not a database, or one that fails its check
        Fault, // anything else: Rc says what
    };
    Kind Is = Kind::Fault;
    SqliteError Error; // for Corrupt and Fault
    int FoundVersion = 0;
};

// Makes an empty file ours, or checks one that is. First, reading only:
// whose file it is (a newer program's or another's is not touched, not even
// by switching it to WAL); then, when checkIntegrity, SQLite's quick check;
// then WAL and, in an empty file, the tables. A file with user_version 0 is
// ours to make only while it holds nothing: every build has made its tables
// and set the version in one transaction.
SchemaOutcome PrepareSchema(sqlite3* db, bool checkIntegrity);
