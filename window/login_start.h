#pragma once

#include <QString>

// "Start at login": the program started in the tray when the user logs in.
// An XDG autostart entry on Linux, the Run key on Windows.
namespace LoginStart {
bool IsOn();
// Writes or removes the entry; the reason in Russian when it could not be
// done (empty on success). An entry of the same name the program did not
// write is left as it is, and said.
QString Set(bool on, const QString& programPath);
// Where the entry lives, for tests and for the user (a file or a key).
QString Location();
// The entry's text (Linux) for the program at programPath.
QString EntryText(const QString& programPath);
} // namespace LoginStart
