/*
 * Shared command-line plumbing over CLI11. PrepareCommandLine sets up an app with no built-in
 * help, no unknown arguments allowed, and the last value winning; ParseCommandLine runs it and
 * turns a parse exception into a message; ParseWholeNumber checks a bare decimal number within
 * bounds.
 */
#include "command_line.h"

#include <charconv>

#include <CLI/CLI.hpp>

void PrepareCommandLine(CLI::App& app)
{
    app.set_help_flag();
    app.allow_extras(false);
    // A value given twice: the last one counts, as it did before CLI11.
    app.option_defaults()->multi_option_policy(CLI::MultiOptionPolicy::TakeLast);
}

bool ParseCommandLine(CLI::App& app, const std::vector<std::string_view>& args, std::string& error)
{
    // CLI11 takes the arguments last first.
    std::vector<std::string> reversed(args.rbegin(), args.rend());
    try {
        app.parse(reversed);
    } catch (const CLI::ParseError& failure) {
        error = failure.what();
        return false;
    }
    return true;
}

bool ParseWholeNumber(std::string_view text, long first, long last, long& value)
{
    // Checking the first character refuses a sign or a leading space. On any failure, value keeps
    // what it held.
    if (text.empty() || text.front() < '0' || text.front() > '9')
        return false;
    long parsed = 0;
    const auto [end, failure] = std::from_chars(text.data(), text.data() + text.size(), parsed);
    if (failure != std::errc{} || end != text.data() + text.size() || parsed < first || parsed > last)
        return false;
    value = parsed;
    return true;
}
