// End to end in one process: the main window over a session on a real channel to the
// simulated server playing its built-in scenario. The grid shows the scenario's visitors,
// the tree its operators; the quit sends the logout and the window closes with every
// channel thread ended.
#include <gtest/gtest.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QPointer>
#include <QTableView>
#include <QTest>
#include <QToolButton>
#include <QTreeWidget>
#include <algorithm>
#include <functional>
#include <initializer_list>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "SimSessionFixture.h"
#include "config/ConfigModule.h"
#include "net/ChannelEnvironment.h"
#include "net/MainWindowLink.h"
#include "net/ReceivingLiveMessageAgent.h"
#include "net/SRAgentController.h"
#include "net/SendMsgRetryThread.h"
#include "net/SendingLiveMessageAgent.h"
#include "platform/Dialogs.h"
#include "platform/SecretStore.h"
#include "platform/SecretStoreMemory.h"
#include "session/BusinessAgent.h"
#include "sim/ScenarioPlayer.h"
#include "sim/SimChatServer.h"
#include "support/TestSupport.h"
#include "ui/main/TMainForm.h"
#include "ui/widgets/FaceTextEdit.h"
#include "ui/main/operatorchat/OperatorChatPage.h"
#include "ui/main/operators/OperatorTreePanel.h"
#include "ui/main/visitors/VisitorGridModel.h"
#include "ui/main/visitors/VisitorListPanel.h"

using namespace Kestrum;
using namespace Kestrum::Velquin;

namespace {

class MainFormScenario : public Kestrum::Velquin::Test::SimSessionFixture {
protected:
    // The simulated server plays its built-in scenario to a shown window without a tray.
    bool StartScenarioWindow() {
        Sim::ScenarioOptions options;
        options.seed = 7;
        options.timeScale = 10;
        options.me = "op1";
        std::string error;
        if (!sim_.PlayScenario(Sim::DefaultScenarioText(), options, &error)) {
            ADD_FAILURE() << error;
            return false;
        }
        TMainForm::Parts parts;
        parts.trayAvailable = [] { return false; };
        form_ = new TMainForm(agent_.get(), parts);
        form_->show();
        return true;
    }
};

TEST_F(MainFormScenario, VisitorsAndOperatorsShowAndTheQuitLogsOutAndCloses) {
    ASSERT_TRUE(StartScenarioWindow());
    form_->setAttribute(Qt::WA_DeleteOnClose);

    // The company's operators in the tree, the arriving visitors in the grid.
    QTreeWidget* tree = form_->OperatorTree()->TreeViewGroup;
    ASSERT_TRUE(PumpUntil([&] {
        return !tree->findItems(QString::fromUtf8("王芳"), Qt::MatchContains | Qt::MatchRecursive)
                    .isEmpty();
    }));
    VisitorListPanel* list = form_->VisitorList();
    ASSERT_TRUE(PumpUntil([&] {
        return list->SelectQueueGridRowByVisitorID("v1") >= 0 &&
               list->SelectQueueGridRowByVisitorID("v2") >= 0;
    }));
    EXPECT_GE(list->Model()->rowCount(), 2);
    EXPECT_EQ(form_->StatusPanelText(6), QString::fromUtf8("商家登录名:demo"));

    // Quit with nothing open: no question, the logout goes out, the window closes.
    const size_t logoutsBefore = sim_.CountCmd(302);
    QElapsedTimer quit;
    quit.start();
    form_->MenuItem_QuitClick();
    EXPECT_FALSE(form_->isVisible());
    ASSERT_TRUE(PumpUntil([&] { return form_.isNull(); })) << "the window never closed";
    RecordProperty("CloseAfterQuitMs", std::to_string(quit.elapsed()));
    EXPECT_GT(sim_.CountCmd(302), logoutsBefore);
    // The forced close stopped the channel: every one of its threads ends.
    ASSERT_TRUE(PumpUntil([&] {
        return !controller_->GetReceivingAgent()->IsRunning() &&
               !controller_->GetSendingAgent()->IsRunning() &&
               !controller_->GetRetryThread(SRAgentController::RetryThreadId::A)->IsRunning() &&
               !controller_->GetRetryThread(SRAgentController::RetryThreadId::B)->IsRunning() &&
               !controller_->GetRetryThread(SRAgentController::RetryThreadId::C)->IsRunning();
    }));
}

TEST_F(MainFormScenario, TheOperatorChatRefusesAWordTheServerListed) {
    auto* dialogs = new Platform::RecordingDialogs;
    Platform::SetDialogs(std::unique_ptr<Platform::Dialogs>(dialogs));
    ASSERT_TRUE(StartScenarioWindow());
    // The server's word list arrives with the company's settings.
    ASSERT_TRUE(PumpUntil([&] { return agent_->GetServerSettings().sensitiveWordsOn; }));

    OperatorChatPage* page = form_->OperatorChat();
    page->Input()->insertPlainText(QString::fromUtf8("这是假货吗"));
    page->SendButton()->click();
    ASSERT_EQ(dialogs->shown.size(), 1u);
    EXPECT_NE(dialogs->shown[0].text.find("(假货)"), std::string::npos) << dialogs->shown[0].text;
    EXPECT_EQ(page->Input()->CodeText(), "这是假货吗") << "the line stays in the input";
    Platform::SetDialogs(nullptr);
}

// Visitors come and go over the grid's redraws; only the operator changes the visitor in
// front. An arrival or a departure makes nobody current, selects no row and has the record
// pane ask for no card (334) and no stored chats (336); the current browsing visitor stays
// current and selected while others come and go; when it leaves, nobody is current; a
// click on a row makes its visitor current.
TEST_F(MainFormScenario, OnlyTheOperatorChangesTheCurrentVisitor) {
    TMainForm::Parts parts;
    parts.trayAvailable = [] { return false; };
    form_ = new TMainForm(agent_.get(), parts);
    // A laptop's screen: the window at 1366x768, not maximised to the test screen.
    form_->setWindowState(Qt::WindowNoState);
    form_->resize(1366, 768);
    form_->show();
    ASSERT_TRUE(PumpUntil([&] { return form_->size() == QSize(1366, 768); }))
        << form_->width() << "x" << form_->height();
    VisitorListPanel* list = form_->VisitorList();
    QTableView* grid = list->View();
    using Ids = std::vector<std::string>;

    int64_t tm = 1700000000000;
    auto arrive = [&](const std::string& id) {
        ++tm;
        sim_.QueueMessage(Sim::SimChatServer::Element(803, tm,
                                                      {{"vid", id},
                                                       {"vtp", "3"},
                                                       {"vna", "访客" + id},
                                                       {"etm", std::to_string(tm)},
                                                       {"ip", "10.0.0.8"},
                                                       {"ckid", "ck-" + id},
                                                       {"tms", "1"}}));
    };
    auto leave = [&](const std::string& id) {
        sim_.QueueMessage(Sim::SimChatServer::Element(806, ++tm, {{"id", id}, {"ptp", "0"}}));
    };
    auto idOf = [](const QModelIndex& index) {
        return index.data(VisitorGridModel::VisitorIdRole).toString().toStdString();
    };
    // The grid's rows as shown, sorted, and its selected rows.
    auto rows = [&] {
        Ids ids;
        for (int row = 0; row < grid->model()->rowCount(); ++row)
            ids.push_back(idOf(grid->model()->index(row, 0)));
        std::sort(ids.begin(), ids.end());
        return ids;
    };
    auto selected = [&] {
        Ids ids;
        for (const QModelIndex& index : grid->selectionModel()->selectedRows())
            ids.push_back(idOf(index));
        return ids;
    };
    auto current = [&] {
        Visitor* v = agent_->GetCurVisitor();
        return v ? v->ID : std::string();
    };
    auto click = [&](const std::string& id) {
        for (int row = 0; row < grid->model()->rowCount(); ++row) {
            const QModelIndex index = grid->model()->index(row, 2);
            if (idOf(index) != id) continue;
            grid->scrollTo(index);
            QTest::mouseClick(grid->viewport(), Qt::LeftButton, {},
                              grid->visualRect(index).center());
            return;
        }
        ADD_FAILURE() << "no row of " << id;
    };

    struct Step {
        const char* name;
        Ids arrive;
        Ids leave;
        std::string click;
        Ids rows;  // the grid's rows once the step's messages are drawn
        std::string current;
    };
    const Step steps[] = {
        {"nobody current, two arrive", {"w1", "w2"}, {}, "", {"w1", "w2"}, ""},
        {"nobody current, one leaves and one arrives", {"w3"}, {"w1"}, "", {"w2", "w3"}, ""},
        {"nobody current, more arrive", {"w4", "w5"}, {}, "", {"w2", "w3", "w4", "w5"}, ""},
        {"a click makes a browsing visitor current", {}, {}, "w3", {"w2", "w3", "w4", "w5"}, "w3"},
        {"others arrive and leave", {"w6"}, {"w2", "w4"}, "", {"w3", "w5", "w6"}, "w3"},
        {"the current visitor leaves", {}, {"w3"}, "", {"w5", "w6"}, ""},
        {"nobody current again, one arrives", {"w7"}, {}, "", {"w5", "w6", "w7"}, ""},
        {"a click still makes a visitor current", {}, {}, "w7", {"w5", "w6", "w7"}, "w7"},
    };
    // The visitors whose card (334) or stored chats (336) the record pane asked for.
    auto asked = [&](std::initializer_list<int> commands) {
        std::set<std::string> ids;
        for (int cmd : commands)
            for (const Sim::RecordedRequest& r : sim_.RequestsFor(cmd)) {
                const size_t at = r.body.find("visitorid=");
                if (at == std::string::npos) continue;
                const size_t from = at + std::string("visitorid=").size();
                ids.insert(r.body.substr(from, r.body.find('&', from) - from));
            }
        return ids;
    };
    std::set<std::string> chosen;
    for (const Step& step : steps) {
        SCOPED_TRACE(step.name);
        for (const std::string& id : step.leave) leave(id);
        for (const std::string& id : step.arrive) arrive(id);
        if (!step.click.empty()) {
            click(step.click);
            chosen.insert(step.click);
            // The visitor chosen shows its card and its stored chats.
            ASSERT_TRUE(PumpUntil([&] {
                return asked({334}).count(step.click) > 0 && asked({336}).count(step.click) > 0;
            }));
        }
        ASSERT_TRUE(PumpUntil([&] { return rows() == step.rows; }))
            << "the rows never became the step's: " << testing::PrintToString(rows());
        EXPECT_EQ(current(), step.current);
        EXPECT_EQ(selected(), step.current.empty() ? Ids{} : Ids{step.current});
        const std::set<std::string> records = asked({334, 336});
        EXPECT_TRUE(std::includes(chosen.begin(), chosen.end(), records.begin(), records.end()))
            << "the record pane asked for a visitor never chosen";
    }
}

}  // namespace
