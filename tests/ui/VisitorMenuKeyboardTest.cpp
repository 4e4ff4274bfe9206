// The visitor grid's menu by keyboard in the whole window: a right click on a row, or the
// menu key on the row with the focus, makes that row's visitor current and opens the menu
// with its entries enabled for that visitor; Down reaches the first entry that can be
// chosen and Enter runs it.
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QContextMenuEvent>
#include <QMenu>
#include <QTableView>
#include <QTest>
#include <algorithm>
#include <memory>
#include <string>

#include "protocol/down/FunctionControl.h"
#include "protocol/up/InvitedChat.h"
#include "protocol/up/PickVisitor.h"
#include "session/OperatorTreeFixture.h"
#include "session/VisitorListFixture.h"
#include "ui/main/TMainForm.h"
#include "ui/main/visitors/VisitorFilterModel.h"
#include "ui/main/visitors/VisitorGridModel.h"
#include "ui/main/visitors/VisitorListPanel.h"

namespace Kestrum::Velquin {
namespace {

class VisitorMenuByKeyboard : public Test::VisitorListFixture {
protected:
    void SetUp() override {
        VisitorListFixture::SetUp();
        auto channel = std::make_unique<Velquin::Test::CodeChannel>();
        channel_ = channel.get();
        agent_->AddChannel(std::move(channel));
        agent_->SetController(channel_->GetBaseUrl(), channel_);
        agent_->SetMainController(channel_);
        me_->Status = Operator::kStatusOnline;
        TMainForm::Parts parts;
        parts.trayAvailable = [] { return false; };
        form_ = std::make_unique<TMainForm>(agent_.get(), parts);
        // The server switches the invitation on.
        FunctionControl switches;
        switches.invitation = true;
        agent_->Events().FunctionControl.Raise(&switches);
        form_->show();
        QApplication::processEvents();
    }
    void TearDown() override {
        form_.reset();
        VisitorListFixture::TearDown();
    }
    VisitorListPanel& List() { return *form_->VisitorList(); }
    // The view's index of a visitor's row (after the grid's pass).
    QModelIndex IndexOf(const std::string& id) {
        List().OnBatchUpdateGridDataImpl();
        const int row = List().SelectQueueGridRowByVisitorID(id);
        return List().Proxy()->mapFromSource(List().Model()->index(row, 0));
    }
    void AskForMenu(QContextMenuEvent::Reason reason, const QModelIndex& index) {
        QWidget* viewport = List().View()->viewport();
        const QPoint at = List().View()->visualRect(index).center();
        QContextMenuEvent event(reason, at, viewport->mapToGlobal(at));
        QApplication::sendEvent(viewport, &event);
    }

    Velquin::Test::CodeChannel* channel_ = nullptr;
    std::unique_ptr<TMainForm> form_;
};

}  // namespace

TEST_F(VisitorMenuByKeyboard, DownReachesTheVisitorsFirstEnabledEntryAndEnterRunsIt) {
    struct Row {
        const char* name;
        int state;
        QContextMenuEvent::Reason reason;
        const char* entry;  // the first entry Down reaches
        int command;        // what Enter sends
    };
    const Row rows[] = {
        {"a waiting visitor, right click", 1, QContextMenuEvent::Mouse, "接受对话(&A)",
         PickVisitor::kCode},
        {"a waiting visitor, menu key", 1, QContextMenuEvent::Keyboard, "接受对话(&A)",
         PickVisitor::kCode},
        {"a browsing visitor, right click", 0, QContextMenuEvent::Mouse, "邀请访客(&D)",
         InvitedChat::kCode},
        {"a browsing visitor, menu key", 0, QContextMenuEvent::Keyboard, "邀请访客(&D)",
         InvitedChat::kCode},
    };
    int n = 0;
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const std::string suffix = std::to_string(++n);
        // Another visitor is current: the menu must speak of the row asked for.
        Visitor* other = AddVisitor("other" + suffix, 2);
        OpenChat(other, me_);
        Visitor* v = AddVisitor("v" + suffix, row.state);
        v->ServerUrl = channel_->GetBaseUrl();  // its commands go to this channel
        agent_->SetCurVisitor(other);
        const QModelIndex index = IndexOf(v->ID);
        ASSERT_TRUE(index.isValid());
        if (row.reason == QContextMenuEvent::Keyboard) {
            // The row with the focus, reached by the arrow keys.
            List().View()->setCurrentIndex(index);
        }
        AskForMenu(row.reason, index);
        QMenu* menu = List().GridPopupMenu();
        ASSERT_TRUE(menu->isVisible());
        EXPECT_EQ(agent_->GetCurVisitor(), v);
        channel_->codes.clear();
        QTest::keyClick(menu, Qt::Key_Down);
        ASSERT_NE(menu->activeAction(), nullptr);
        EXPECT_EQ(menu->activeAction()->text().toStdString(), row.entry);
        QTest::keyClick(menu, Qt::Key_Return);
        QApplication::processEvents();
        EXPECT_FALSE(menu->isVisible());
        EXPECT_NE(std::find(channel_->codes.begin(), channel_->codes.end(), row.command),
                  channel_->codes.end());
        agent_->SetVisitorState(v, 16);
        agent_->SetVisitorState(other, 16);
    }
}

// Down and Up pass over entries that cannot be chosen, whatever the style allows.
TEST_F(VisitorMenuByKeyboard, UpAndDownSkipEntriesThatCannotBeChosen) {
    Visitor* v = AddVisitor("w", 1);
    const QModelIndex index = IndexOf(v->ID);
    AskForMenu(QContextMenuEvent::Mouse, index);
    QMenu* menu = List().GridPopupMenu();
    ASSERT_TRUE(menu->isVisible());
    for (int i = 0; i < static_cast<int>(menu->actions().size()) + 2; ++i) {
        QTest::keyClick(menu, i % 3 == 2 ? Qt::Key_Up : Qt::Key_Down);
        QAction* active = menu->activeAction();
        ASSERT_NE(active, nullptr);
        EXPECT_TRUE(active->isEnabled() && active->isVisible() && !active->isSeparator())
            << active->text().toStdString();
    }
    menu->hide();
}

// Without a current visitor and without a row under the pointer there is no menu.
TEST_F(VisitorMenuByKeyboard, NoRowNoVisitorNoMenu) {
    agent_->SetCurVisitor(nullptr);
    List().OnBatchUpdateGridDataImpl();
    QWidget* viewport = List().View()->viewport();
    const QPoint empty(5, viewport->height() - 5);
    QContextMenuEvent event(QContextMenuEvent::Mouse, empty, viewport->mapToGlobal(empty));
    QApplication::sendEvent(viewport, &event);
    EXPECT_FALSE(List().GridPopupMenu()->isVisible());
}

}  // namespace Kestrum::Velquin
