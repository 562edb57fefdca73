#pragma once

#include <cstdio>

#include "application.h"

// The program's application object, except that the error box is not put up
// (nobody could close it in the guest): each error is printed and counted,
// and a scenario fails when one appears.
class RecordingApplication final : public Application {
public:
    RecordingApplication(int& argc, char** argv) : Application(argc, argv) { }

    int ErrorCount() const { return errors_; }

protected:
    void PresentError(const QString& title, const QString& text) override
    {
        ++errors_;
        std::fprintf(stderr, "error box: %s: %s\n", qPrintable(title), qPrintable(text));
    }

private:
    int errors_ = 0;
};
