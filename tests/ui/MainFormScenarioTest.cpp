// End to end in one process: the main window over a session on a real channel to the
// simulated server playing its built-in scenario. The grid shows the scenario's visitors,
// the tree its operators; the quit sends the logout and the window closes with every
// channel thread ended.
#include <gtest/gtest.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QHeaderView>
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

// Visitors come and go over the grid's redraws. While nobody is current a browsing visitor
// that comes becomes current; its row is selected with the redraw. A new web visitor asks
// for its details (324) only while some visitor is current. A click on a row makes its
// visitor current; a click on the header with more than one row lets the current visitor
// go until the next redraw brings back the selected row's visitor. The record pane asks
// for the card (334) and stored chats (336) only of visitors that were current.
TEST_F(MainFormScenario, WhoIsCurrentFollowsArrivalsClicksAndTheSelectedRow) {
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
                                                       {"vtp", "0"},
                                                       {"vna", "访客" + id},
                                                       {"etm", std::to_string(tm)},
                                                       {"ip", "10.0.0.8"},
                                                       {"ckid", "ck-" + id},
                                                       {"tms", "1"}}));
    };
    auto leave = [&](const std::string& id) {
        sim_.QueueMessage(Sim::SimChatServer::Element(806, ++tm, {{"id", id}, {"ptp", "0"}}));
    };
    // A page opened with a title of its own: the visitor's row is drawn again.
    auto browse = [&](const std::string& id) {
        ++tm;
        sim_.QueueMessage(
            Sim::SimChatServer::Element(817, tm,
                                        {{"vid", id},
                                         {"act", "0"},
                                         {"url", "http://shop.example/" + std::to_string(tm)},
                                         {"na", "page " + std::to_string(tm)}}));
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
    auto clickHeader = [&] {
        QHeaderView* header = grid->horizontalHeader();
        const int column = header->logicalIndex(2);
        const QPoint at(header->sectionViewportPosition(column) + header->sectionSize(column) / 2,
                        header->height() / 2);
        QTest::mouseClick(header->viewport(), Qt::LeftButton, {}, at);
    };
    // The visitors named by the requests of a command.
    auto asked = [&](std::initializer_list<int> commands, const std::string& field) {
        std::set<std::string> ids;
        for (int cmd : commands)
            for (const Sim::RecordedRequest& r : sim_.RequestsFor(cmd)) {
                const std::string text = r.query + "&" + r.body;
                const size_t at = text.find(field + "=");
                if (at == std::string::npos) continue;
                const size_t from = at + field.size() + 1;
                ids.insert(text.substr(from, text.find('&', from) - from));
            }
        return ids;
    };

    struct Step {
        const char* name;
        Ids arrive;
        Ids leave;
        std::string click;
        bool header;  // then a click on the header, and a redraw
        Ids rows;     // the grid's rows once the step's messages are drawn
        std::string current;
    };
    const Step steps[] = {
        {"nobody current, two arrive: the first", {"w1", "w2"}, {}, "", false, {"w1", "w2"}, "w1"},
        {"one leaves and one arrives", {"w3"}, {"w2"}, "", false, {"w1", "w3"}, "w1"},
        {"a click makes a browsing visitor current", {}, {}, "w3", false, {"w1", "w3"}, "w3"},
        {"others arrive and leave", {"w4"}, {"w1"}, "", false, {"w3", "w4"}, "w3"},
        {"the current visitor leaves", {}, {"w3"}, "", false, {"w4"}, ""},
        {"a click, then the header of one row", {}, {}, "w4", true, {"w4"}, "w4"},
        {"one arrives, then the header of two rows", {"w5"}, {}, "", true, {"w4", "w5"}, "w4"},
        {"the current visitor leaves again", {}, {"w4"}, "", false, {"w5"}, ""},
        {"nobody current, one arrives", {"w6"}, {}, "", false, {"w5", "w6"}, "w6"},
    };
    std::set<std::string> everCurrent;
    for (const Step& step : steps) {
        SCOPED_TRACE(step.name);
        for (const std::string& id : step.leave) leave(id);
        for (const std::string& id : step.arrive) arrive(id);
        if (!step.click.empty()) click(step.click);
        ASSERT_TRUE(PumpUntil([&] { return rows() == step.rows; }))
            << "the rows never became the step's: " << testing::PrintToString(rows());
        if (!step.current.empty()) {
            // The visitor made current shows its card and its stored chats.
            ASSERT_TRUE(PumpUntil([&] {
                return asked({334}, "visitorid").count(step.current) > 0 &&
                       asked({336}, "visitorid").count(step.current) > 0;
            }));
        }
        EXPECT_EQ(current(), step.current);
        EXPECT_EQ(selected(), step.current.empty() ? Ids{} : Ids{step.current});
        if (!step.current.empty()) everCurrent.insert(step.current);
        if (step.header) {
            clickHeader();
            const bool several = step.rows.size() > 1;
            EXPECT_EQ(current(), several ? "" : step.current) << "after the header click";
            EXPECT_EQ(selected(), Ids{step.current}) << "the selection stays";
            browse(step.rows.front());
            ASSERT_TRUE(PumpUntil([&] { return current() == step.current; }))
                << "the redraw never made the selected row's visitor current";
            EXPECT_EQ(selected(), Ids{step.current});
        }
        const std::set<std::string> records = asked({334, 336}, "visitorid");
        EXPECT_TRUE(
            std::includes(everCurrent.begin(), everCurrent.end(), records.begin(), records.end()))
            << "the record pane asked for a visitor never current";
    }
    // Details were asked for the web visitors that came while some visitor was current.
    EXPECT_EQ(asked({324}, "visitorID"), (std::set<std::string>{"w2", "w3", "w4", "w5"}));
}

}  // namespace
