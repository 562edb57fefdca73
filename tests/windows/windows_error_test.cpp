#include <gtest/gtest.h>

#include "windows_error.h"

namespace {

TEST(OpenFailure, AccessDeniedIsAPermissionProblem)
{
    const HidOpenResult result = OpenFailure("\\\\?\\hid#sensor", ERROR_ACCESS_DENIED);
    EXPECT_EQ(result.Handle, nullptr);
    EXPECT_EQ(result.Failure, HidFailure::NoAccess);
    EXPECT_NE(result.Message.find("\\\\?\\hid#sensor"), std::string::npos) << result.Message;
    EXPECT_NE(result.Message.find("(error 5)"), std::string::npos) << result.Message;
}

TEST(OpenFailure, OtherErrorsAreNot)
{
    for (DWORD error :
        {DWORD{ERROR_FILE_NOT_FOUND}, DWORD{ERROR_SHARING_VIOLATION}, DWORD{ERROR_DEVICE_NOT_CONNECTED}}) {
        const HidOpenResult result = OpenFailure("path", error);
        EXPECT_FALSE(IsAccessRefusal(result.Failure)) << error;
        EXPECT_NE(result.Message.find("(error " + std::to_string(error) + ")"), std::string::npos) << result.Message;
    }
}

TEST(SystemErrorText, HasNoTrailingPunctuationOrLineBreak)
{
    const std::string text = SystemErrorText(ERROR_FILE_NOT_FOUND);
    EXPECT_EQ(text.find('\r'), std::string::npos) << text;
    EXPECT_EQ(text.find('\n'), std::string::npos) << text;
    EXPECT_NE(text.rfind(" (error 2)"), std::string::npos) << text;
    EXPECT_NE(text.substr(0, text.rfind(" (error")).back(), '.') << text;
}

TEST(SystemErrorText, UnknownCodeStillNamesTheCode)
{
    EXPECT_EQ(SystemErrorText(0x2DEADBEF), "unknown error (error " + std::to_string(0x2DEADBEF) + ")");
}

} // namespace
