// The exporter's MQTT options: good and bad broker URLs, ports, prefixes and
// credentials files, each refused with a reason that names what is wrong.
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <sys/stat.h>
#include <unistd.h>
#include <gtest/gtest.h>

#include "exporter_options.h"

namespace {

class MqttOptionsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        dir_ = std::filesystem::temp_directory_path() / ("sotra-mqtt-options-" + std::to_string(::getpid()));
        std::filesystem::create_directories(dir_);
    }
    void TearDown() override { std::filesystem::remove_all(dir_); }

    std::string File(const std::string& name, const std::string& text, mode_t mode)
    {
        const std::string path = (dir_ / name).string();
        std::ofstream(path, std::ios::binary) << text;
        ::chmod(path.c_str(), mode);
        return path;
    }

    bool Parse(std::vector<std::string> args, ExporterOptions& options, std::string& error)
    {
        std::vector<std::string_view> views(args.begin(), args.end());
        return ParseExporterOptions(views, options, error);
    }

    std::filesystem::path dir_;
};

TEST_F(MqttOptionsTest, BrokerUrlsGiveHostPortAndTls)
{
    struct Case {
        const char* Url;
        const char* Host;
        int Port;
        bool Tls;
    };
    const Case cases[] = {
        {"mqtt://broker.lan", "broker.lan", 1883, false},
        {"mqtt://192.0.2.7:1884", "192.0.2.7", 1884, false},
        {"mqtts://broker.lan", "broker.lan", 8883, true},
        {"mqtts://broker.lan:443/", "broker.lan", 443, true},
        {"mqtt://[::1]", "::1", 1883, false},
        {"mqtt://[fe80::1]:65535", "fe80::1", 65535, false},
    };
    for (const Case& c : cases) {
        ExporterOptions options;
        std::string error;
        ASSERT_TRUE(Parse({"--mqtt.broker", c.Url}, options, error)) << c.Url << ": " << error;
        EXPECT_EQ(options.Mqtt.Host, c.Host) << c.Url;
        EXPECT_EQ(options.Mqtt.Port, c.Port) << c.Url;
        EXPECT_EQ(options.Mqtt.Tls, c.Tls) << c.Url;
        EXPECT_TRUE(options.Web) << c.Url;
    }
}

TEST_F(MqttOptionsTest, BadCommandLinesAreRefusedWithTheirReason)
{
    const std::string missing = (dir_ / "no-such-file").string();
    const std::string worldReadable = File("world.cred", "user\npass\n", 0644);
    const std::string oneLine = File("one-line.cred", "user:pass", 0600);
    const std::string threeLines = File("three.cred", "user\npass\nmore\n", 0600);
    const std::string noUser = File("no-user.cred", "\npass\n", 0600);
    const std::string ca = File("ca.pem", "-----BEGIN CERTIFICATE-----\n", 0644);
    struct Case {
        std::vector<std::string> Args;
        const char* Reason; // a part of the error
    };
    const std::vector<Case> cases = {
        {{"--mqtt.broker", "http://broker.lan"}, "mqtt://HOST[:PORT]"},
        {{"--mqtt.broker", "broker.lan:1883"}, "mqtt://HOST[:PORT]"},
        {{"--mqtt.broker", "mqtt://"}, "no host"},
        {{"--mqtt.broker", "mqtt://:1883"}, "no host"},
        {{"--mqtt.broker", "mqtt://user:secret@broker.lan"}, "no user or password in the URL"},
        {{"--mqtt.broker", "mqtt://broker.lan:0"}, "port must be a number from 1 to 65535"},
        {{"--mqtt.broker", "mqtt://broker.lan:65536"}, "port must be a number from 1 to 65535"},
        {{"--mqtt.broker", "mqtt://broker.lan:"}, "port must be"},
        {{"--mqtt.broker", "mqtt://broker.lan:+1883"}, "port must be"},
        {{"--mqtt.broker", "mqtt://broker.lan:1883/topic"}, "port must be"},
        {{"--mqtt.broker", "mqtt://[::1"}, "no ']'"},
        {{"--mqtt.broker", "mqtt://[broker]:1883"}, "not an IPv6 address"},
        {{"--mqtt.broker", "mqtt://[::1]x"}, "nothing but :PORT"},
        {{"--mqtt.broker", "mqtt://bro ker"}, "no host"},
        {{"--mqtt.broker"}, "--mqtt.broker"},
        {{"--mqtt.credentials-file", missing}, "needs --mqtt.broker"},
        {{"--mqtt.interval", "5"}, "needs --mqtt.broker"},
        {{"--mqtt.broker", "mqtt://b", "--mqtt.credentials-file", missing}, "cannot read"},
        {{"--mqtt.broker", "mqtt://b", "--mqtt.credentials-file", dir_.string()}, "is not a file"},
        {{"--mqtt.broker", "mqtt://b", "--mqtt.credentials-file", worldReadable}, "read by every user"},
        {{"--mqtt.broker", "mqtt://b", "--mqtt.credentials-file", oneLine}, "first line"},
        {{"--mqtt.broker", "mqtt://b", "--mqtt.credentials-file", threeLines}, "nothing more"},
        {{"--mqtt.broker", "mqtt://b", "--mqtt.credentials-file", noUser}, "first line"},
        {{"--mqtt.broker", "mqtt://b", "--mqtt.ca-file", ca}, "needs an mqtts:// broker"},
        {{"--mqtt.broker", "mqtts://b", "--mqtt.ca-file", missing}, "cannot read"},
        {{"--mqtt.broker", "mqtt://b", "--mqtt.topic-prefix", "sotra/#"}, "no wildcard"},
        {{"--mqtt.broker", "mqtt://b", "--mqtt.topic-prefix", "/sotra"}, "no wildcard"},
        {{"--mqtt.broker", "mqtt://b", "--mqtt.topic-prefix", ""}, "no wildcard"},
        {{"--mqtt.broker", "mqtt://b", "--mqtt.discovery-prefix", "home+assistant"}, "no wildcard"},
        {{"--mqtt.broker", "mqtt://b", "--mqtt.interval", "0"}, "from 1 to 3600"},
        {{"--mqtt.broker", "mqtt://b", "--mqtt.interval", "3601"}, "from 1 to 3600"},
        {{"--mqtt.broker", "mqtt://b", "--mqtt.interval", "1.5"}, "from 1 to 3600"},
        {{"--web.disable"}, "nothing to do"},
        {{"--web.disable", "--mqtt.broker", "mqtt://b", "--listen", ":9873"}, "contradict"},
    };
    for (const Case& c : cases) {
        ExporterOptions options;
        std::string error;
        std::string line;
        for (const std::string& arg : c.Args)
            line += "'" + arg + "' ";
        EXPECT_FALSE(Parse(c.Args, options, error)) << line;
        EXPECT_NE(error.find(c.Reason), std::string::npos) << line << "gave: " << error;
    }
}

TEST_F(MqttOptionsTest, CredentialsComeFromTheFileWholeLines)
{
    // Spaces and colons belong to the password; a Windows line end does not.
    const std::string path = File("good.cred", "sotra user\r\n pa ss:wörd \r\n", 0640);
    ExporterOptions options;
    std::string error;
    ASSERT_TRUE(Parse({"--mqtt.broker=mqtts://b", "--mqtt.credentials-file=" + path, "--mqtt.interval=30",
                          "--mqtt.topic-prefix=home/cellar", "--mqtt.no-discovery", "--web.disable"},
        options, error))
        << error;
    EXPECT_EQ(options.Mqtt.Username, "sotra user");
    EXPECT_EQ(options.Mqtt.Password, " pa ss:wörd ");
    EXPECT_EQ(options.Mqtt.IntervalSeconds, 30);
    EXPECT_EQ(options.Mqtt.TopicPrefix, "home/cellar");
    EXPECT_FALSE(options.Mqtt.Discovery);
    EXPECT_FALSE(options.Web);
}

TEST_F(MqttOptionsTest, HelpReadsNoCredentialsFile)
{
    ExporterOptions options;
    std::string error;
    ASSERT_TRUE(Parse(
        {"--mqtt.broker=mqtt://b", "--mqtt.credentials-file", (dir_ / "absent").string(), "--help"}, options, error))
        << error;
    EXPECT_TRUE(options.Help);
}

TEST_F(MqttOptionsTest, WithoutABrokerNothingIsPublished)
{
    ExporterOptions options;
    std::string error;
    ASSERT_TRUE(Parse({}, options, error)) << error;
    EXPECT_FALSE(options.Mqtt.Enabled());
    EXPECT_TRUE(options.Web);
}

} // namespace
