// The record column of the chat page on the common laptop screens: with the main window
// taking the whole screen, every control of the record pane lies inside the window, is
// cut by nothing sideways, and a control that shows a text is at least as wide as the
// text needs. Vertically a control is either visible or reached by scrolling its own tab
// page down (the card form, the record's facts).
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QLabel>
#include <QScrollArea>
#include <QScrollBar>
#include <QTabBar>
#include <QTabWidget>
#include <QTreeWidget>
#include <string>
#include <vector>

#include "notices/SoundPlayer.h"
#include "session/Visitor.h"
#include "session/VisitorListFixture.h"
#include "support/RecordingNotices.h"
#include "ui/main/TMainForm.h"
#include "ui/records/RelatedChatsForm.h"

namespace Kestrum::Velquin {
namespace {

using Test::VisitorListFixture;

class RecordColumnLayoutTest : public VisitorListFixture {
protected:
    void TearDown() override {
        form_.reset();
        VisitorListFixture::TearDown();
    }
    // The window as the product composes it, taking the whole of a `screen`-sized display.
    TMainForm& Make(QSize screen) {
        TMainForm::Parts parts;
        parts.balloonWindows = &balloons_;
        parts.sound = &sound_;
        parts.trayAvailable = [] { return false; };
        form_ = std::make_unique<TMainForm>(agent_.get(), parts);
        form_->showNormal();
        form_->setGeometry(QRect(QPoint(0, 0), screen));
        form_->SelectChatTab();
        QCoreApplication::processEvents();
        return *form_;
    }
    template <class W = QWidget>
    W* Find(const char* name) {
        W* w = form_->findChild<W*>(QString::fromLatin1(name));
        EXPECT_NE(w, nullptr) << name;
        return w;
    }
    // The part of `w` (in window coordinates) that its ancestors leave visible; a page that
    // scrolls down clips it sideways only (what lies below is reached by scrolling).
    QRect Visible(const QWidget* w) const {
        QRect rect(w->mapTo(form_.get(), QPoint(0, 0)), w->size());
        bool sidewaysOnly = false;
        for (const QWidget* p = w->parentWidget(); p && p != form_.get(); p = p->parentWidget()) {
            const auto* area = qobject_cast<const QScrollArea*>(p->parentWidget());
            if (area && area->viewport() == p) sidewaysOnly = true;
            QRect clip(p->mapTo(form_.get(), QPoint(0, 0)), p->size());
            if (sidewaysOnly) clip = QRect(clip.left(), rect.top(), clip.width(), rect.height());
            rect &= clip;
        }
        return rect & QRect(0, rect.top(), form_->width(), rect.height());
    }
    // Checks one control: shown, inside the window, not cut sideways, wide enough for its
    // text, and (unless it lies in a page that scrolls down) not cut in height either.
    void ExpectFits(const char* name, const std::string& where) {
        QWidget* w = Find(name);
        if (!w) return;
        SCOPED_TRACE(where + " " + name);
        ASSERT_TRUE(w->isVisibleTo(form_.get()));
        const QRect whole(w->mapTo(form_.get(), QPoint(0, 0)), w->size());
        const QRect seen = Visible(w);
        EXPECT_GE(whole.left(), 0);
        EXPECT_LE(whole.right(), form_->width() - 1);
        EXPECT_EQ(seen.left(), whole.left()) << "cut on the left";
        EXPECT_EQ(seen.width(), whole.width()) << "cut on the right";
        if (qobject_cast<QLabel*>(w) || qobject_cast<QAbstractButton*>(w)) {
            EXPECT_GE(w->width(), w->minimumSizeHint().width()) << "its text is cut";
        }
        bool scrollsDown = false;
        for (QWidget* p = w->parentWidget(); p; p = p->parentWidget())
            if (qobject_cast<QScrollArea*>(p)) scrollsDown = true;
        if (!scrollsDown) {
            EXPECT_EQ(seen.height(), whole.height()) << "cut in height";
        }
    }
    // Each tab of a tab bar lies whole inside the window.
    void ExpectTabsFit(const char* tabsName, const std::string& where) {
        auto* tabs = Find<QTabWidget>(tabsName);
        if (!tabs) return;
        QTabBar* bar = tabs->tabBar();
        for (int i = 0; i < bar->count(); ++i) {
            if (!bar->isTabVisible(i)) continue;
            SCOPED_TRACE(where + " " + bar->tabText(i).toStdString());
            const QRect tab(bar->mapTo(form_.get(), bar->tabRect(i).topLeft()),
                            bar->tabRect(i).size());
            EXPECT_TRUE(form_->rect().contains(tab));
            EXPECT_TRUE(Visible(bar).contains(tab)) << "the tab is scrolled away or cut";
        }
    }

    Kestrum::Test::RecordingBalloonWindows balloons_;
    Kestrum::Test::RecordingSoundPlayer sound_;
    std::unique_ptr<TMainForm> form_;
};

TEST_F(RecordColumnLayoutTest, EveryRecordControlFitsAt1366By768And1280By720) {
    const std::vector<const char*> details = {"PageControl_VisitorDetails",
                                              "AdvColumnGrid_Visdetails"};
    const std::vector<const char*> card = {"LabeledEditName",
                                           "LabeledEditNickname",
                                           "ComboBoxSex",
                                           "ComboBoxCountry",
                                           "ComboBoxProvince",
                                           "ComboBoxCity",
                                           "LabeledEditPhone1",
                                           "LabeledEditPhone2",
                                           "LabeledEditEmail",
                                           "ComboBoxCategory",
                                           "MemoMemo",
                                           "LabelUpdator",
                                           "ButtonContactCardNewSave",
                                           "ButtonContactCardModifySave",
                                           "Button9",
                                           "Button8"};
    const std::vector<const char*> history = {"ListViewChat",
                                              "LabelPage",
                                              "Button11",
                                              "Button10",
                                              "Button12",
                                              "ComboBoxValue",
                                              "AdvColumnGrid2",
                                              "MemoChatMemo",
                                              "TreeView_Subject",
                                              "ToolButtonRush",
                                              "ToolButton_ExpandSubject",
                                              "ToolButton_ChatInfo",
                                              "GroupBoxHistoryMsgInfo",
                                              "LabelWaitForTime",
                                              "LabelKeyword",
                                              "CppWebBrowserChatHistory",
                                              "Button16",
                                              "Button17",
                                              "Button7"};
    for (const QSize screen : {QSize(1366, 768), QSize(1280, 720)}) {
        const std::string where =
            std::to_string(screen.width()) + "x" + std::to_string(screen.height());
        Make(screen);
        ASSERT_EQ(form_->size(), screen) << where << ": the window cannot take the screen";
        auto* activity = Find<QTabWidget>("PageControl_VisitorActivity");
        ASSERT_NE(activity, nullptr);
        ExpectTabsFit("PageControl_VisitorActivity", where);
        ExpectTabsFit("PageControl_VisitorDetails", where);
        for (const char* name : details) ExpectFits(name, where);
        activity->setCurrentIndex(0);
        QCoreApplication::processEvents();
        for (const char* name : card) ExpectFits(name, where);
        activity->setCurrentIndex(1);
        QCoreApplication::processEvents();
        for (const char* name : history) ExpectFits(name, where);
        // The paging row under the list is in view together with the list.
        const QRect list = Visible(Find("ListViewChat"));
        const QRect next = Visible(Find("Button10"));
        EXPECT_FALSE(list.isEmpty()) << where;
        EXPECT_EQ(next.height(), Find("Button10")->height()) << where << ": 下一页 scrolled away";
        auto* orders = Find<QTabWidget>("PageControl_VisitorDetails");
        orders->setCurrentIndex(orders->count() - 1);
        QCoreApplication::processEvents();
        for (const char* name : {"AdvColumnGrid_LastOrders", "Button_PreOrder", "Button_NextOrder"})
            ExpectFits(name, where);
        form_.reset();
    }
}

// A window maximised on the common laptop screens under a desktop panel and a title bar,
// with a visitor whose list holds more chats than the column shows: the list scrolls, and
// the list, its paging and the record's buttons lie whole in the window, in view; the
// record's own parts are reached by scrolling their area.
TEST_F(RecordColumnLayoutTest, WithAChatListLoadedTheListPagingAndButtonsStayInView) {
    const std::vector<const char*> inView = {"Label12", "ListViewChat", "LabelPage", "Button11",
                                             "Button10", "Button12",   "Button16",  "Button17",
                                             "Button7"};
    for (const QSize window : {QSize(1366, 708), QSize(1280, 660)}) {
        const std::string where =
            std::to_string(window.width()) + "x" + std::to_string(window.height());
        Make(window);
        ASSERT_EQ(form_->size(), window) << where;
        Visitor* v = agent_->AddVisitor("v1");
        std::vector<ChatDesc> chats(20);
        for (size_t i = 0; i < chats.size(); ++i) {
            chats[i].ChatId = "chat-" + std::to_string(i + 1);
            chats[i].Area = "广东省深圳市南山区";
        }
        v->SetChatDescs(chats);
        v->EditDetails().ChatDescTotal = 45;
        v->EditDetails().ChatDescPageCount = 3;
        // Its card and list are here already: no request goes to a record server (there is
        // none), whose failed answer would empty the list.
        v->CardRequested = true;
        agent_->SetCurVisitor(v);
        Find<QTabWidget>("PageControl_VisitorActivity")->setCurrentIndex(1);
        auto* history = form_->findChild<RelatedChatsForm*>();
        ASSERT_NE(history, nullptr);
        history->ShowStoredChats(v);
        history->FillRelatedChatList();
        QCoreApplication::processEvents();
        auto* list = Find<QTreeWidget>("ListViewChat");
        ASSERT_EQ(list->topLevelItemCount(), 20) << where;
        EXPECT_GT(list->verticalScrollBar()->maximum(), 0) << where << ": the list does not scroll";
        for (const char* name : inView) {
            QWidget* w = Find(name);
            if (!w) continue;
            SCOPED_TRACE(where + " " + name);
            const QRect whole(w->mapTo(form_.get(), QPoint(0, 0)), w->size());
            QRect seen = whole & form_->rect();
            for (const QWidget* p = w->parentWidget(); p && p != form_.get(); p = p->parentWidget())
                seen &= QRect(p->mapTo(form_.get(), QPoint(0, 0)), p->size());
            EXPECT_TRUE(w->isVisible());
            EXPECT_EQ(seen, whole) << "at " << whole.x() << "," << whole.y() << " "
                                   << whole.width() << "x" << whole.height();
        }
        form_.reset();
    }
}

}  // namespace
}  // namespace Kestrum::Velquin
