#pragma once

#include <QString>

// "Start at login": the program started in the tray when the user logs in.
// An XDG autostart entry on Linux, the Run key on Windows.
namespace LoginStart {
// What a program may do with the entry, whose place is the monitor's: the
// monitor writes and removes it; the demo only removes one that starts the
// demo (an older demo wrote it), so it never takes the monitor's.
enum class Allowed { WriteAndRemove, RemoveOnly };

// The entry is there and starts the program at programPath in the tray: one
// that starts another program (the demo, another copy) is not this one's.
bool IsOn(const QString& programPath);
// Writes or removes the entry for the program at programPath; the reason in
// Russian when it could not be done (empty on success). An entry of the same
// name the program did not write is left as it is, and said; removing leaves
// an entry that starts another program.
QString Set(bool on, const QString& programPath);
// Where the entry lives, for tests and for the user (a file or a key).
QString Location();
// The entry's text (Linux) for the program at programPath.
QString EntryText(const QString& programPath);
#ifdef _WIN32
// The Run key the entry is kept under: the user's own, unless a test names a
// key of its own (the registry has no folder a test could move, as
// XDG_CONFIG_HOME moves the autostart folder).
void UseRunKey(const QString& key);
#endif
} // namespace LoginStart
