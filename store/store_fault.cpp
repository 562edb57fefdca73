/*
 * Turns an SQLite failure, or something at the path the store will not use, into a StoreStatus.
 * Each status carries a state the window can act on and a reason that starts with the shared
 * prefix saying history is not being kept. CorruptNotice gives only the text of a notice, with no
 * state.
 */
#include "store_fault.h"

#include <cerrno>

namespace {
constexpr const char* kNotKept = "История не сохраняется: ";
}

StoreStatus StatusOfFault(int rc, int systemErrno, const std::string& detail)
{
    using State = StoreStatus::State;
    StoreStatus status;
    // Extended result codes keep the primary code in their low byte, so SQLITE_IOERR_WRITE masks
    // to SQLITE_IOERR.
    const int primary = rc & 0xFF;
    // Disk full is tested first, so an I/O error whose errno is ENOSPC reads as a full disk and
    // not as a permission fault or a generic failure.
    if (primary == SQLITE_FULL || systemErrno == ENOSPC) {
        status.Now = State::DiskFull;
        status.Reason = std::string(kNotKept) + "нет места на диске";
    } else if (primary == SQLITE_BUSY || primary == SQLITE_LOCKED) {
        status.Now = State::Locked;
        status.Reason = std::string(kNotKept) + "файл истории занят другой программой";
    } else if (primary == SQLITE_READONLY || primary == SQLITE_CANTOPEN || primary == SQLITE_PERM ||
        primary == SQLITE_AUTH || systemErrno == EACCES || systemErrno == EROFS || systemErrno == EPERM) {
        status.Now = State::NotWritable;
        status.Reason = std::string(kNotKept) + "нет права записи в папку данных или в файл истории";
    } else {
        status.Now = State::Failed;
        status.Reason =
            std::string(kNotKept) + "ошибка базы данных (" + (detail.empty() ? sqlite3_errstr(rc) : detail) + ")";
    }
    return status;
}

StoreStatus StatusOfNotOurs(NotOursKind kind)
{
    StoreStatus status;
    status.Now = StoreStatus::State::NotOurs;
    switch (kind) {
    case NotOursKind::Database:
        status.Reason = std::string(kNotKept) + "файл истории — база данных другой программы; он оставлен как есть";
        break;
    case NotOursKind::Folder: status.Reason = std::string(kNotKept) + "путь к файлу истории — папка, а не файл"; break;
    case NotOursKind::NotAFile:
        status.Reason = std::string(kNotKept) + "путь к файлу истории — не обычный файл (устройство или канал)";
        break;
    }
    return status;
}

StoreStatus StatusOfFutureVersion(int foundVersion)
{
    StoreStatus status;
    status.Now = StoreStatus::State::FutureVersion;
    status.Reason = std::string(kNotKept) + "файл истории записан более новой версией программы (формат " +
        std::to_string(foundVersion) + ") и оставлен как есть";
    return status;
}

std::string CorruptNotice(const std::string& asideName)
{
    return "Файл истории оказался повреждён: он отложен как " + asideName + ", начат новый";
}
