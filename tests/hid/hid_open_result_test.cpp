#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include "hid_backend.h"

namespace {

class NullHandle final : public HidHandle {
public:
    HidTransfer GetFeatureReport(std::uint8_t*, std::size_t) override { return HidTransfer::Moved(0); }
    HidTransfer SendFeatureReport(const std::uint8_t*, std::size_t) override { return HidTransfer::Moved(0); }
};

TEST(HidOpenResult, AFailureAlwaysHasAKindAndWords)
{
    struct Case {
        const char* name;
        HidFailure given;
        std::string message;
        HidFailure kind;
        std::string words;
    };
    const Case cases[] = {
        {"no access", HidFailure::NoAccess, "permission denied on /dev/hidraw7", HidFailure::NoAccess,
            "permission denied on /dev/hidraw7"},
        {"pending", HidFailure::AccessPending, "not yet", HidFailure::AccessPending, "not yet"},
        {"gone", HidFailure::Gone, "unplugged", HidFailure::Gone, "unplugged"},
        {"no kind is an I/O failure", HidFailure::None, "odd", HidFailure::Io, "odd"},
        {"no words get the general ones", HidFailure::Io, "", HidFailure::Io, "cannot open the device"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const HidOpenResult result = HidOpenResult::Failed(c.given, c.message);
        EXPECT_FALSE(result.Ok());
        EXPECT_EQ(result.Handle, nullptr);
        EXPECT_EQ(result.Failure, c.kind);
        EXPECT_EQ(result.Message, c.words);
    }
}

TEST(HidOpenResult, OpenedHoldsTheHandleOrFailsWithoutOne)
{
    const HidOpenResult opened = HidOpenResult::Opened(std::make_unique<NullHandle>());
    EXPECT_TRUE(opened.Ok());
    EXPECT_EQ(opened.Failure, HidFailure::None);
    EXPECT_TRUE(opened.Message.empty());

    const HidOpenResult none = HidOpenResult::Opened(nullptr);
    EXPECT_FALSE(none.Ok());
    EXPECT_EQ(none.Failure, HidFailure::Io);
}

TEST(HidFailure, RefusalsAndTheirNames)
{
    struct Case {
        HidFailure failure;
        bool refusal;
        std::string name;
    };
    const Case cases[] = {
        {HidFailure::None, false, "no failure"},
        {HidFailure::NoAccess, true, "no access"},
        {HidFailure::AccessPending, true, "access pending"},
        {HidFailure::Gone, false, "gone"},
        {HidFailure::Io, false, "I/O error"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(IsAccessRefusal(c.failure), c.refusal);
        EXPECT_EQ(HidFailureName(c.failure), c.name);
    }
}

} // namespace
