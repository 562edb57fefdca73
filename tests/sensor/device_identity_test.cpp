#include <gtest/gtest.h>

#include "device_identity.h"

TEST(DeviceIdentity, AllFourMustMatchExactly)
{
    struct Case {
        std::uint16_t vid;
        std::uint16_t pid;
        std::u16string_view vendor;
        std::u16string_view product;
        bool sensor;
    };
    const Case cases[] = {
        {0x16C0, 0x05DF, u"morvena", u"Sotra Sens", true},
        {0x16C1, 0x05DF, u"morvena", u"Sotra Sens", false},
        {0x16C0, 0x05DE, u"morvena", u"Sotra Sens", false},
        {0x16C0, 0x05DF, u"Morvena", u"Sotra Sens", false}, // case matters
        {0x16C0, 0x05DF, u"morvena", u"Sotra Sens ", false}, // no trimming
        {0x16C0, 0x05DF, u"morvena", u"Sotra", false},
        {0x16C0, 0x05DF, u"", u"", false},
        {0x16C0, 0x05DF, u"morvena", u"Sotra\u00A0Sens", false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(IsSensor(c.vid, c.pid, c.vendor, c.product), c.sensor);
}
