#pragma once
// The record dialogs against the simulated chat server: a record manager whose results come
// back through a Qt message target, an in-memory session with one visitor, recorded boxes.
#include <gtest/gtest.h>

#include <QObject>
#include <QWidget>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "LoginTestSupport.h"
#include "crm/MemoryRecordSession.h"
#include "crm/TCRMManager.h"
#include "net/TFastServerDetector.h"
#include "platform/Dialogs.h"
#include "session/BusinessAgent.h"
#include "session/Operator.h"
#include "session/SessionRecordView.h"
#include "session/Visitor.h"
#include "sim/SimChatServer.h"
#include "sim/SimRecords.h"
#include "support/WaitLimit.h"
#include "ui/platform/QtMessageTarget.h"

namespace Kestrum::Test {

// The child of `parent` named `name` (a test failure when there is none).
template <class T>
T* Child(QWidget& parent, const char* name) {
    T* child = parent.findChild<T*>(QString::fromLatin1(name));
    EXPECT_NE(child, nullptr) << name;
    return child;
}

class RecordUiTest : public ::testing::Test {
protected:
    struct Handler : Platform::MessageHandler {
        explicit Handler(Velquin::TCRMManager& m) : manager(m) {}
        void HandleMessage(Platform::Message& message) override {
            manager.HandleRecordDone(message);
        }
        Velquin::TCRMManager& manager;
    };

    void SetUp() override {
        LoginTestApp();
        ASSERT_TRUE(sim.Start());
        Velquin::TFastServerDetector::GetInstance().SetFastUrl(sim.BaseUrl());
        auto recording = std::make_unique<Platform::RecordingDialogs>();
        dialogs = recording.get();
        Platform::SetDialogs(std::move(recording));
        Velquin::RecordSessionView::VisitorInfo v;
        v.id = "v1";
        v.cookieId = "ck1";
        v.serverUrl = sim.BaseUrl();
        session.Add(v);
        session.mainSession = "MAIN";
        session.sessions[sim.BaseUrl()] = "S1";
        manager.SetSession(&session);
        manager.SetResultWindow(&window);
    }
    void TearDown() override {
        manager.Stop();
        manager.SetSession(nullptr);
        sim.Stop();
        Platform::SetDialogs(nullptr);
    }

    // The form bodies the server received for `cmd`, in order.
    std::vector<std::string> Bodies(int cmd) const {
        std::vector<std::string> bodies;
        for (const auto& r : sim.RequestsFor(cmd)) bodies.push_back(r.body);
        return bodies;
    }
    // Pumps until `done` holds (false after the time-out).
    static bool WaitFor(const std::function<bool()>& done, int timeoutMs = WaitLimitMs(10000)) {
        return PumpUntil(done, timeoutMs);
    }
    // Pumps until the answers to every record request made so far were handled (false after
    // the time-out). The command thread sends the requests one at a time in the order made
    // and their answers come back in that order, so once the answer to one more request (a
    // read of a card by its ID, which no visitor's card follows) is in, all earlier ones are.
    bool WaitForAllAnswers() {
        auto in = std::make_shared<bool>(false);
        manager.GetContact("sim-card-2", [in](const Velquin::ContactDetail*) { *in = true; });
        return WaitFor([in] { return *in; });
    }
    // The texts of the boxes shown and asked so far.
    std::vector<std::string> Boxes() const {
        std::vector<std::string> texts;
        for (const auto& b : dialogs->shown) texts.push_back(b.text);
        for (const auto& b : dialogs->asked) texts.push_back(b.text);
        return texts;
    }

    Sim::SimChatServer sim;
    Velquin::MemoryRecordSession session;
    Velquin::TCRMManager manager;
    Handler handler{manager};
    QObject owner;
    Ui::QtMessageTarget window{&owner, &handler};
    Platform::RecordingDialogs* dialogs = nullptr;
};

// The record windows over a session object: the visitor "v1" (cookie "ck1", on the
// simulated server) is current, and the own operator "客服甲" may edit records.
class RecordSessionTest : public RecordUiTest {
protected:
    void SetUp() override {
        RecordUiTest::SetUp();
        agent = std::make_unique<Velquin::BusinessAgent>();
        view = std::make_unique<Velquin::SessionRecordView>(*agent);
        manager.SetSession(view.get());
        v = agent->AddVisitor("v1");
        v->ServerUrl = sim.BaseUrl();
        v->Ckid = "ck1";
        agent->SetCurVisitor(v);
        Velquin::Operator* own = agent->GetOwnOperator();
        own->Name = "客服甲";
        own->Permissions.SetFromCodes("1_1");
    }
    // Another operator changes the card of "v1" on the server: name "张老三", e-mail
    // "lao@example.com".
    void ChangeCardOnServer() {
        auto card = sim.Records().Card("sim-card-1");
        card["na"] = "张老三";
        card["em"] = "lao@example.com";
        sim.Records().PutCard("sim-card-1", card);
    }
    // A fixture frees its windows over the session before calling this.
    void TearDown() override {
        RecordUiTest::TearDown();
        view.reset();
        agent.reset();
    }

    std::unique_ptr<Velquin::BusinessAgent> agent;
    std::unique_ptr<Velquin::SessionRecordView> view;
    Velquin::Visitor* v = nullptr;
};

}  // namespace Kestrum::Test
