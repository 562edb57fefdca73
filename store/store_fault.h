#pragma once

#include <string>

#include <sqlite3.h>

#include "history_store.h"

// What a failure of SQLite means for the user, in the window's words.
// systemErrno is what the system said under it (sqlite3_system_errno), 0 if
// nothing; detail is SQLite's own message for faults without a name.
StoreStatus StatusOfFault(int rc, int systemErrno, const std::string& detail);
// What stands at the path instead of a history file of ours.
enum class NotOursKind { Database, Folder, NotAFile };
StoreStatus StatusOfNotOurs(NotOursKind kind);
// The status for a file made by a newer program.
StoreStatus StatusOfFutureVersion(int foundVersion);
// The notice for a corrupt file set aside under asideName.
std::string CorruptNotice(const std::string& asideName);
