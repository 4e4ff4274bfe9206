// Only the channel's own commands reach a chat server's command addresses: every other
// request of the console (a picture, a file, a list, a page) fails on one before it
// connects, however the address is spelt and on whichever host, scheme or port, and no
// redirect leads one there.
#include <gtest/gtest.h>

#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "NetFixture.h"
#include "net/FileDownload.h"
#include "net/HttpRequestFactory.h"
#include "sim/SimFiles.h"

namespace Kestrum::Test {
namespace {

// The requests `server` received whose path (as the server decoded it) names a command
// address in any letter case.
std::vector<std::string> CommandRequests(const Sim::SimChatServer& server) {
    std::vector<std::string> found;
    for (const auto& request : server.Requests()) {
        std::string path = request.path;
        for (char& c : path) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        for (const char* name : {"/operatorserver", "/operatormanagerserver", "/cbserver"})
            if (path.find(name) != std::string::npos) {
                found.push_back(request.method + " " + request.path + "?" + request.query);
                break;
            }
    }
    return found;
}

class CommandAddressGuard : public NetFixture {
protected:
    void SetUp() override {
        NetFixture::SetUp();
        // A second server on another port of the same host.
        ASSERT_TRUE(other_.Start());
    }
    void TearDown() override {
        other_.Stop();
        NetFixture::TearDown();
    }
    std::string Https(const Sim::SimChatServer& server) const {
        return "https://127.0.0.1:" + std::to_string(server.Port());
    }

    Sim::SimChatServer other_;
};

TEST_F(CommandAddressGuard, NoRequestButTheChannelsReachesACommandAddress) {
    const std::string own = sim_.BaseUrl();
    const std::string other = other_.BaseUrl();
    // Addresses asked for directly: refused before any connection.
    const std::vector<std::string> commands = {
        own + "/OperatorServer?cmd=302&vid=v1",
        own + "/OperatorManagerServer?cmd=403",
        own + "/CBServer?cmd=550",
        other + "/OperatorServer?cmd=302",
        Https(sim_) + "/OperatorServer?cmd=302",
        Https(other_) + "/OperatorServer?cmd=302",
        own + "/operatorSERVER?cmd=302",
        own + "/%4FperatorServer?cmd=302",
        own + "/%254FperatorServer?cmd=302",
        own + "/pic/..%2FOperatorServer?cmd=302",
        own + "/pic%5COperatorServer?cmd=302",
        own + "/OperatorServer;jsessionid=S1?cmd=302",
        own + "//OperatorServer?cmd=302",
    };
    const std::string folder = folder_->File("fetched.bin");
    for (const std::string& url : commands) {
        SCOPED_TRACE(url);
        auto request = Net::HttpRequestFactory::CreateIndyHttpRequest();
        std::string reply;
        EXPECT_FALSE(request->Get(url, reply));
        EXPECT_NE(request->LastError().find("command address"), std::string::npos)
            << request->LastError();
        EXPECT_FALSE(request->Post(url, {{"a", "1"}}, reply));
        std::istringstream body("raw");
        EXPECT_FALSE(request->PostStream(url, body, reply));
        const Net::DownloadResult download = Net::DownloadToFile(url, folder);
        EXPECT_FALSE(download.ok);
        EXPECT_NE(download.error.find("command address"), std::string::npos) << download.error;
    }
    EXPECT_TRUE(sim_.Requests().empty()) << testing::PrintToString(CommandRequests(sim_));
    EXPECT_TRUE(other_.Requests().empty()) << testing::PrintToString(CommandRequests(other_));
    EXPECT_FALSE(std::filesystem::exists(folder));

    // A file whose answer redirects to a command address (on this server, on the other
    // port, relative to the file) is asked for once; the redirect ends there.
    sim_.Files().Redirect("/pic/full.jpg", own + "/OperatorServer?cmd=302");
    sim_.Files().Redirect("/pic/port.jpg", other + "/OperatorServer?cmd=302");
    sim_.Files().Redirect("/pic/relative.jpg", "../OperatorServer?cmd=302");
    for (const char* name : {"/pic/full.jpg", "/pic/port.jpg", "/pic/relative.jpg"}) {
        SCOPED_TRACE(name);
        EXPECT_FALSE(Net::DownloadToFile(own + name, folder).ok);
        auto request = Net::HttpRequestFactory::CreateIndyHttpRequest();
        std::string reply;
        EXPECT_FALSE(request->Get(own + name, reply));
        EXPECT_EQ(sim_.Files().Hits(name), 2u);
    }
    EXPECT_EQ(CommandRequests(sim_), std::vector<std::string>{});
    EXPECT_EQ(CommandRequests(other_), std::vector<std::string>{});

    // The channel's own client still speaks to the command address.
    auto channel = Net::HttpRequestFactory::CreateChannelRequest();
    std::string reply;
    EXPECT_TRUE(channel->Get(own + "/OperatorServer?cmd=327", reply)) << channel->LastError();
    EXPECT_EQ(reply, "1");
    ASSERT_EQ(CommandRequests(sim_).size(), 1u);
    EXPECT_EQ(sim_.Requests().back().Cmd(), 327);
}

}  // namespace
}  // namespace Kestrum::Test
