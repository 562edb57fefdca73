#include "corrupt_file.h"

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <system_error>

namespace {

std::string Stamp(std::int64_t nowMs)
{
    using namespace std::chrono;
    const sys_seconds seconds = floor<std::chrono::seconds>(sys_time<milliseconds>(milliseconds(nowMs)));
    const sys_days day = floor<days>(seconds);
    const year_month_day date(day);
    const hh_mm_ss time(seconds - day);
    char text[32];
    std::snprintf(text, sizeof text, "%04d%02u%02u-%02d%02d%02d", static_cast<int>(date.year()),
        static_cast<unsigned>(date.month()), static_cast<unsigned>(date.day()), static_cast<int>(time.hours().count()),
        static_cast<int>(time.minutes().count()), static_cast<int>(time.seconds().count()));
    return text;
}

} // namespace

std::string SetAsideCorrupt(const std::string& path, std::int64_t nowMs, std::string& error)
{
    namespace fs = std::filesystem;
    const std::string base = path + ".corrupt-" + Stamp(nowMs);
    std::string aside = base;
    std::error_code ec;
    for (int n = 2; fs::exists(aside, ec) || fs::exists(aside + "-wal", ec); ++n)
        aside = base + "-" + std::to_string(n);
    fs::rename(path, aside, ec);
    if (ec) {
        error = ec.message();
        return {};
    }
    // The WAL belongs to the file it was written for; without it the set
    // aside copy may lack its last transactions.
    if (fs::exists(path + "-wal", ec))
        fs::rename(path + "-wal", aside + "-wal", ec);
    fs::remove(path + "-shm", ec);
    return aside;
}
