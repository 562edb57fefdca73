// The exporter's MQTT options: good and bad broker URLs, ports, prefixes and
// credentials files, each refused with a reason that names what is wrong.
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <gtest/gtest.h>

#include "exporter_options.h"

namespace {

// A CA of the tests' own (P-256, self-signed) and a key: what a CA file
// holds, and what is put there by mistake.
const std::string kCertificate = R"(-----BEGIN CERTIFICATE-----
MIIBhjCCASugAwIBAgIUIVA1W816vWwBBbnPf3C0dh2ad5cwCgYIKoZIzj0EAwIw
GDEWMBQGA1UEAwwNc290cmEtdGVzdC1jYTAeFw0yNjEyMTcyMTMwNThaFw0zNjEy
MTQyMTMwNThaMBgxFjAUBgNVBAMMDXNvdHJhLXRlc3QtY2EwWTATBgcqhkjOPQIB
BggqhkjOPQMBBwNCAATspTrg7XkglAt6lt8wzVbA1DtF3+tU1AOM4H6DXjV591+B
HGdUmmomuaYJXIUWg4WbrYQ7Dqvp7+b2dxmJNjuEo1MwUTAdBgNVHQ4EFgQUxcSO
CxmW8B1U+xi1tmIOBiNMk/0wHwYDVR0jBBgwFoAUxcSOCxmW8B1U+xi1tmIOBiNM
k/0wDwYDVR0TAQH/BAUwAwEB/zAKBggqhkjOPQQDAgNJADBGAiEArcrAofoAtH6s
NdYsWNyH8ktuz3ysxfHsKtDk9UsdzOACIQDjV+2PH5UDSzxymAMQ6mbMFDGJhpf3
53QJ6oO9LDBaDg==
-----END CERTIFICATE-----
)";
const std::string kKey = R"(-----BEGIN PRIVATE KEY-----
MIGHAgEAMBMGByqGSM49AgEGCCqGSM49AwEHBG0wawIBAQQgls8ZJ+cmuWHC2UGK
tQ3X/S8zxleR/gEEMlNhnyhVtbuhRANCAATspTrg7XkglAt6lt8wzVbA1DtF3+tU
1AOM4H6DXjV591+BHGdUmmomuaYJXIUWg4WbrYQ7Dqvp7+b2dxmJNjuE
-----END PRIVATE KEY-----
)";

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
        {"mqtt://127.0.0.1:18830", "127.0.0.1", 18830, false},
        {"mqtt://broker.lan/", "broker.lan", 1883, false},
        {"mqtt://[::1]:1884/", "::1", 1884, false},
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
        EXPECT_TRUE(options.Prometheus.Web) << c.Url;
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
    const std::string emptyCa = File("empty.pem", "", 0644);
    const std::string garbageCa = File("garbage.pem", "not a certificate\n\x01\x02\xff", 0644);
    const std::string keyCa = File("key.pem", kKey, 0644);
    const std::string cutCa = File("cut.pem", kCertificate.substr(0, kCertificate.size() / 2), 0644);
    std::string damaged = kCertificate;
    damaged.erase(damaged.find("\nBggq") + 1, 65); // a line of its base64 gone, its end line kept
    const std::string damagedCa = File("damaged.pem", damaged, 0644);
    const std::string secondCutCa =
        File("second-cut.pem", kCertificate + kCertificate.substr(0, kCertificate.size() - 30), 0644);
    const std::string caDir = (dir_ / "ca-folder").string();
    std::filesystem::create_directories(caDir);
    const std::string longCred = File("long.cred", "user\n" + std::string(5000, 'p') + "\n", 0600);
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
        {{"--mqtt.broker", "mqtt://broker.lan:1883/topic"}, "nothing may follow HOST[:PORT] but '/'"},
        {{"--mqtt.broker", "mqtt://127.0.0.1:18830/topic"}, "nothing may follow HOST[:PORT] but '/'"},
        {{"--mqtt.broker", "mqtt://broker.lan/sotra/status"}, "nothing may follow HOST[:PORT] but '/'"},
        {{"--mqtt.broker", "mqtts://[::1]:8883/x"}, "nothing may follow HOST[:PORT] but '/'"},
        {{"--mqtt.broker", "mqtt://broker.lan//"}, "nothing may follow HOST[:PORT] but '/'"},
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
        {{"--mqtt.broker", "mqtt://b", "--mqtt.credentials-file", longCred}, "too long"},
        {{"--mqtt.broker", "mqtt://b", "--mqtt.ca-file", ca}, "needs an mqtts:// broker"},
        {{"--mqtt.broker", "mqtts://b", "--mqtt.ca-file", missing}, "cannot read"},
        {{"--mqtt.broker", "mqtts://b", "--mqtt.ca-file", emptyCa}, "holds no PEM certificate"},
        {{"--mqtt.broker", "mqtts://b", "--mqtt.ca-file", garbageCa}, "holds no PEM certificate"},
        {{"--mqtt.broker", "mqtts://b", "--mqtt.ca-file", keyCa}, "holds no PEM certificate"},
        {{"--mqtt.broker", "mqtts://b", "--mqtt.ca-file", caDir}, "is not a file"},
        {{"--mqtt.broker", "mqtts://b", "--mqtt.ca-file", ca}, "cut or damaged"},
        {{"--mqtt.broker", "mqtts://b", "--mqtt.ca-file", cutCa}, "cut or damaged"},
        {{"--mqtt.broker", "mqtts://b", "--mqtt.ca-file", damagedCa}, "cut or damaged"},
        {{"--mqtt.broker", "mqtts://b", "--mqtt.ca-file", secondCutCa}, "cut or damaged"},
        {{"--mqtt.client-id", "cellar"}, "needs --mqtt.broker"},
        {{"--mqtt.broker", "mqtt://b", "--mqtt.client-id", ""}, "--mqtt.client-id takes 1 to 64"},
        {{"--mqtt.broker", "mqtt://b", "--mqtt.client-id", "cellar one"}, "--mqtt.client-id takes 1 to 64"},
        {{"--mqtt.broker", "mqtt://b", "--mqtt.client-id", "cellar/#"}, "--mqtt.client-id takes 1 to 64"},
        {{"--mqtt.broker", "mqtt://b", "--mqtt.client-id", std::string(65, 'c')}, "--mqtt.client-id takes 1 to 64"},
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
    EXPECT_FALSE(options.Prometheus.Web);
}

TEST_F(MqttOptionsTest, CredentialsFileForms)
{
    struct Case {
        const char* Name;
        std::string Text;
        const char* User;
        const char* Password;
    };
    const Case cases[] = {
        {"plain", "cellar\nsecret", "cellar", "secret"},
        {"final line break", "cellar\nsecret\n", "cellar", "secret"},
        {"byte-order mark", "\xEF\xBB\xBF" "cellar\nsecret\n", "cellar", "secret"},
        {"byte-order mark and Windows line ends", "\xEF\xBB\xBF" "k\xC3\xA4ller\r\nse cret\r\n", "k\xC3\xA4ller",
            "se cret"},
        {"a mark inside is kept", "cellar\n\xEF\xBB\xBFsecret\n", "cellar", "\xEF\xBB\xBFsecret"},
        {"4096 bytes in all", "cellar\n" + std::string(4096 - 8, 'p') + "\n", "cellar", nullptr},
    };
    for (const Case& c : cases) {
        const std::string path = File("forms.cred", c.Text, 0600);
        ExporterOptions options;
        std::string error;
        ASSERT_TRUE(Parse({"--mqtt.broker=mqtt://b", "--mqtt.credentials-file", path}, options, error))
            << c.Name << ": " << error;
        EXPECT_EQ(options.Mqtt.Username, c.User) << c.Name;
        if (c.Password != nullptr)
            EXPECT_EQ(options.Mqtt.Password, c.Password) << c.Name;
        else
            EXPECT_EQ(options.Mqtt.Password.size(), 4096u - 8) << c.Name;
    }
}

TEST_F(MqttOptionsTest, AHugeCredentialsFileIsNotReadWhole)
{
    // 1 GB, sparse: refused as too long without being read into memory. The
    // check runs in a child held to 256 MB more address space than it has.
    const std::string path = File("huge.cred", "cellar\nsecret\n", 0600);
    std::filesystem::resize_file(path, 1L << 30);
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        long pages = 0;
        std::ifstream("/proc/self/statm") >> pages;
        const rlim_t bound = static_cast<rlim_t>(pages) * static_cast<rlim_t>(::sysconf(_SC_PAGESIZE)) + (256L << 20);
        const rlimit limit{bound, bound};
        ::setrlimit(RLIMIT_AS, &limit);
        int code = 2; // out of memory: the file was read whole
        try {
            ExporterOptions options;
            std::string error;
            const bool parsed = Parse({"--mqtt.broker=mqtt://b", "--mqtt.credentials-file", path}, options, error);
            code = !parsed && error.find("too long") != std::string::npos ? 0 : 1;
        } catch (...) {
        }
        ::_exit(code); // never back into the test runner
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status)) << "killed by signal " << WTERMSIG(status);
    EXPECT_NE(WEXITSTATUS(status), 2) << "ran out of memory reading the file";
    EXPECT_EQ(WEXITSTATUS(status), 0) << "not refused as too long";
}

TEST_F(MqttOptionsTest, ACaFileOfCertificatesAndTheClientIdAreTaken)
{
    // A bundle with a key beside the certificates, as some tools write it.
    const std::string ca = File("bundle.pem", kCertificate + kKey + kCertificate, 0644);
    ExporterOptions options;
    std::string error;
    ASSERT_TRUE(Parse({"--mqtt.broker=mqtts://b", "--mqtt.ca-file", ca, "--mqtt.client-id=cellar-2.b:1"}, options,
        error))
        << error;
    EXPECT_EQ(options.Mqtt.CaFile, ca);
    EXPECT_EQ(options.Mqtt.ClientId, "cellar-2.b:1");
    ASSERT_TRUE(Parse({"--mqtt.broker=mqtts://b"}, options, error)) << error;
    EXPECT_EQ(options.Mqtt.ClientId, "");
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
    EXPECT_TRUE(options.Prometheus.Web);
}

} // namespace
