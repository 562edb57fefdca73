#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <memory>
#include <string>

#include "m_string.h"
#include "object_factory.h"

namespace {

struct StringCase {
    const char* Name;
    MString Made;
    std::u16string Text;
};

TEST(MStringTest, MadeAndJoined)
{
    const StringCase cases[] = {
        {"int64 min", MString(std::numeric_limits<std::int64_t>::min()), u"-9223372036854775808"},
        {"int64 max", MString(std::numeric_limits<std::int64_t>::max()), u"9223372036854775807"},
        {"zero", MString(std::int64_t{0}), u"0"},
        {"negative", MString(std::int64_t{-7}), u"-7"},
        {"no text", MString(static_cast<const char16_t*>(nullptr)), u""},
        {"empty text", MString(u""), u""},
        {"text and number", u"ComId=" + MString(std::int64_t{3}), u"ComId=3"},
        {"with empty", MString(u"abc") + MString(), u"abc"},
        {"empty with", MString() + MString(u"abc"), u"abc"},
        {"empty with empty", MString() + MString(), u""},
    };
    for (const StringCase& c : cases) {
        SCOPED_TRACE(c.Name);
        EXPECT_EQ(c.Made.View(), c.Text);
        EXPECT_EQ(c.Made.Length(), static_cast<std::int32_t>(c.Text.size()));
        EXPECT_EQ(c.Made.Text()[c.Made.Length()], u'\0');
    }
    EXPECT_EQ(MString::TextLength(nullptr), 0);
    EXPECT_EQ(MString::TextLength(u""), 0);
}

struct Record {
    int Value = 0;
};
using RecordList = ObjectFactoryT<Record, Record*, Record**>;

TEST(ObjectFactoryTest, ResizeAndRemove)
{
    RecordList list;
    ASSERT_TRUE(list.Resize(3));
    Record* const first = list.Items[0];
    Record* second = list.Items[1];
    Record* const third = list.Items[2];

    EXPECT_TRUE(list.Resize(3)); // same count: nothing changes
    EXPECT_EQ(list.Count, 3);
    EXPECT_EQ(list.Items[0], first);

    const auto stranger = std::make_unique<Record>();
    Record* strangerPointer = stranger.get();
    EXPECT_FALSE(list.Remove(strangerPointer));
    EXPECT_EQ(strangerPointer, stranger.get());
    EXPECT_EQ(list.Count, 3);

    EXPECT_TRUE(list.Remove(second));
    EXPECT_EQ(second, nullptr);
    ASSERT_EQ(list.Count, 2);
    EXPECT_EQ(list.Items[0], first);
    EXPECT_EQ(list.Items[1], third);

    EXPECT_TRUE(list.Resize(0));
    EXPECT_EQ(list.Count, 0);
    EXPECT_EQ(list.Items, nullptr);
}

} // namespace
