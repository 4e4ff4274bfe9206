// The login runner against the simulated chat server, driven as the login window drives
// it: the runner's closure posts the result as an AsyDelegate to a window, the test pumps
// that window as the GUI thread and applies the login's changes there.
#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "ChannelTestSupport.h"
#include "NetFixture.h"
#include "net/ChannelEnvironment.h"
#include "net/HttpRequestFactory.h"
#include "net/Loginer.h"
#include "net/SRAgentController.h"
#include "net/TFastServerDetector.h"
#include "platform/AsyDelegate.h"
#include "protocol/up/Login.h"
#include "support/WaitLimit.h"
#include "util/SharedState.h"

using namespace Kestrum;
using namespace Kestrum::Velquin;
using Kestrum::Sim::Fault;
using Kestrum::Sim::LoginReply;
using Kestrum::Sim::SimChatServer;

namespace {

using Kind = LoginDoneEventArgs::Change::Kind;

// The session object as the login runner and the window see it: the own operator ID, the
// channel map with its main channel, the server addresses in the settings and the fast
// URL, changed by a login's recorded changes by the session object's rules. Hosts the
// default channel environment while it lives.
class SessionHost : public Kestrum::Test::FakeHost {
public:
    // The first controller is owned and made the main channel but not put in map_, so
    // ControllerCount starts at 0 until a login change registers a server.
    SessionHost() {
        owned_.push_back(std::make_unique<SRAgentController>());
        main_ = owned_.back().get();
        ChannelEnvironment::Default()->SetHost(this);
    }
    // The host is cleared from the environment only if it is still the installed one. The
    // controllers are moved into a local under the lock and destroyed after the lock is released,
    // once map_ and main_ no longer point at them.
    ~SessionHost() override {
        if (ChannelEnvironment::Default()->GetHost() == this)
            ChannelEnvironment::Default()->SetHost(nullptr);
        std::vector<std::unique_ptr<SRAgentController>> owned;
        {
            std::lock_guard lock(mutex);
            owned.swap(owned_);
            map_.clear();
            main_ = nullptr;
        }
    }

    // Returns an empty string when there is no main channel, as after destruction has begun.
    std::string GetMainSessionId() const override {
        std::lock_guard lock(mutex);
        return main_ ? main_->GetSessionId() : std::string();
    }
    // Counts registered server URLs, not owned controllers: the initial main controller counts
    // only once a change maps it.
    size_t ControllerCount() const override {
        std::lock_guard lock(mutex);
        return map_.size();
    }
    SRAgentController* GetMainController() const {
        std::lock_guard lock(mutex);
        return main_;
    }
    SRAgentController* FindController(const std::string& url) const {
        std::lock_guard lock(mutex);
        auto it = map_.find(url);
        return it == map_.end() ? nullptr : it->second;
    }
    const std::string& GetOperatorId() const { return operatorId_; }

    // An accepting server is served by the main channel; a further server of a list by
    // the channel it has already, else by a new one; either becomes the main channel.
    void ApplyLoginChanges(LoginDoneEventArgs& result) override {
        std::vector<LoginDoneEventArgs::Change> changes;
        // The changes are swapped out of the result, so a result that has been applied reports an
        // empty change list, which the tests check.
        changes.swap(result.changes);
        for (const auto& c : changes) {
            if (c.kind == Kind::OwnOperatorId) {
                operatorId_ = c.text;
            } else if (c.kind == Kind::ServerRedirected) {
                AppConfig::ServerConfig::Instance().SetVelquinUrl(c.text);
            } else {
                AppConfig::ServerConfig::Instance().SetCurrentUrl(c.text);
                TFastServerDetector::GetInstance().SetFastUrl(c.text);
                // A list entry also goes to the main channel while no server is registered yet.
                // This is how the first entry of a server list takes the initial controller and
                // later entries get their own.
                const bool toMain = c.kind == Kind::ServerAccepted || ControllerCount() == 0;
                SRAgentController* target = toMain ? GetMainController() : FindController(c.text);
                // Holds a newly made controller until it is pushed into owned_ under the lock;
                // target points into it in the meantime.
                std::unique_ptr<SRAgentController> made;
                if (!target) {
                    made = std::make_unique<SRAgentController>(c.sessionId, c.text);
                    target = made.get();
                }
                target->SetBaseUrl(c.text);
                target->SetSessionId(c.sessionId);
                // ControllerCount and GetMainController take this same mutex themselves, so they
                // are called before the lock is taken here.
                std::lock_guard lock(mutex);
                if (made) owned_.push_back(std::move(made));
                map_[c.text] = target;
                // Every server change, whether accepted or a list entry, makes its controller the
                // main one, so the last entry applied ends as the main channel.
                main_ = target;
            }
        }
    }

private:
    std::string operatorId_;
    std::vector<std::unique_ptr<SRAgentController>> owned_;
    // Keyed by server URL; the pointers do not own and point into owned_.
    std::map<std::string, SRAgentController*> map_;
    SRAgentController* main_ = nullptr;
};

// A login's arguments with the test's operator.
struct LoginInput : Loginer::Arguments {
    // Only these fields are set; token, vcode, ssoLogin and delay keep the defaults of
    // Loginer::Arguments.
    LoginInput() {
        companyId = "c1";
        operatorId = "op1";
        password = "pw";
        status = "1";
        onir = "0";
    }
};

// rtp 1 is an accepting receipt, naming the server to use when one is given.
LoginReply Accept(std::string server = {}) {
    LoginReply r;
    r.rtp = 1;
    r.server = std::move(server);
    return r;
}

// rtp 0 is a refusal with the server's text and, for impt, the address of a verification picture.
LoginReply Refuse(std::string text, std::string impt = {}) {
    LoginReply r;
    r.rtp = 0;
    r.text = std::move(text);
    r.impt = std::move(impt);
    return r;
}

// rtp 2 is a redirect to the full login address in target.
LoginReply Redirect(std::string target) {
    LoginReply r;
    r.rtp = 2;
    r.server = std::move(target);
    return r;
}

// rtp 3 is a server list whose entries are joined with '|': {"a","b"} becomes "a|b".
LoginReply List(const std::vector<std::string>& servers) {
    LoginReply r;
    r.rtp = 3;
    for (const auto& s : servers) r.server += (r.server.empty() ? "" : "|") + s;
    return r;
}

// Serves an "https://" address from the plain simulated server: the runner sees (and
// decides on) the secure scheme, the transfer goes to the same host and port over http.
class TlsTerminatingRequest : public Net::HttpRequest {
public:
    explicit TlsTerminatingRequest(std::unique_ptr<Net::HttpRequest> inner)
        : inner_(std::move(inner)) {}
    static std::string Plain(std::string url) {
        if (url.rfind("https://", 0) == 0) url.replace(0, 8, "http://");
        return url;
    }
    void SetProxy(const std::string& s, int p, const std::string& u,
                  const std::string& pw) override {
        inner_->SetProxy(s, p, u, pw);
    }
    bool Get(const std::string& url, std::string& reply) override {
        return inner_->Get(Plain(url), reply);
    }
    bool Post(const std::string& url, const Net::FormFields& f, std::string& reply) override {
        return inner_->Post(Plain(url), f, reply);
    }
    bool PostStream(const std::string& url, std::istream& body, std::string& reply) override {
        return inner_->PostStream(Plain(url), body, reply);
    }
    // Session calls are forwarded as they are, so the inner request keeps all cookie handling.
    std::string GetSessionId() override { return inner_->GetSessionId(); }
    void SetSessionId(const std::string& id) override { inner_->SetSessionId(id); }
    int32_t Post_MSG(const std::string& url, const Net::FormFields& f, int a, int b,
                     int c) override {
        return inner_->Post_MSG(Plain(url), f, a, b, c);
    }
    int32_t Get_MSG(const std::string& url, int a, int b, int c) override {
        return inner_->Get_MSG(Plain(url), a, b, c);
    }
    void SetStopSignal(std::shared_ptr<Platform::StopSignal> stop) override {
        inner_->SetStopSignal(std::move(stop));
    }

private:
    std::unique_ptr<Net::HttpRequest> inner_;
};

class LoginerTest : public Kestrum::Test::NetFixture {
protected:
    void SetUp() override {
        NetFixture::SetUp();
        // The current and the persisted address both start at the simulator, so a test can tell
        // which of them a login changed.
        AppConfig::ServerConfig::Instance().SetCurrentUrl(sim_.BaseUrl());
        AppConfig::ServerConfig::Instance().SetVelquinUrl(sim_.BaseUrl());
        host_ = std::make_unique<SessionHost>();
        loginer_ = std::make_unique<Loginer>();
        // The handler runs on the runner's thread: it only counts and posts the result to the
        // window, which applies it on the test thread while pumping.
        loginer_->SetOnLoginDone([this](Loginer* sender, std::unique_ptr<LoginDoneEventArgs> r) {
            ++fired_;
            PostAsyDelegate(window_, "OnLoginDoneImpl", reinterpret_cast<std::intptr_t>(sender),
                            Platform::Payload(std::move(r)));
        });
    }
    void TearDown() override {
        // The Loginer goes first because its runners were given the host's pointer.
        loginer_.reset();
        host_.reset();
        NetFixture::TearDown();
    }

    void Start(const LoginInput& in = {}) { loginer_->Login(in); }
    // The window's side: waits for the result, applies the login's changes on this
    // ("GUI") thread and hands the result back.
    std::unique_ptr<LoginDoneEventArgs> Await(int timeoutMs = Kestrum::Test::WaitLimitMs(15000)) {
        // Pumps the window in 50 ms slices until a result arrives or the limit passes. It returns
        // null on timeout, and results are taken oldest first.
        const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
        while (results_.empty() && std::chrono::steady_clock::now() < until) window_.PumpFor(50);
        if (results_.empty()) return nullptr;
        auto r = std::move(results_.front());
        results_.erase(results_.begin());
        return r;
    }
    std::unique_ptr<LoginDoneEventArgs> Run(const LoginInput& in = {}) {
        Start(in);
        return Await();
    }
    // Nothing more is reported for a while.
    void ExpectNoFurtherResult() {
        // The pause gives a late post time to arrive, and the single pump delivers it if one came.
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
        window_.Pump();
        EXPECT_TRUE(results_.empty());
    }
    // A request factory whose GETs wait at most about a second for data.
    void UseShortReadTimeOut() {
        loginer_->SetRequestFactory([]() -> std::unique_ptr<Net::HttpRequest> {
            auto r = Net::HttpRequestFactory::CreateChannelRequest();
            r->SetTimerInterval(2000);
            return r;
        });
    }
    void UseHttpsAddresses() {
        loginer_->SetRequestFactory([]() -> std::unique_ptr<Net::HttpRequest> {
            // Every request of the login goes through TlsTerminatingRequest, so https addresses
            // reach the plain simulator.
            return std::make_unique<TlsTerminatingRequest>(
                Net::HttpRequestFactory::CreateChannelRequest());
        });
    }
    static std::string Https(const std::string& url) { return "https://" + url.substr(7); }

    SRAgentController* Main() const { return host_->GetMainController(); }
    std::string CurrentUrl() const { return AppConfig::ServerConfig::Instance().GetCurrentUrl(); }
    std::string PersistedUrl() const { return AppConfig::ServerConfig::Instance().GetVelquinUrl(); }

    std::unique_ptr<SessionHost> host_;
    std::unique_ptr<Loginer> loginer_;
    std::atomic<int> fired_{0};
    std::vector<std::unique_ptr<LoginDoneEventArgs>> results_;
    // Ignores any message that is not an AsyDelegate named OnLoginDoneImpl. Changes are applied
    // here, on the thread that pumps, before the result is queued.
    Platform::ManualMessageTarget window_{[this](Platform::Message& m) {
        auto delegate = m.payload.Take<Platform::AsyDelegate>();
        if (!delegate || delegate->name != "OnLoginDoneImpl") return;
        auto result = delegate->payload.Take<LoginDoneEventArgs>();
        host_->ApplyLoginChanges(*result);
        results_.push_back(std::move(result));
    }};
};

TEST_F(LoginerTest, AnAcceptedLoginReportsTheReceiptAndChangesNothingBeforeItIsApplied) {
    const std::string named = "http://d.example/velquin";
    LoginReply reply = Accept(named);
    reply.ptp = 5;
    reply.sta = 4;
    reply.oid = "9001";
    reply.plg = "2_2,15_1";
    reply.rm = "r";
    reply.text = "欢迎";
    sim_.SetDefaultLoginReply(reply);
    sim_.SetSessionId("S-ONE");
    SRAgentController* main = Main();
    const std::string mainBaseBefore = main->GetBaseUrl();

    LoginInput in;
    in.token = "T";
    Start(in);
    // The runner has reported, the window has not yet handled it: nothing has changed.
    for (int i = 0; i < 300 * Kestrum::Test::kWaitScale && window_.Pending() == 0; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    // The loop only sleeps and never pumps, so the result stays pending in the window and none of
    // its changes can have been applied yet.
    ASSERT_EQ(window_.Pending(), 1u);
    EXPECT_EQ(CurrentUrl(), sim_.BaseUrl());
    EXPECT_EQ(main->GetBaseUrl(), mainBaseBefore);
    EXPECT_EQ(main->GetSessionId(), "");
    // The main controller exists but no server is registered until the change is applied.
    EXPECT_EQ(host_->ControllerCount(), 0u);
    EXPECT_EQ(host_->GetOperatorId(), "");

    auto r = Await();
    ASSERT_TRUE(r);
    EXPECT_TRUE(r->success);
    EXPECT_TRUE(r->isAdmin);
    EXPECT_TRUE(r->isHidden);
    EXPECT_FALSE(r->oldClient);
    EXPECT_FALSE(r->needVerifyCode);
    EXPECT_EQ(r->oid, "9001");
    EXPECT_EQ(r->rm, "r");
    EXPECT_EQ(r->message, "欢迎");
    EXPECT_EQ(r->server, named);
    EXPECT_EQ(r->sessionID, "S-ONE");
    EXPECT_EQ(r->companyID, "c1");
    EXPECT_EQ(r->operatorID, "op1");
    EXPECT_EQ(r->password, "pw");
    EXPECT_EQ(r->token, "T");
    EXPECT_TRUE(r->permissions.Get(4) && r->permissions.Get(5) && r->permissions.Get(25));
    EXPECT_FALSE(r->permissions.Get(0));
    // Await hands the result back only after ApplyLoginChanges has emptied its change list.
    EXPECT_TRUE(r->changes.empty()) << "applied";

    // Applied on this thread: the main channel serves the named server.
    EXPECT_EQ(CurrentUrl(), named);
    EXPECT_EQ(PersistedUrl(), sim_.BaseUrl()) << "no redirect, so the persisted address stays";
    EXPECT_EQ(TFastServerDetector::GetInstance().GetFastUrl(), named);
    EXPECT_EQ(main->GetBaseUrl(), named);
    EXPECT_EQ(main->GetSessionId(), "S-ONE");
    EXPECT_EQ(host_->FindController(named), main);
    EXPECT_EQ(host_->ControllerCount(), 1u);
    EXPECT_EQ(host_->GetOperatorId(), "op1");

    // One request, with the main channel's (still empty) session.
    auto requests = sim_.RequestsFor(301);
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].path, "/OperatorServer");
    // A Cookie line goes out even with an empty session.
    EXPECT_EQ(requests[0].Header("Cookie"), "JSESSIONID=");
    EXPECT_EQ(fired_, 1);
    ExpectNoFurtherResult();
}

TEST_F(LoginerTest, ARefusalCarriesTheServersTextAndChangesNoChannel) {
    sim_.SetDefaultLoginReply(Refuse("密码错误"));
    auto r = Run();
    ASSERT_TRUE(r);
    EXPECT_FALSE(r->success);
    EXPECT_EQ(r->message, "密码错误");
    EXPECT_FALSE(r->needVerifyCode);
    EXPECT_EQ(host_->ControllerCount(), 0u);
    EXPECT_EQ(Main()->GetSessionId(), "");
    EXPECT_EQ(CurrentUrl(), sim_.BaseUrl());
    EXPECT_EQ(host_->GetOperatorId(), "op1") << "every step sets the own operator ID";
}

TEST_F(LoginerTest, AVerificationPictureIsAskedForAndTheCodeGoesWithTheNextLogin) {
    sim_.QueueLoginReply(Refuse("请输入验证码", sim_.VerifyPictureUrl()));
    auto first = Run();
    ASSERT_TRUE(first);
    EXPECT_FALSE(first->success);
    EXPECT_TRUE(first->needVerifyCode);
    EXPECT_EQ(first->impt, sim_.VerifyPictureUrl());
    EXPECT_EQ(first->message, "请输入验证码");
    EXPECT_FALSE(first->sessionID.empty()) << "the window asks for the picture with it";

    LoginInput in;
    in.vcode = "x7Q2";
    auto second = Run(in);
    ASSERT_TRUE(second);
    EXPECT_TRUE(second->success);
    EXPECT_FALSE(second->needVerifyCode);
    auto requests = sim_.RequestsFor(301);
    ASSERT_EQ(requests.size(), 2u);
    // The first login sends an empty vcode; the second carries the code typed for the picture.
    EXPECT_EQ(requests[0].Param("vcode"), "");
    EXPECT_EQ(requests[1].Param("vcode"), "x7Q2");
}

TEST_F(LoginerTest, TheLoginQueryIsTheRequestOfTheEditionInForce) {
    struct Case {
        const char* name;
        int edition;
        LoginInput in;
    };
    LoginInput relogin;
    relogin.status = "2";
    relogin.onir = "1";
    LoginInput sso;
    sso.ssoLogin = true;
    sso.token = "tok en";
    LoginInput typed;
    typed.vcode = "ab";
    typed.password = "p w@";
    const Case cases[] = {
        {"default edition", 10, typed},
        {"default edition, relogin", 10, relogin},
        {"edition 5", 5, typed},
        {"edition 6 single sign-on", 6, sso},
        {"edition 6 password", 6, relogin},
    };
    // Restores the saved edition code when the test ends, even if an ASSERT returns early from it.
    struct EditionRestorer {
        int saved = GetEditionCode();
        ~EditionRestorer() { SetEditionCode(saved); }
    } restore;
    for (const auto& c : cases) {
        SetEditionCode(c.edition);
        sim_.ClearRequests();
        ASSERT_TRUE(Run(c.in)) << c.name;
        auto requests = sim_.RequestsFor(301);
        ASSERT_EQ(requests.size(), 1u) << c.name;
        const auto& req = requests[0];
        EXPECT_EQ(req.path, "/OperatorServer") << c.name;
        // The request's own timestamp is used when present, else 0, so the expected address is
        // built with the same time the runner used.
        const uint32_t t = req.HasParam("timestamp")
                               ? static_cast<uint32_t>(std::stoul(req.Param("timestamp")))
                               : 0;
        Velquin::Login expected(c.in.companyId, c.in.operatorId, c.in.password, c.in.status,
                                AppConfig::GeneralConfig::Instance().GetProductVersion(), false,
                                c.in.ssoLogin, c.in.vcode, c.in.onir, c.in.token);
        // The whole path and query must equal what Login::BuildUrl produces for that edition and
        // time.
        EXPECT_EQ("/OperatorServer?" + req.query, expected.BuildUrl(c.edition, t)) << c.name;
    }

    // The edition-6 password form (no time stamp) as the server sees it, spelled out once.
    EXPECT_EQ(sim_.RequestsFor(301).back().query,
              "cmd=301&companyID=c1&operatorID=op1&password=pw&status=2&version=6.6&vcode=&onir=1"
              "&isHide=0");
}

TEST_F(LoginerTest, ARedirectIsFollowedUnchangedWithTheSessionAndPersistsTheServerRoot) {
    SimChatServer other;
    other.SetPathPrefix("/velquin");
    ASSERT_TRUE(other.Start());
    other.SetSessionId("S-OTHER");
    // The target has an extra node parameter, which must reach the second server unchanged.
    const std::string target = other.BaseUrl() + "/OperatorServer?cmd=301&companyID=c1&node=2";
    sim_.SetSessionId("S-FIRST");
    sim_.SetDefaultLoginReply(Redirect(target));

    auto r = Run();
    ASSERT_TRUE(r);
    EXPECT_TRUE(r->success);
    EXPECT_EQ(r->sessionID, "S-OTHER");
    EXPECT_EQ(r->server, other.BaseUrl());

    // Only one login reaches the second server: the redirect is followed once and the second
    // server's accepting answer ends the chain.
    auto followed = other.RequestsFor(301);
    ASSERT_EQ(followed.size(), 1u);
    EXPECT_EQ(followed[0].path, "/velquin/OperatorServer");
    EXPECT_EQ(followed[0].query, "cmd=301&companyID=c1&node=2");
    EXPECT_EQ(followed[0].Header("Cookie"), "JSESSIONID=S-FIRST") << "one request object";

    EXPECT_EQ(PersistedUrl(), other.BaseUrl()) << "the root, path included";
    EXPECT_EQ(CurrentUrl(), other.BaseUrl());
    EXPECT_EQ(Main()->GetBaseUrl(), other.BaseUrl());
    EXPECT_EQ(Main()->GetSessionId(), "S-OTHER");
    EXPECT_EQ(fired_, 1);
    other.Stop();
}

TEST_F(LoginerTest, ARedirectLoopEndsWithTheTimeoutText) {
    const std::string target = sim_.BaseUrl() + "/OperatorServer?cmd=301&loop=1";
    // Queued replies are used in order. The second redirect differs only in letter case, so it
    // counts as followed already and the chain stops after two requests.
    sim_.QueueLoginReply(Redirect(target));
    // The same target in other letter case counts as followed already.
    sim_.QueueLoginReply(Redirect("HTTP://127.0.0.1:" + std::to_string(sim_.Port()) +
                                  "/OperatorServer?CMD=301&LOOP=1"));
    auto r = Run();
    ASSERT_TRUE(r);
    EXPECT_FALSE(r->success);
    EXPECT_EQ(r->message, Loginer::kTimeoutText);
    EXPECT_EQ(sim_.CountCmd(301), 2u);
    EXPECT_EQ(host_->ControllerCount(), 0u);
    // A failed chain persists nothing, not even the first redirect's target.
    EXPECT_EQ(PersistedUrl(), sim_.BaseUrl());
    EXPECT_EQ(fired_, 1);
}

TEST_F(LoginerTest, ASecondRedirectInARowIsAcceptedAsAServerListEntry) {
    // The second redirect runs as a list entry (kind 3): with an empty controller map
    // the main channel takes the server.
    sim_.QueueLoginReply(Redirect(sim_.BaseUrl() + "/OperatorServer?cmd=301&hop=1"));
    sim_.QueueLoginReply(Redirect(sim_.BaseUrl() + "/OperatorServer?cmd=301&hop=2"));
    auto r = Run();
    ASSERT_TRUE(r);
    EXPECT_TRUE(r->success);
    // Three requests: the first login and one for each redirect.
    EXPECT_EQ(sim_.CountCmd(301), 3u);
    EXPECT_EQ(host_->ControllerCount(), 1u);
    EXPECT_EQ(host_->FindController(sim_.BaseUrl()), Main());
    EXPECT_EQ(Main()->GetSessionId(), r->sessionID);
}

TEST_F(LoginerTest, AThirdRedirectInARowIsAcceptedWithoutChangingAnyChannel) {
    for (int hop = 1; hop <= 3; ++hop)
        sim_.QueueLoginReply(
            Redirect(sim_.BaseUrl() + "/OperatorServer?cmd=301&hop=" + std::to_string(hop)));
    auto r = Run();
    ASSERT_TRUE(r);
    EXPECT_TRUE(r->success);
    // Four requests, yet no channel, session or current address is changed.
    EXPECT_EQ(sim_.CountCmd(301), 4u);
    EXPECT_EQ(host_->ControllerCount(), 0u);
    EXPECT_EQ(Main()->GetSessionId(), "");
    EXPECT_EQ(CurrentUrl(), sim_.BaseUrl());
}

TEST_F(LoginerTest, RedirectsToEverNewAddressesStopAtTheDepthLimit) {
    // More redirects are queued than the depth allows, so exactly kMaxDepth requests go out before
    // the login fails.
    for (int hop = 1; hop <= Loginer::kMaxDepth + 5; ++hop)
        sim_.QueueLoginReply(
            Redirect(sim_.BaseUrl() + "/OperatorServer?cmd=301&hop=" + std::to_string(hop)));
    auto r = Run();
    ASSERT_TRUE(r);
    EXPECT_FALSE(r->success);
    EXPECT_EQ(sim_.CountCmd(301), static_cast<size_t>(Loginer::kMaxDepth));
    EXPECT_EQ(fired_, 1);
}

TEST_F(LoginerTest, AddressesThatAreNotHttpOrDowngradeToHttpAreRefused) {
    const std::string base = sim_.BaseUrl();
    struct Case {
        const char* name;
        bool https;  // the first request goes to the https form of the server
        LoginReply reply;
    };
    const Case cases[] = {
        {"redirect to ftp", false, Redirect("ftp://127.0.0.1/OperatorServer?cmd=301")},
        {"redirect to a file", false, Redirect("file:///etc/OperatorServer?cmd=301")},
        {"redirect https to http", true, Redirect(base + "/OperatorServer?cmd=301&x=1")},
        {"list entry https to http", true, List({base})},
        {"list entry not http", false, List({"javascript:alert(1)"})},
        {"accepted server not http", false, Accept("file:///tmp")},
        {"accepted server https to http", true, Accept(base)},
    };
    UseHttpsAddresses();
    for (const auto& c : cases) {
        // The https cases start from the https form of the server, so a plain http target counts
        // as a downgrade.
        AppConfig::ServerConfig::Instance().SetCurrentUrl(c.https ? Https(base) : base);
        sim_.ClearRequests();
        sim_.QueueLoginReply(c.reply);
        auto r = Run();
        ASSERT_TRUE(r) << c.name;
        EXPECT_FALSE(r->success) << c.name;
        // Only the first request was sent; the refused address was never asked.
        EXPECT_EQ(sim_.CountCmd(301), 1u) << c.name << ": nothing followed";
        EXPECT_EQ(host_->ControllerCount(), 0u) << c.name;
        EXPECT_EQ(PersistedUrl(), base) << c.name;
    }
    EXPECT_NE(Kestrum::Test::LogText().find("refused a redirect"), std::string::npos);
}

// A server that answers every login with a list naming itself: each server is logged in
// to once per chain, and the chain ends with a result instead of multiplying requests.
TEST_F(LoginerTest, AListInsideAListEndsTheChain) {
    // Lists of two and of three entries all name the simulator itself. Either way two requests go
    // out, because a server is logged in to once per chain however often it is listed.
    for (int entries : {2, 3}) {
        SCOPED_TRACE(entries);
        sim_.ClearRequests();
        sim_.SetDefaultLoginReply(List(std::vector<std::string>(entries, sim_.BaseUrl())));
        auto r = Run();
        ASSERT_TRUE(r);
        EXPECT_FALSE(r->success);
        EXPECT_EQ(sim_.CountCmd(301), 2u) << "the first request and the server once";
    }
}

TEST_F(LoginerTest, AnHttpsServerListKeepsItsHttpsEntriesAndDropsTheDowngrade) {
    SimChatServer b;
    ASSERT_TRUE(b.Start());
    UseHttpsAddresses();
    AppConfig::ServerConfig::Instance().SetCurrentUrl(Https(sim_.BaseUrl()));
    // The list holds b's http form, a downgrade from the https current address, and its https
    // form; only the https one is asked.
    sim_.SetDefaultLoginReply(List({b.BaseUrl(), Https(b.BaseUrl())}));
    b.SetDefaultLoginReply(Accept(Https(b.BaseUrl())));
    auto r = Run();
    ASSERT_TRUE(r);
    EXPECT_TRUE(r->success);
    EXPECT_EQ(b.CountCmd(301), 1u) << "only the https entry";
    EXPECT_EQ(host_->FindController(Https(b.BaseUrl())), Main());
    b.Stop();
}

TEST_F(LoginerTest, AServerListLogsInToEachServerAndTheLastBecomesTheMainChannel) {
    SimChatServer b;
    SimChatServer c;
    ASSERT_TRUE(b.Start());
    ASSERT_TRUE(c.Start());
    b.SetSessionId("S-B");
    c.SetSessionId("S-C");
    sim_.SetDefaultLoginReply(List({b.BaseUrl(), c.BaseUrl()}));
    SRAgentController* first = Main();

    auto r = Run();
    ASSERT_TRUE(r);
    EXPECT_TRUE(r->success);
    EXPECT_EQ(r->sessionID, "S-C");

    // Each entry got the same login query as the first request.
    const auto asked = sim_.RequestsFor(301);
    ASSERT_EQ(asked.size(), 1u);
    for (SimChatServer* s : {&b, &c}) {
        auto got = s->RequestsFor(301);
        ASSERT_EQ(got.size(), 1u);
        EXPECT_EQ(got[0].query, asked[0].query);
        EXPECT_EQ(got[0].path, "/OperatorServer");
    }
    // b's request is received no later than c's (b < c + 1 ms), so the list is worked through in
    // order.
    EXPECT_LT(b.RequestsFor(301)[0].receivedMs, c.RequestsFor(301)[0].receivedMs + 1);

    ASSERT_EQ(host_->ControllerCount(), 2u);
    EXPECT_EQ(host_->FindController(b.BaseUrl()), first) << "the first takes the main channel";
    SRAgentController* second = host_->FindController(c.BaseUrl());
    ASSERT_NE(second, nullptr);
    EXPECT_NE(second, first);
    EXPECT_EQ(Main(), second) << "the last server is the main channel";
    EXPECT_EQ(first->GetSessionId(), "S-B");
    EXPECT_EQ(second->GetSessionId(), "S-C");
    EXPECT_EQ(second->GetBaseUrl(), c.BaseUrl());
    EXPECT_EQ(CurrentUrl(), c.BaseUrl());
    EXPECT_EQ(TFastServerDetector::GetInstance().GetFastUrl(), c.BaseUrl());
    EXPECT_EQ(fired_, 1);
    ExpectNoFurtherResult();
    b.Stop();
    c.Stop();
}

TEST_F(LoginerTest, AServerListSucceedsWhenAnyServerAcceptedAndFailsWhenNone) {
    SimChatServer b;
    SimChatServer c;
    ASSERT_TRUE(b.Start());
    ASSERT_TRUE(c.Start());
    sim_.SetDefaultLoginReply(List({b.BaseUrl(), c.BaseUrl()}));

    // The last answer refused, yet a server was registered.
    c.QueueLoginReply(Refuse("忙"));
    auto some = Run();
    ASSERT_TRUE(some);
    EXPECT_TRUE(some->success);
    // The operator data are those of the server that accepted, not of the refusal.
    EXPECT_EQ(some->message, "");
    EXPECT_EQ(some->oid, "op1");
    EXPECT_EQ(host_->ControllerCount(), 1u);

    // A fresh session object and the first server again: nobody accepts.
    EXPECT_EQ(CurrentUrl(), b.BaseUrl());
    // The Loginer is reset before the host is replaced, the same order as TearDown. The new
    // handler does not count fired_.
    AppConfig::ServerConfig::Instance().SetCurrentUrl(sim_.BaseUrl());
    loginer_.reset();
    host_ = std::make_unique<SessionHost>();
    loginer_ = std::make_unique<Loginer>();
    loginer_->SetOnLoginDone([this](Loginer* s, std::unique_ptr<LoginDoneEventArgs> res) {
        PostAsyDelegate(window_, "OnLoginDoneImpl", reinterpret_cast<std::intptr_t>(s),
                        Platform::Payload(std::move(res)));
    });
    b.QueueLoginReply(Refuse("no"));
    c.QueueLoginReply(Refuse("no"));
    auto none = Run();
    ASSERT_TRUE(none);
    EXPECT_FALSE(none->success);
    // When no server of a list accepts, the result carries the timeout text.
    EXPECT_EQ(none->message, Loginer::kTimeoutText);
    EXPECT_EQ(host_->ControllerCount(), 0u);
    b.Stop();
    c.Stop();
}

TEST_F(LoginerTest, AServerListAfterARedirectBuildsTheLoginQueryItself) {
    SimChatServer b;
    SimChatServer c;
    ASSERT_TRUE(b.Start());
    ASSERT_TRUE(c.Start());
    sim_.SetDefaultLoginReply(Redirect(b.BaseUrl() + "/OperatorServer?cmd=301&r=1"));
    b.SetDefaultLoginReply(List({c.BaseUrl()}));
    auto r = Run();
    ASSERT_TRUE(r);
    EXPECT_TRUE(r->success);
    auto got = c.RequestsFor(301);
    ASSERT_EQ(got.size(), 1u);
    // The list entry's query is built afresh from the login arguments, not copied from the
    // redirect address, which is why r=1 is missing.
    EXPECT_EQ(got[0].Param("companyID"), "c1");
    EXPECT_EQ(got[0].Param("operatorID"), "op1");
    EXPECT_EQ(got[0].Param("ty"), "common");
    EXPECT_FALSE(got[0].HasParam("r"));
    EXPECT_EQ(host_->FindController(c.BaseUrl()), Main());
    EXPECT_EQ(PersistedUrl(), b.BaseUrl());
    b.Stop();
    c.Stop();
}

TEST_F(LoginerTest, AnswersThatAreNoReceiptFailTheLogin) {
    struct Case {
        const char* name;
        const char* body;  // null: bytes that are not XML
        const char* message;
    };
    const Case cases[] = {
        {"not XML", nullptr, ""},
        {"root without a message", "<r></r>", Loginer::kUnknownErrorText},
        {"receipt without rtp", "<r><m tp=\"808\" tm=\"1\"/></r>", Loginer::kUnknownErrorText},
    };
    for (const auto& c : cases) {
        if (c.body)
            sim_.SetAnswer(301, c.body);
        else
            sim_.AddFault({Fault::Garbage, 301, 1, 0});
        auto r = Run();
        ASSERT_TRUE(r) << c.name;
        EXPECT_FALSE(r->success) << c.name;
        EXPECT_EQ(r->message, c.message) << c.name;
        EXPECT_EQ(host_->ControllerCount(), 0u) << c.name;
        // The answer is cleared before the next case; the garbage fault was already spent on its
        // single request.
        sim_.ClearAnswer(301);
    }
    // One report for each of the three cases.
    EXPECT_EQ(fired_, 3);
}

TEST_F(LoginerTest, AnUnreachableServerReportsTheTimeoutTextOnce) {
    // The current address points at ClosedPort, so the connection itself fails.
    const std::string dead = "http://127.0.0.1:" + std::to_string(Kestrum::Test::ClosedPort());
    AppConfig::ServerConfig::Instance().SetCurrentUrl(dead);
    auto r = Run();
    ASSERT_TRUE(r);
    EXPECT_FALSE(r->success);
    EXPECT_EQ(r->message, Loginer::kTimeoutText);
    EXPECT_EQ(CurrentUrl(), dead);
    EXPECT_EQ(host_->ControllerCount(), 0u);
    EXPECT_EQ(Main()->GetSessionId(), "");
    EXPECT_EQ(fired_, 1);
    ExpectNoFurtherResult();
}

TEST_F(LoginerTest, AServerThatNeverAnswersEndsAtTheReadTimeOut) {
    UseShortReadTimeOut();
    // The first login request stalls with no answer, so only the read time-out of the shortened
    // factory ends it.
    sim_.AddFault({Fault::Stall, 301, 1, 0});
    auto r = Run();
    ASSERT_TRUE(r);
    EXPECT_FALSE(r->success);
    EXPECT_EQ(r->message, Loginer::kTimeoutText);
    EXPECT_EQ(fired_, 1);
    // Stalled requests are released so the simulator can stop.
    sim_.ReleaseStalls();
}

TEST_F(LoginerTest, DestroyingTheLoginerCutsARunningLoginShortAndDropsItsResult) {
    // The program's own read time-out (19 s) is far longer than the stall is waited for.
    sim_.AddFault({Fault::Stall, 301, 1, 0});
    Start();
    ASSERT_TRUE(sim_.WaitForCmd(301, 1, Kestrum::Test::WaitLimitMs(5000)));
    const auto begin = std::chrono::steady_clock::now();
    // The reset must interrupt the request waiting on the stall. It has to return well within 10
    // s, and no result may be reported or posted.
    loginer_.reset();
    const auto took = std::chrono::steady_clock::now() - begin;
    EXPECT_LT(took, std::chrono::seconds(10)) << "interrupted, not waited out";
    EXPECT_EQ(fired_, 0);
    window_.Pump();
    EXPECT_TRUE(results_.empty());
    sim_.ReleaseStalls();
}

TEST_F(LoginerTest, DestroyingTheLoginerDuringTheDelaySendsNothing) {
    LoginInput in;
    // The runner waits this long before sending, so the reset falls inside the delay and no
    // request is ever made.
    in.delay = 60000;
    Start(in);
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    loginer_.reset();
    EXPECT_EQ(sim_.CountCmd(301), 0u);
    EXPECT_EQ(fired_, 0);
}

TEST_F(LoginerTest, ARunnerStoppedBeforeItBeganReportsNothingOneStoppedLaterStillReports) {
    {
        Loginer::RunnerThread runner(loginer_.get(), 1, Loginer::Arguments{}, host_.get(), "",
                                     nullptr);
        // Terminate before Resume means the runner stops before starting its login: no request is
        // sent and nothing is reported.
        runner.Terminate();
        runner.Resume();
        runner.Join();
    }
    EXPECT_EQ(fired_, 0);
    EXPECT_EQ(sim_.CountCmd(301), 0u);

    // The first login is under way when the second starts: both report.
    sim_.AddFault({Fault::Stall, 301, 1, 0});
    Start();
    ASSERT_TRUE(sim_.WaitForCmd(301, 1, Kestrum::Test::WaitLimitMs(5000)));
    LoginInput second;
    second.operatorId = "op2";
    Start(second);
    // The second login's request reaches the server while the first is still stalled, so two
    // runners are in flight at once.
    ASSERT_TRUE(sim_.WaitForCmd(301, 2, Kestrum::Test::WaitLimitMs(5000)));
    sim_.ReleaseStalls();
    auto a = Await();
    auto b = Await();
    ASSERT_TRUE(a && b);
    EXPECT_EQ(fired_, 2);
    // The two results differ in operator ID, so each one comes from its own login.
    EXPECT_NE(a->operatorID, b->operatorID);
    ExpectNoFurtherResult();
}

TEST_F(LoginerTest, SecretsOfTheLoginNeverReachTheLog) {
    LoginInput in;
    in.password = "Pw-9f3kq";
    in.token = "Tk-77zzq";
    in.vcode = "Vc-31xyq";
    sim_.SetSessionId("Sid-5518q");
    ASSERT_TRUE(Run(in));
    const std::string log = Kestrum::Test::LogText();
    // The login URL line must be present, so the log was written, yet none of the password, token,
    // code or session may appear in it.
    EXPECT_NE(log.find("Login url="), std::string::npos);
    for (const char* secret : {"Pw-9f3kq", "Tk-77zzq", "Vc-31xyq", "Sid-5518q"})
        EXPECT_EQ(log.find(secret), std::string::npos) << secret;
}

TEST_F(LoginerTest, WithoutAHandlerTheResultIsDiscarded) {
    // With no handler set, the getter reports an empty callback.
    loginer_->SetOnLoginDone(nullptr);
    EXPECT_FALSE(loginer_->GetOnLoginDone());
    Start();
    ASSERT_TRUE(sim_.WaitForCmd(301, 1, Kestrum::Test::WaitLimitMs(5000)));
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    window_.Pump();
    EXPECT_TRUE(results_.empty());
    // A result that no handler posted is never applied, so no server is registered.
    EXPECT_EQ(host_->ControllerCount(), 0u) << "a result nobody received changes nothing";
}

}  // namespace
