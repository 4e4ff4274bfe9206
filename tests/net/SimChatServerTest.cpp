// The simulated server's documents go through the console's own parsers, so the tests
// that use it talk to a peer of the right shape.
#include <gtest/gtest.h>

#include <future>
#include <string>
#include <vector>

#include "NetFixture.h"
#include "net/HttpRequestFactory.h"
#include "protocol/down/AvailableServerUrls.h"
#include "protocol/down/DownBatchCollector.h"
#include "protocol/down/LoginReceipt.h"
#include "support/WaitLimit.h"

using namespace Kestrum;
using namespace Kestrum::Velquin;

namespace {
class SimServerTest : public Kestrum::Test::NetFixture {
protected:
    std::string Fetch(const std::string& pathAndQuery) {
        std::string reply;
        EXPECT_TRUE(request_->Get(sim_.BaseUrl() + pathAndQuery, reply)) << pathAndQuery;
        return reply;
    }
    std::unique_ptr<Net::CurlHttpRequest> request_ =
        Net::HttpRequestFactory::CreateChannelRequest();
};
}  // namespace

TEST_F(SimServerTest, LoginReceiptsParseAsTheConsoleReadsThem) {
    Sim::LoginReply refused;
    refused.rtp = 0;
    refused.impt = sim_.VerifyPictureUrl();
    refused.text = "请输入验证码";
    Sim::LoginReply redirect;
    redirect.rtp = 2;
    redirect.server = "http://other.example/velquin/OperatorServer?cmd=301&companyID=c";
    Sim::LoginReply list;
    list.rtp = 3;
    list.server = "http://a.example|http://b.example";
    sim_.QueueLoginReply(refused);
    sim_.QueueLoginReply(redirect);
    sim_.QueueLoginReply(list);

    struct Expect {
        int rtp;
        std::string server;
        std::string impt;
        std::string text;
    };
    const Expect expected[] = {
        {0, AppConfig::ServerConfig::kBuiltInServerUrl, sim_.VerifyPictureUrl(), "请输入验证码"},
        {2, redirect.server, "", ""},
        {3, list.server, "", ""},
        {1, sim_.BaseUrl(), "", ""},  // the default: accepted, this server
    };
    int n = 0;
    for (const auto& e : expected) {
        LoginReceipt receipt;
        receipt.Restore(Fetch("/OperatorServer?cmd=301&companyID=c&operatorID=o"));
        EXPECT_EQ(receipt.rtp, e.rtp);
        EXPECT_EQ(receipt.server, e.server);
        EXPECT_EQ(receipt.impt, e.impt);
        EXPECT_EQ(receipt.text, e.text);
        EXPECT_EQ(receipt.oid, "op1");
        EXPECT_EQ(request_->GetSessionId(), "SIM-" + std::to_string(++n));
    }
    std::string picture = Fetch("/vcode.bmp");
    EXPECT_EQ(picture.substr(0, 2), "BM");
}

TEST_F(SimServerTest, LongPollIsHeldUntilAMessageIsQueued) {
    sim_.SetPollHoldMs(30000);
    auto poll = std::async(std::launch::async,
                           [&] { return Fetch("/OperatorServer?cmd=303&lastMsgTime=-1"); });
    ASSERT_TRUE(sim_.WaitForCmd(303, 1, Kestrum::Test::WaitLimitMs(5000)));
    EXPECT_EQ(poll.wait_for(std::chrono::milliseconds(50)), std::future_status::timeout);
    sim_.QueueMessage(Sim::SimChatServer::Element(
        803, 1700000000123, {{"vid", "v1"}, {"vna", "a<b"}, {"vtp", "3"}, {"etm", "1"}}));
    sim_.QueueMessage(Sim::SimChatServer::Element(
        801, 1700000000456, {{"vid", "v1"}, {"etm", "1"}, {"wtm", "2"}, {"tms", "1"}}));
    std::string batch = poll.get();  // holds the first message, perhaps both

    DownBatchCollector collector(sim_.BaseUrl());
    collector.Collect(batch);
    ASSERT_FALSE(collector.error) << *collector.error;
    size_t got = collector.items.size();
    if (got < 2) {
        std::string more = Fetch("/OperatorServer?cmd=303&lastMsgTime=1700000000123");
        collector.Collect(more);
        got = collector.items.size();
    }
    EXPECT_EQ(got, 2u);
    EXPECT_EQ(collector.lastMsgTime, 1700000000456);

    // Nothing queued: an empty answer once the hold time is over.
    sim_.SetPollHoldMs(10);
    EXPECT_EQ(Fetch("/OperatorServer?cmd=303&lastMsgTime=1"), "");
}

// With messages kept until a poll acknowledges them, an empty answer queued between two
// parts ends the answer before it, comes once the part before it is acknowledged, and the
// part after it follows; a poll that asks again before acknowledging gets the same part.
TEST_F(SimServerTest, AnEmptyAnswerQueuedBetweenTwoPartsIsAnsweredInItsPlaceWhenPollsAcknowledge) {
    sim_.SetAckByLastMsgTime(true);
    sim_.SetPollHoldMs(10);
    const auto element = [](int64_t tm) {
        return Sim::SimChatServer::Element(813, tm, {{"fid", "v"}}, "line");
    };
    sim_.QueueMessage(element(1));
    sim_.QueueMessage(element(2));
    sim_.QueueEmptyReply();
    sim_.QueueMessage(element(3));
    const auto times = [&](int64_t lastMsgTime) {
        std::string reply = Fetch("/OperatorServer?cmd=303&lastMsgTime=" +
                                  std::to_string(lastMsgTime));
        std::vector<int64_t> out;
        DownBatchCollector collector(sim_.BaseUrl());
        if (!reply.empty()) collector.Collect(reply);
        for (const auto& item : collector.items) out.push_back(item.message->GetTm());
        return out;
    };
    EXPECT_EQ(times(-1), (std::vector<int64_t>{1, 2}));
    EXPECT_EQ(times(-1), (std::vector<int64_t>{1, 2})) << "not acknowledged: the same part";
    EXPECT_EQ(times(2), std::vector<int64_t>{}) << "the empty answer, in its place";
    EXPECT_EQ(times(2), std::vector<int64_t>{3});
    EXPECT_EQ(sim_.QueuedMessageCount(), 1u) << "kept until a poll acknowledges it";
    EXPECT_EQ(times(3), std::vector<int64_t>{});
    EXPECT_EQ(sim_.QueuedMessageCount(), 0u);
    EXPECT_EQ(sim_.AnsweredMessageCount(), 5u);
}

TEST_F(SimServerTest, ServerListParsesWithItsEmptyEntry) {
    sim_.SetServerList({"http://a.example", "", "http://never.example"});
    AvailableServerUrls list;
    list.Restore(Fetch("/OperatorServer?cmd=342"));
    EXPECT_EQ(list.urls,
              (std::vector<std::string>{"http://a.example",
                                        AppConfig::ServerConfig::Instance().GetCurrentUrl()}));
}

TEST_F(SimServerTest, NumericAnswersCountMessageIdsUp) {
    EXPECT_EQ(Fetch("/OperatorServer?cmd=325"), "1001");
    EXPECT_EQ(Fetch("/OperatorServer?cmd=304&rid=1001"), "1002");
    EXPECT_EQ(Fetch("/OperatorServer?cmd=327"), "1");
    EXPECT_EQ(Fetch("/OperatorManagerServer?cmd=410"), "1");
    sim_.SetAnswer(327, "12");
    EXPECT_EQ(Fetch("/OperatorServer?cmd=327"), "12");
    sim_.ClearAnswer(327);
    EXPECT_EQ(Fetch("/OperatorServer?cmd=327"), "1");
}

TEST_F(SimServerTest, AReleaseAfterAStalledRequestIsRecordedLetsItGoAnEarlierOneDoesNot) {
    using Sim::Fault;
    sim_.AddFault({Fault::Stall, 327, 2, 120000});
    // The observer runs once the request is recorded and before its stall begins: the
    // moment a test that saw the request in the log may already release it.
    sim_.SetRequestObserver([this](const Sim::RecordedRequest& r) {
        if (r.Cmd() == 327) sim_.ReleaseStalls();
    });
    auto first = std::async(std::launch::async, [&] { return Fetch("/OperatorServer?cmd=327"); });
    bool answered = first.wait_for(Kestrum::Test::WaitLimit(std::chrono::seconds(10))) ==
                    std::future_status::ready;
    sim_.SetRequestObserver(nullptr);
    sim_.ReleaseStalls();  // lets a stall whose release was lost go, so the test ends
    EXPECT_TRUE(answered) << "the release made before the stall began was lost";
    EXPECT_EQ(first.get(), "1");

    // The releases above came before this request: it stalls until released again.
    auto second = std::async(std::launch::async, [&] { return Fetch("/OperatorServer?cmd=327"); });
    ASSERT_TRUE(sim_.WaitForCmd(327, 2, Kestrum::Test::WaitLimitMs(10000)));
    EXPECT_EQ(second.wait_for(std::chrono::milliseconds(100)), std::future_status::timeout);
    sim_.ReleaseStalls();
    EXPECT_EQ(second.get(), "1");
}
