#include <optional>
#include <string>

#include <gtest/gtest.h>

#include "hidraw_path.h"

namespace {

TEST(HidrawDevicePath, InstanceRoundTripsThroughThePath)
{
    const std::string path = ComposeDevicePath({"/dev/hidraw3", "0003:16C0:05DF.0007"});
    EXPECT_EQ(path, "/dev/hidraw3 (0003:16C0:05DF.0007)");
    const HidrawDevicePath split = SplitDevicePath(path);
    EXPECT_EQ(split.Node, "/dev/hidraw3");
    EXPECT_EQ(split.Instance, "0003:16C0:05DF.0007");
}

TEST(HidrawDevicePath, WithoutInstanceThePathIsTheNode)
{
    for (const char* path :
        {"/dev/hidraw3", "/dev/hidraw3 (", "/dev/hidraw3 ()", "/dev/hidraw3 (a/b)", "/dev/hidraw3 (x) tail", ""}) {
        const HidrawDevicePath split = SplitDevicePath(path);
        EXPECT_EQ(split.Node, path);
        EXPECT_EQ(split.Instance, "") << path;
    }
    EXPECT_EQ(ComposeDevicePath({"/dev/hidraw0", ""}), "/dev/hidraw0");
}

TEST(HidrawNodeName, AcceptsOnlyHidrawFollowedByANumber)
{
    struct Case {
        const char* Node;
        std::optional<std::string> Expected;
    };
    const Case cases[] = {
        {"/dev/hidraw3", "hidraw3"},
        {"/dev/hidraw123456789", "hidraw123456789"},
        {"hidraw0", "hidraw0"},
        {"/dev/hidraw", std::nullopt},
        {"/dev/hidraw1234567890", std::nullopt},
        {"/dev/hidrawX", std::nullopt},
        {"/dev/hidraw3/..", std::nullopt},
        {"/dev/../etc/passwd", std::nullopt},
        {"/dev/hidraw3 ", std::nullopt},
        {"", std::nullopt},
    };
    for (const Case& c : cases)
        EXPECT_EQ(HidrawNodeName(c.Node), c.Expected) << c.Node;
}

} // namespace
