/*
 * Tests ServerConfig: which address is in use after loading the Server section, the built-in
 * defaults, and how Save rewrites the address list. Save also hands the address in use to the
 * shared state read by GetChosenServerUrl, even when the file cannot be written. Addresses may be
 * set while another thread reads them.
 */
#include <gtest/gtest.h>

#include <thread>

#include "ConfigFixture.h"
#include "config/ServerConfig.h"
#include "util/SharedState.h"

using namespace Kestrum::Velquin::AppConfig;

namespace {

// Copied as a std::string so cases can append paths to it and compare against it.
const std::string kBuiltIn = ServerConfig::kBuiltInServerUrl;

class ServerConfigTest : public Kestrum::Test::ConfigFixture {};

// The current address is the first entry of the list, whatever the index, unless the index is not
// below the count; then it is the built-in URL. A negative count gives an empty list. A missing
// entry becomes the built-in URL, while an empty entry is kept and may be the current address.
TEST_F(ServerConfigTest, ChoosesTheAddressInUseAtLoad) {
    struct Case {
        const char* name;
        const char* section;
        std::string current;
        std::vector<std::string> list;
    } cases[] = {
        {"no file", "", kBuiltIn, {}},
        {"index ignored below the count",
         "VelquinUrlsCount=3\nVelquinUrls.0=U1\nVelquinUrls.1=U2\nVelquinUrls.2=U3\n"
         "CurVelquinUrlIndex=2\n",
         "U1",
         {"U1", "U2", "U3"}},
        {"index not below the count",
         "VelquinUrlsCount=2\nVelquinUrls.0=U1\nVelquinUrls.1=U2\nCurVelquinUrlIndex=2\n",
         kBuiltIn,
         {"U1", "U2"}},
        {"negative index, no list", "VelquinUrlsCount=0\nCurVelquinUrlIndex=-1\n", kBuiltIn, {}},
        {"missing entry is the built-in URL",
         "VelquinUrlsCount=2\nVelquinUrls.0=U1\n",
         "U1",
         {"U1", kBuiltIn}},
        {"empty entry is kept",
         "VelquinUrlsCount=2\nVelquinUrls.0=\nVelquinUrls.1=U2\n",
         "",
         {"", "U2"}},
        {"negative count", "VelquinUrlsCount=-4\nVelquinUrls.0=U1\n", kBuiltIn, {}},
    };
    for (const auto& c : cases) {
        WriteConfig(std::string("[Server]\n") + c.section);
        ServerConfig server(Ini());
        // At load, the current address and GetVelquinUrl are the same.
        EXPECT_EQ(server.GetCurrentUrl(), c.current) << c.name;
        EXPECT_EQ(server.GetVelquinUrl(), c.current) << c.name;
        EXPECT_EQ(server.GetVelquinUrls(), c.list) << c.name;
    }
}

TEST_F(ServerConfigTest, DefaultsWithoutAFile) {
    ServerConfig server(Ini());
    // The update URL is the built-in URL followed by a fixed path.
    EXPECT_EQ(server.GetUpdateUrl(), kBuiltIn + "/product/VelquinUpdate/VelquinUpdate.inf");
    EXPECT_EQ(server.GetWebSiteUrl(), ServerConfig::kBuiltInWebSiteUrl);
}

// SetCurrentUrl leaves entry 0 in place, and Save adds the address in use to the end of the list
// in memory. SetVelquinUrl instead makes that address the whole list: count 1, index 0.
TEST_F(ServerConfigTest, SaveKeepsTheStartAddressAndAppendsTheOneInUse) {
    WriteConfig("[Server]\nVelquinUrlsCount=1\nVelquinUrls.0=http://start\n");
    ServerConfig server(Ini());
    // Cleared so the check sees only what Save publishes.
    Kestrum::Velquin::SetChosenServerUrl("");
    server.SetCurrentUrl("http://d");  // a login answer named another server, no redirect
    server.Save();
    EXPECT_EQ(Ini().ReadString("Server", "VelquinUrls.0", ""), "http://start");
    EXPECT_EQ(server.GetVelquinUrls(), (std::vector<std::string>{"http://start", "http://d"}));
    EXPECT_EQ(Kestrum::Velquin::GetChosenServerUrl(), "http://d");
    // A second save does not append again.
    server.Save();
    EXPECT_EQ(server.GetVelquinUrls().size(), 2u);

    server.SetVelquinUrl("http://e");  // a redirect to the server whose base is E
    server.Save();
    const auto ini = Ini();
    EXPECT_EQ(ini.ReadString("Server", "VelquinUrls.0", ""), "http://e");
    EXPECT_EQ(ini.ReadString("Server", "VelquinUrlsCount", ""), "1");
    EXPECT_EQ(ini.ReadString("Server", "CurVelquinUrlIndex", ""), "0");
}

// The file is rewritten after loading with five entries. With two addresses in memory, Save
// deletes the keys from index 2 up, leaves VelquinUrls.1 as the file has it, and writes the count
// 1.
TEST_F(ServerConfigTest, SaveDeletesOnlyTheKeysBeyondTheList) {
    WriteConfig("[Server]\nVelquinUrlsCount=1\nVelquinUrls.0=U1\n");
    ServerConfig server(Ini());
    server.SetCurrentUrl("U2");  // the list becomes U1, U2
    WriteConfig(
        "[Server]\nVelquinUrlsCount=5\nVelquinUrls.0=U1\nVelquinUrls.1=x1\nVelquinUrls.2=x2\n"
        "VelquinUrls.3=x3\nVelquinUrls.4=x4\n");
    server.Save();
    const auto ini = Ini();
    EXPECT_EQ(ini.ReadString("Server", "VelquinUrls.1", ""), "x1");
    for (const char* key : {"VelquinUrls.2", "VelquinUrls.3", "VelquinUrls.4"})
        EXPECT_FALSE(ini.ValueExists("Server", key)) << key;
    EXPECT_EQ(ini.ReadString("Server", "VelquinUrlsCount", ""), "1");
}

TEST_F(ServerConfigTest, DetectorLearnsTheServerEvenWhenTheFileCannotBeWritten) {
    // A directory at the config file's path makes every write fail.
    std::filesystem::create_directory(dir_.File("Config.ini"));  // no file can be written
    ServerConfig server(Ini());
    Kestrum::Velquin::SetChosenServerUrl("");
    server.SetCurrentUrl("http://chosen");
    server.Save();
    EXPECT_EQ(Kestrum::Velquin::GetChosenServerUrl(), "http://chosen");
}

TEST_F(ServerConfigTest, AddressesCanBeSetWhileAnotherThreadReads) {
    ServerConfig server(Ini());
    std::thread reader([&] {
        for (int i = 0; i < 2000; ++i) {
            const std::string url = server.GetCurrentUrl();
            EXPECT_TRUE(url == kBuiltIn || url.rfind("http://login/", 0) == 0) << url;
        }
    });
    for (int i = 0; i < 2000; ++i) server.SetCurrentUrl("http://login/" + std::to_string(i));
    reader.join();
}

}  // namespace
