#include "control_protocol.h"

#include <gtest/gtest.h>

namespace {

TEST(ControlProtocol, FieldsKeepBlanksAndEmptiesAcrossALine)
{
    const std::vector<std::string> fields{"strings", "morvena", "Sotra Sens ", ""};
    const std::string line = ControlProtocol::JoinLine(fields);
    EXPECT_EQ(line.back(), '\n');
    EXPECT_EQ(ControlProtocol::SplitLine(line), fields);
}

TEST(ControlProtocol, SeparatorsInsideAFieldCannotSplitIt)
{
    EXPECT_EQ(ControlProtocol::SplitLine(ControlProtocol::JoinLine({"a\tb\nc"})), std::vector<std::string>{"a b c"});
}

TEST(ControlProtocol, RepliesParse)
{
    const ControlProtocol::Reply ok = ControlProtocol::ParseReply(
        ControlProtocol::FormatOk({{"temp", "23"}, {"product", "Sotra Sens "}, {"eq", "a=b"}}));
    ASSERT_TRUE(ok.Ok);
    EXPECT_EQ(ok.Values.at("temp"), "23");
    EXPECT_EQ(ok.Values.at("product"), "Sotra Sens ");
    EXPECT_EQ(ok.Values.at("eq"), "a=b");

    const ControlProtocol::Reply err = ControlProtocol::ParseReply(ControlProtocol::FormatError("unknown field x"));
    EXPECT_FALSE(err.Ok);
    EXPECT_EQ(err.Error, "unknown field x");
    EXPECT_FALSE(ControlProtocol::ParseReply("").Ok);
}

} // namespace
