// The knowledge pane in the main window over a session on a real channel to the simulated
// server, which pushes the libraries of its scenario and answers knowledge-base questions:
// the trees fill, the search keeps what holds every keyword, answers go to the visitor as
// escaped text, shared files go out as 347, favourites open only web addresses.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QFile>
#include <QFocusEvent>
#include <QHeaderView>
#include <QHelpEvent>
#include <QImage>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QRadioButton>
#include <QSpinBox>
#include <QStatusBar>
#include <QStyle>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QTextEdit>
#include <QTimer>
#include <QToolButton>
#include <QToolTip>
#include <QTreeWidget>
#include <algorithm>
#include <chrono>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

#include "config/ConfigModule.h"
#include "config/GeneralConfig.h"
#include "platform/DebugOutput.h"
#include "platform/Dialogs.h"
#include "protocol/up/GetFaqFile.h"
#include "protocol/up/Push.h"
#include "protocol/up/SendFreUFile.h"
#include "protocol/up/SendMsg.h"
#include "session/Visitor.h"
#include "sim/SimFiles.h"
#include "sim/SimKnowledgeBase.h"
#include "support/WaitLimit.h"
#include "ui/ItemViewClicks.h"
#include "ui/LoginTestSupport.h"
#include "ui/NullWindowServices.h"
#include "ui/SimSessionFixture.h"
#include "ui/chat/ChatWorkspace.h"
#include "ui/frame/ControlRegistry.h"
#include "ui/knowledge/KnowledgeBasePanel.h"
#include "ui/knowledge/KnowledgePanel.h"
#include "ui/knowledge/LibraryPage.h"
#include "ui/knowledge/TFAQUrlMgrForm.h"
#include "ui/sms/SmsChatPage.h"
#include "ui/util/WebPageOpener.h"
#include "ui/widgets/FaceTextEdit.h"
#include "util/TextEscape.h"

using namespace Kestrum;
using namespace Kestrum::Velquin;

namespace {

// The visitors: v1 asks and is taken by the operator; v2 chats with a colleague.
const char* kVisitors = R"SCRIPT(
def v1 vid=v1 vna="张先生" vtp=3 ip=222.66.10.21 cou="中国" pvc="上海" ct="上海" lan=zh-cn ckid=ck-v1 tms=1
def v2 vid=v2 vna="李女士" vtp=3 ip=123.112.8.45 cou="中国" pvc="北京" ct="北京" lan=zh-cn ckid=ck-v2 tms=1
def op2 oid=op2 ona="王芳" gid=g11 otp=4 em="wangfang@example.com" ph="021-60000002" skillID=1 sta=1
at 100 send 804 @op2
at 300 send 803 @v1 etm=$now
at 500 send 801 @v1 etm=$now wtm=$now
at 600 send 803 @v2 etm=$now
at 800 send 802 vtp=3 tms=1 @v2 vid=v2 oid=op2 stm=$now mid=rec-v2
on 308 +200 send 802 vtp=3 tms=1 @$visitorID vid=$visitorID oid=$me stm=$now mid=rec-$visitorID
)SCRIPT";

QString U(const char* text) {
    return QString::fromUtf8(text);
}

std::vector<std::string> Children(const QTreeWidgetItem* item) {
    std::vector<std::string> out;
    for (int i = 0; i < item->childCount(); ++i)
        out.push_back(item->child(i)->text(0).toStdString());
    return out;
}

std::vector<std::string> TopLevel(const QTreeWidget* tree) {
    std::vector<std::string> out;
    for (int i = 0; i < tree->topLevelItemCount(); ++i)
        out.push_back(tree->topLevelItem(i)->text(0).toStdString());
    return out;
}

// Every entry of the subtree whose text is `text`, depth first; null when none.
QTreeWidgetItem* Find(QTreeWidget* tree, const char* text) {
    const auto found = tree->findItems(U(text), Qt::MatchExactly | Qt::MatchRecursive);
    return found.isEmpty() ? nullptr : found.first();
}

// A folder node shows the open folder's picture (else the closed one's).
bool ShowsOpenFolder(const QTreeWidgetItem* item) {
    const QImage shown = item->icon(0).pixmap(16).toImage();
    return shown ==
           QApplication::style()->standardIcon(QStyle::SP_DirOpenIcon).pixmap(16).toImage();
}

using Kestrum::Test::BesideText;
using Kestrum::Test::OnText;

// The form field `name` of a request body, decoded.
std::string Field(const std::string& body, const std::string& name) {
    size_t at = 0;
    while (at <= body.size()) {
        const size_t end = std::min(body.find('&', at), body.size());
        const std::string pair = body.substr(at, end - at);
        if (pair.rfind(name + "=", 0) == 0) return HttpDecodeUtf8(pair.substr(name.size() + 1));
        at = end + 1;
    }
    return {};
}

class KnowledgePaneRoad : public Velquin::Test::SimSessionFixture {
protected:
    void SetUp() override {
        Kestrum::Test::LoginTestApp();
        SimSessionFixture::SetUp();
        if (HasFatalFailure()) return;
        agent_->GetOwnOperator()->Name = "演示客服";
        agent_->GetOwnOperator()->Permissions.Set(PermissionFlags::kSeeLibraries);
        agent_->DownloadFileUrl = "http://files.example.com/FileDownload";
        auto dialogs = std::make_unique<Platform::RecordingDialogs>();
        dialogs_ = dialogs.get();
        Platform::SetDialogs(std::move(dialogs));
        WebPageOpener::SetOpener([this](const std::string& url) {
            opened_.push_back(url);
            return true;
        });
        AppConfig::GeneralConfig::Instance().SetFAQSearchType(0);
        Sim::ScenarioOptions options;
        options.me = "op1";
        std::string error;
        ASSERT_TRUE(sim_.PlayScenario(
            std::string(kVisitors) + Sim::SimKnowledgeBase::ScenarioText(), options, &error))
            << error;
        TMainForm::Parts parts;
        parts.trayAvailable = [] { return false; };
        form_ = new TMainForm(agent_.get(), parts);
        form_->show();
        pane_ = form_->findChild<KnowledgePanel*>();
        ASSERT_NE(pane_, nullptr);
        // Every library of the scenario has arrived.
        ASSERT_TRUE(PumpUntil([&] {
            return pane_->FileTree()->topLevelItemCount() == 2 &&
                   pane_->CompanyRoot()->childCount() > 0 &&
                   pane_->PersonRoot()->childCount() > 0 &&
                   pane_->UrlTree()->topLevelItemCount() > 0 &&
                   pane_->FavorMenu()->actions().size() > 4;
        }));
    }
    void TearDown() override {
        SimSessionFixture::TearDown();
        WebPageOpener::SetOpener(nullptr);
        Platform::SetDialogs(nullptr);
    }

    // v1 chats with the operator and is the current visitor.
    Visitor* TakeV1() {
        EXPECT_TRUE(PumpUntil([&] {
            Visitor* v = agent_->FindVisitor("v1");
            return v && v->GetState() == 1;
        }));
        agent_->ActionPickVisitor(agent_->FindVisitor("v1"));
        EXPECT_TRUE(PumpUntil([&] {
            Visitor* v = agent_->FindVisitor("v1");
            return v && v->GetState() == 2 && agent_->GetCurVisitor() == v;
        }));
        // The chat is the operator's once its tab is open: the grid's next pass opens it, and
        // as the first tab it makes v1 current again, whoever was looked at meanwhile.
        EXPECT_TRUE(PumpUntil([&] { return form_->ChatPane()->Tabs().Find("v1") >= 0; }));
        return agent_->FindVisitor("v1");
    }

    void Select(QTreeWidget* tree, const char* text) {
        QTreeWidgetItem* item = Find(tree, text);
        ASSERT_NE(item, nullptr) << text;
        tree->setCurrentItem(item);
    }

    // The server announces a company FAQ file (863) with these folders and entries; the
    // session fetches it into the cache and the window has the cache read again.
    void AnnounceCompanyFaqFile(const std::string& items) {
        sim_.Files().Put("/faq/company.xml",
                         "<content><msg tp='816' tm='9' ver='9'>" + items + "</msg></content>");
        const int64_t now = std::chrono::duration_cast<std::chrono::milliseconds>(
                                std::chrono::system_clock::now().time_since_epoch())
                                .count();
        sim_.QueueMessage(Sim::SimChatServer::Element(
            863, now,
            {{"cid", "demo"}, {"ft", "0"}, {"furl", sim_.BaseUrl() + "/faq/company.xml"}}));
    }

    // Double-clicks a node as the operator does, on its text.
    static void DoubleClick(QTreeWidget* tree, QTreeWidgetItem* item) {
        tree->scrollToItem(item);
        const QPoint at = OnText(tree, item);
        // A double click comes after the press and release of the first click.
        QTest::mouseClick(tree->viewport(), Qt::LeftButton, {}, at);
        QTest::mouseDClick(tree->viewport(), Qt::LeftButton, {}, at);
        QTest::mouseRelease(tree->viewport(), Qt::LeftButton, {}, at);
    }

    KnowledgePanel* pane_ = nullptr;
    Platform::RecordingDialogs* dialogs_ = nullptr;
    std::vector<std::string> opened_;
};

}  // namespace

TEST_F(KnowledgePaneRoad, TheServersLibrariesFillTheTreesAndTheFavouritesMenu) {
    QTreeWidget* faq = pane_->FaqTree();
    EXPECT_EQ(TopLevel(faq), (std::vector<std::string>{"公司FAQ", "个人FAQ"}));
    // The unnamed root folder's content stands right under the company root.
    EXPECT_EQ(Children(pane_->CompanyRoot()),
              (std::vector<std::string>{"标记示例", "售前咨询", "售后服务"}));
    EXPECT_EQ(Children(Find(faq, "售前咨询")),
              (std::vector<std::string>{"价格说明", "发货时间", "优惠活动"}));
    EXPECT_EQ(Children(pane_->PersonRoot()), (std::vector<std::string>{" 我的问候 ", "常用"}));
    // After a rebuild the two roots are open and everything below them is closed.
    EXPECT_TRUE(pane_->CompanyRoot()->isExpanded());
    EXPECT_TRUE(pane_->PersonRoot()->isExpanded());
    EXPECT_FALSE(Find(faq, "售前咨询")->isExpanded());
    EXPECT_EQ(pane_->FaqExpandButton()->text(), "+");
    // The entry's value is its answer, its tip the escaped title and answer.
    QTreeWidgetItem* marked = Find(faq, "标记示例");
    EXPECT_EQ(marked->data(0, KnowledgePanel::kValueRole).toString(),
              U("<b>粗体</b> & <script>x</script>"));
    const QString tip = KnowledgePanel::TipOf(marked);
    EXPECT_TRUE(tip.contains(U("标记示例")));
    EXPECT_TRUE(tip.contains("&lt;script&gt;")) << tip.toStdString();
    EXPECT_FALSE(tip.contains("<script>"));
    EXPECT_TRUE(KnowledgePanel::TipOf(Find(faq, "售前咨询")).isEmpty());

    EXPECT_EQ(TopLevel(pane_->UrlTree()), (std::vector<std::string>{"产品中心", "服务"}));
    EXPECT_EQ(Children(Find(pane_->UrlTree(), "服务")),
              (std::vector<std::string>{"订单查询", "退款说明"}));
    EXPECT_EQ(TopLevel(pane_->FileTree()),
              (std::vector<std::string>{"价目表.xlsx", "说明书 & 保修.pdf"}));

    // The menu bar carries "收藏夹(&A)": the two commands, the separator, the favourites;
    // an empty folder shows a disabled " (空) ".
    QMenu* menu = pane_->FavorMenu();
    bool inBar = false;
    for (QAction* a : form_->menuBar()->actions()) inBar |= a->menu() == menu;
    EXPECT_TRUE(inBar);
    const QList<QAction*> items = menu->actions();
    ASSERT_EQ(items.size(), 6);
    EXPECT_EQ(items[0]->text(), U("添加到收藏夹(&A)"));
    EXPECT_EQ(items[1]->text(), U("整理收藏夹(&O)"));
    EXPECT_TRUE(items[2]->isSeparator());
    EXPECT_EQ(items[3]->text(), U("示例网店"));
    ASSERT_NE(items[4]->menu(), nullptr);
    EXPECT_EQ(items[4]->menu()->actions().size(), 2);
    ASSERT_NE(items[5]->menu(), nullptr);
    ASSERT_EQ(items[5]->menu()->actions().size(), 1);
    EXPECT_EQ(items[5]->menu()->actions()[0]->text(), U(" (空) "));
    EXPECT_FALSE(items[5]->menu()->actions()[0]->isEnabled());

    // Every control of the pane reaches a screen reader.
    for (QWidget* w : pane_->findChildren<QWidget*>()) {
        if (w->objectName().startsWith("qt_") || qobject_cast<QHeaderView*>(w)) continue;
        const bool control = qobject_cast<QAbstractButton*>(w) || qobject_cast<QLineEdit*>(w) ||
                             qobject_cast<QAbstractItemView*>(w) || qobject_cast<QTabWidget*>(w) ||
                             qobject_cast<QSpinBox*>(w);
        if (control) {
            EXPECT_FALSE(w->accessibleName().isEmpty())
                << w->metaObject()->className() << " " << w->objectName().toStdString();
        }
    }
}

TEST_F(KnowledgePaneRoad, TheSearchKeepsTheEntriesThatHoldEveryKeyword) {
    struct Case {
        const char* box;
        std::vector<std::string> company;  // the entries left under "公司FAQ", depth first
        std::vector<std::string> person;
    };
    const Case cases[] = {
        // The first keyword in the title in other letter case, the second in the answer.
        {"warranty PHONE", {"售后服务", "Warranty"}, {}},
        {"  退货   7 ", {"售后服务", "退货政策"}, {}},
        {"warranty 退货", {}, {}},
        {"请稍等", {}, {"常用", "稍等"}},
        {"nothing-matches", {}, {}},
    };
    auto flatten = [](QTreeWidgetItem* root) {
        std::vector<std::string> out;
        std::function<void(QTreeWidgetItem*)> walk = [&](QTreeWidgetItem* item) {
            for (int i = 0; i < item->childCount(); ++i) {
                out.push_back(item->child(i)->text(0).toStdString());
                walk(item->child(i));
            }
        };
        walk(root);
        return out;
    };
    for (const Case& c : cases) {
        pane_->SearchBox()->setText(U(c.box));
        EXPECT_EQ(flatten(pane_->CompanyRoot()), c.company) << c.box;
        EXPECT_EQ(flatten(pane_->PersonRoot()), c.person) << c.box;
    }
    // The same text in other letter case and with blanks around it draws nothing again.
    pane_->SearchBox()->setText("Warranty");
    const int drawn = pane_->FaqRebuildCount();
    pane_->SearchBox()->setText("  WARRANTY ");
    EXPECT_EQ(pane_->FaqRebuildCount(), drawn);
    // An emptied box shows everything again.
    pane_->SearchBox()->clear();
    EXPECT_EQ(Children(pane_->CompanyRoot()),
              (std::vector<std::string>{"标记示例", "售前咨询", "售后服务"}));

    // With the results in the tree, the first 2 × N columns of the reply are the search.
    pane_->SearchCount()->setValue(5);
    pane_->CheckBox_FaqClick(1);
    ChatWorkspace* chat = form_->ChatPane();
    chat->SetMsgInputText("warranty phone case");
    EXPECT_EQ(pane_->SearchBox()->text(), "warranty p");
    EXPECT_EQ(flatten(pane_->CompanyRoot()), (std::vector<std::string>{"售后服务", "Warranty"}));
    chat->SetMsgInputText("退货政策说明");
    EXPECT_EQ(pane_->SearchBox()->text(), U("退货政策说"));
    chat->SetMsgInputText("");
    EXPECT_TRUE(pane_->SearchBox()->text().isEmpty());
    // Switched off, the reply no longer leads the search.
    pane_->CheckBox_FaqClick(0);
    chat->SetMsgInputText("warranty");
    EXPECT_TRUE(pane_->SearchBox()->text().isEmpty());
    EXPECT_FALSE(pane_->TreeRadio()->isEnabled());
    EXPECT_EQ(AppConfig::GeneralConfig::Instance().GetFAQSearchType(), 0);
}

// The expand buttons and the folder pictures follow what the search and the buttons open
// or close: after a search everything is open and the first click closes it.
TEST_F(KnowledgePaneRoad, TheExpandButtonsFollowWhatTheSearchAndTheirClicksOpen) {
    ASSERT_FALSE(ShowsOpenFolder(Find(pane_->FaqTree(), "售后服务")));
    struct Case {
        const char* name;
        QTreeWidget* tree;
        QToolButton* button;
        const char* folder;
        std::function<void()> open;  // opens everything; the button then reads "-"
    };
    const Case cases[] = {
        {"search", pane_->FaqTree(), pane_->FaqExpandButton(), "售后服务",
         [&] { pane_->SearchBox()->setText("warranty"); }},
        {"FAQ button", pane_->FaqTree(), pane_->FaqExpandButton(), "售前咨询",
         [&] {
             pane_->SearchBox()->clear();
             if (pane_->FaqExpandButton()->text() == "+")
                 QTest::mouseClick(pane_->FaqExpandButton(), Qt::LeftButton);
         }},
        {"link button", pane_->UrlTree(), pane_->UrlExpandButton(), "服务", [] {}},
    };
    for (const Case& c : cases) {
        c.open();
        QTreeWidgetItem* folder = Find(c.tree, c.folder);
        ASSERT_NE(folder, nullptr) << c.name;
        EXPECT_EQ(c.button->text(), "-") << c.name;
        EXPECT_TRUE(folder->isExpanded()) << c.name;
        EXPECT_TRUE(ShowsOpenFolder(folder)) << c.name;
        QTest::mouseClick(c.button, Qt::LeftButton);
        EXPECT_EQ(c.button->text(), "+") << c.name;
        EXPECT_FALSE(folder->isExpanded()) << c.name;
        EXPECT_FALSE(ShowsOpenFolder(folder)) << c.name;
        QTest::mouseClick(c.button, Qt::LeftButton);
        EXPECT_EQ(c.button->text(), "-") << c.name;
        EXPECT_TRUE(folder->isExpanded()) << c.name;
        EXPECT_TRUE(ShowsOpenFolder(folder)) << c.name;
    }
}

TEST(KnowledgePaneEdition, TheSecondEditionCallsTheFaqTheKnowledgeBaseAndAsksNoQuestions) {
    Kestrum::Test::LoginTestApp();
    Kestrum::Test::TempProgramFolder folder;
    struct Edition {
        const char* token;
        const char* faqTab;
        bool query;
    };
    for (const Edition& e :
         {Edition{"BRAXTOL", "知识库", false}, Edition{"QUARVEN", "常用语", true}}) {
        folder.Write("Config.ini", std::string("[General]\r\nCurProgameVer=") + e.token + "\r\n");
        AppConfig::ConfigModule::Load();
        {
            BusinessAgent agent;
            Velquin::Test::NullWindowServices services;
            ControlRegistry controls;
            KnowledgePanel pane(agent, services, controls);
            EXPECT_EQ(pane.Pages()->tabText(KnowledgePanel::kFaqPage), U(e.faqTab)) << e.token;
            EXPECT_EQ(pane.Pages()->isTabVisible(KnowledgePanel::kLorePage), e.query) << e.token;
        }
        AppConfig::ConfigModule::Unload();
    }
}

TEST_F(KnowledgePaneRoad, AnAnswerWithMarkupGoesEscapedToAChatAndToAJoinedChat) {
    Visitor* v1 = TakeV1();
    ASSERT_NE(v1, nullptr);
    pane_->Pages()->setCurrentIndex(KnowledgePanel::kFaqPage);
    Select(pane_->FaqTree(), "标记示例");
    pane_->Manage_FAQPopup();
    ASSERT_TRUE(pane_->Action("MenuItem_FAQ_SendToVisitor")->isEnabled());
    pane_->Action("MenuItem_FAQ_SendToVisitor")->trigger();
    ASSERT_TRUE(PumpUntil([&] { return sim_.CountCmd(SendMsg::kCode) >= 1; }));
    const std::string reply = Field(sim_.RequestsFor(SendMsg::kCode).back().body, "msgContent");
    EXPECT_NE(reply.find("&lt;b&gt;粗体&lt;/b&gt;"), std::string::npos) << reply;
    EXPECT_EQ(reply.find("<script>"), std::string::npos) << reply;
    EXPECT_EQ(reply.find("<b>"), std::string::npos) << reply;

    // v2 chats with a colleague; the operator joins in (state 18) and sends the answer.
    ASSERT_TRUE(PumpUntil([&] {
        Visitor* v = agent_->FindVisitor("v2");
        return v && v->GetState() == 3;
    })) << (agent_->FindVisitor("v2") ? agent_->FindVisitor("v2")->GetState() : -2);
    Visitor* v2 = agent_->FindVisitor("v2");
    agent_->SetCurVisitor(v2);
    pane_->Manage_FAQPopup();
    EXPECT_FALSE(pane_->Action("MenuItem_FAQ_SendToVisitor")->isEnabled());
    agent_->ActionInsertChatting();
    ASSERT_TRUE(PumpUntil([&] { return v2->GetState() == 18; }));
    Select(pane_->FaqTree(), "标记示例");
    pane_->Manage_FAQPopup();
    ASSERT_TRUE(pane_->Action("MenuItem_FAQ_SendToVisitor")->isEnabled());
    pane_->Action("MenuItem_FAQ_SendToVisitor")->trigger();
    ASSERT_TRUE(PumpUntil([&] { return sim_.CountCmd(SendMsg::kJoinedChatCode) >= 1; }))
        << "v2 in state " << v2->GetState() << ", current visitor "
        << (agent_->GetCurVisitor() ? agent_->GetCurVisitor()->ID : std::string("none"))
        << ", replies sent " << sim_.CountCmd(SendMsg::kCode);
    const std::string joined =
        Field(sim_.RequestsFor(SendMsg::kJoinedChatCode).back().body, "msgContent");
    EXPECT_NE(joined.find("&lt;script&gt;x&lt;/script&gt;"), std::string::npos) << joined;
    EXPECT_EQ(joined.find("<script>"), std::string::npos) << joined;
    EXPECT_EQ(sim_.CountCmd(SendMsg::kCode), 1u);
}

TEST_F(KnowledgePaneRoad, AnAnswerPutIntoTheReplyBoxReplacesTheShortSearchText) {
    Visitor* v1 = TakeV1();
    ASSERT_NE(v1, nullptr);
    ChatWorkspace* chat = form_->ChatPane();
    ASSERT_TRUE(PumpUntil([&] { return chat->Input()->isEnabled(); }));
    pane_->CheckBox_FaqClick(2);
    pane_->SearchCount()->setValue(3);
    // Four letters typed for the search give way to the answer; ten stay, the answer below.
    struct Case {
        const char* typed;
        std::string expected;
    };
    const Case cases[] = {{"abcd", "请稍等，我帮您查询一下。"},
                          {"abcdefghij", "abcdefghij\n请稍等，我帮您查询一下。"}};
    for (const Case& c : cases) {
        pane_->SearchBox()->clear();
        chat->SetMsgInputText(c.typed);
        Select(pane_->FaqTree(), "稍等");
        pane_->TreeView_FAQSearchTreeDblClick();
        EXPECT_EQ(chat->Input()->toPlainText().toStdString(), c.expected) << c.typed;
        // The search setting is back as it was.
        EXPECT_TRUE(pane_->SearchCheck()->isChecked());
    }
    // A folder is not an answer.
    chat->SetMsgInputText("");
    Select(pane_->FaqTree(), "售前咨询");
    pane_->TreeView_FAQSearchTreeDblClick();
    EXPECT_TRUE(chat->Input()->toPlainText().isEmpty());
    EXPECT_EQ(AppConfig::GeneralConfig::Instance().GetFAQSearchType(), 2);
}

TEST_F(KnowledgePaneRoad, TheKnowledgeBaseAnswersAQuestionOrSaysItFoundNone) {
    pane_->Pages()->setCurrentIndex(KnowledgePanel::kLorePage);
    pane_->LoreBox()->setText(U("怎么退货"));
    pane_->FAQLoreSearshClick();
    EXPECT_EQ(pane_->LoreSearchButton()->text(), U("正在搜索..."));
    EXPECT_FALSE(pane_->LoreBox()->isEnabled());
    ASSERT_TRUE(PumpUntil([&] { return pane_->LoreBox()->isEnabled(); }));
    ASSERT_EQ(sim_.CountCmd(Sim::SimKnowledgeBase::kQueryCmd), 1u);
    EXPECT_EQ(sim_.RequestsFor(Sim::SimKnowledgeBase::kQueryCmd)[0].Param("question"), "怎么退货");
    EXPECT_EQ(pane_->LoreSearchButton()->text(), U("搜索知识库"));
    QTreeWidget* tree = pane_->LoreTree();
    EXPECT_EQ(TopLevel(tree), (std::vector<std::string>{"标准回答", "相关回答"}));
    EXPECT_EQ(Children(tree->topLevelItem(0)), (std::vector<std::string>{"如何退货？"}));
    EXPECT_EQ(Children(Find(tree, "如何退货？")), (std::vector<std::string>{"答案", "链接地址"}));
    EXPECT_EQ(Children(Find(tree, "换货要运费吗？")), (std::vector<std::string>{"答案"}));

    // A double click puts the answer into the reply box (a group: an empty line).
    QTextEdit* input = form_->ChatPane()->Input();
    input->setEnabled(true);
    input->clear();
    tree->setCurrentItem(Find(tree, "如何退货？")->child(0));
    pane_->TreeView_FAQTreeDblClick();
    EXPECT_EQ(input->toPlainText(), U("签收后 7 天内可无理由退货，请保持包装完好。"));
    tree->setCurrentItem(tree->topLevelItem(0));
    pane_->TreeView_FAQTreeDblClick();
    EXPECT_EQ(input->toPlainText(), U("签收后 7 天内可无理由退货，请保持包装完好。\n"));

    // A question the base cannot answer.
    pane_->LoreBox()->setText(U("今天天气"));
    pane_->FAQLoreSearshClick();
    ASSERT_TRUE(PumpUntil([&] { return pane_->LoreBox()->isEnabled(); }));
    EXPECT_EQ(TopLevel(tree), (std::vector<std::string>{"没有查找到答案"}));
    // The placeholder and blanks ask nothing.
    for (const char* box : {"  ", "搜索.."}) {
        pane_->LoreBox()->setText(U(box));
        pane_->FAQLoreSearshClick();
        EXPECT_TRUE(pane_->LoreBox()->isEnabled());
    }
    EXPECT_EQ(sim_.CountCmd(Sim::SimKnowledgeBase::kQueryCmd), 2u);

    // "添加知识库": the knowledge-base page in a panel over the window's lower right.
    pane_->ToolButton3Click();
    KnowledgeBasePanel* panel = pane_->BasePanel();
    ASSERT_NE(panel, nullptr);
    EXPECT_TRUE(panel->isVisible());
    EXPECT_EQ(panel->parentWidget(), form_.data());
    EXPECT_EQ(panel->size(), QSize(470, 400));
    EXPECT_EQ(panel->x(), form_->width() - 470 - 13);
    // It stands clear of the chat tool bar and the status bar.
    const QWidget* toolBar = form_->ChatPane()->ChatToolBar();
    ASSERT_GT(toolBar->height(), 0);
    ASSERT_GT(form_->height(), 400 + 63 + toolBar->height() + form_->statusBar()->height());
    EXPECT_EQ(panel->y(),
              form_->height() - toolBar->height() - form_->statusBar()->height() - 400 - 63);
}

TEST_F(KnowledgePaneRoad, ASharedFileGoesToTheVisitorAndDownloadsThroughAnEncodedAddress) {
    Select(pane_->FileTree(), "说明书 & 保修.pdf");
    pane_->PopupMenuFifPopup();
    EXPECT_TRUE(pane_->Action("MenuItem_DownFile")->isEnabled());
    EXPECT_FALSE(pane_->Action("MenuItem_SendFile")->isEnabled());  // no visitor yet

    Visitor* v1 = TakeV1();
    ASSERT_NE(v1, nullptr);
    ASSERT_TRUE(PumpUntil([&] { return form_->ChatPane()->Input()->isEnabled(); }));
    Select(pane_->FileTree(), "说明书 & 保修.pdf");
    pane_->PopupMenuFifPopup();
    ASSERT_TRUE(pane_->Action("MenuItem_SendFile")->isEnabled());
    pane_->Action("MenuItem_SendFile")->trigger();
    ASSERT_TRUE(PumpUntil([&] { return sim_.CountCmd(SendFreUFile::kCode) >= 1; }));
    const Sim::RecordedRequest sent = sim_.RequestsFor(SendFreUFile::kCode)[0];
    EXPECT_EQ(sent.Param("fid"), "101");
    EXPECT_EQ(sent.Param("fna"), "说明书 & 保修.pdf");
    EXPECT_EQ(sent.Param("pid"), "v1");
    EXPECT_EQ(sent.Param("ptp"), "2");

    // The download opens the desktop browser on the address with every value encoded.
    pane_->Action("MenuItem_DownFile")->trigger();
    ASSERT_EQ(opened_.size(), 1u);
    EXPECT_EQ(opened_[0],
              "http://files.example.com/FileDownload?companyID=demo&act=0&fid=101&fna=" +
                  UrlEncodeUtf8("说明书 & 保修.pdf"));
    EXPECT_EQ(opened_[0].find(" & "), std::string::npos);

    // An empty list shows its placeholder, which can be neither sent nor downloaded.
    pane_->FillFFileTree(nullptr);
    EXPECT_EQ(TopLevel(pane_->FileTree()), (std::vector<std::string>{"您目前还没有上传文件"}));
    pane_->FileTree()->setCurrentItem(pane_->FileTree()->topLevelItem(0));
    pane_->PopupMenuFifPopup();
    EXPECT_FALSE(pane_->Action("MenuItem_DownFile")->isEnabled());
    EXPECT_FALSE(pane_->Action("MenuItem_SendFile")->isEnabled());
    pane_->TreeView_FFileDblClick();
    pane_->MenuItem_DownFileClick();
    EXPECT_EQ(sim_.CountCmd(SendFreUFile::kCode), 1u);
    EXPECT_EQ(opened_.size(), 1u);
}

// A shared file the operator uploads joins the list the server announced, and the list
// the server sends back holds all three.
TEST_F(KnowledgePaneRoad, AnUploadedSharedFileJoinsTheListTheServerShowed) {
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    const QString path = folder.filePath("新价目.txt");
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("prices");
    file.close();
    agent_->ActionPushFile(path.toStdString(), 1, 1);
    ASSERT_TRUE(PumpUntil([&] { return pane_->FileTree()->topLevelItemCount() == 3; }));
    EXPECT_EQ(TopLevel(pane_->FileTree()),
              (std::vector<std::string>{"价目表.xlsx", "说明书 & 保修.pdf", "新价目.txt"}));
    EXPECT_EQ(sim_.RequestsFor(331).at(0).Param("isFreUFile"), "1");
    // The new file has an ID of its own.
    const QString newId =
        pane_->FileTree()->topLevelItem(2)->data(0, KnowledgePanel::kFileIdRole).toString();
    EXPECT_NE(newId, "100");
    EXPECT_NE(newId, "101");
}

TEST_F(KnowledgePaneRoad, FavouritesOpenOnlyWebAddresses) {
    QMenu* tools = nullptr;
    for (QAction* a : pane_->FavorMenu()->actions())
        if (a->text() == U("工具")) tools = a->menu();
    ASSERT_NE(tools, nullptr);
    for (QAction* a : tools->actions()) a->trigger();
    EXPECT_EQ(opened_, (std::vector<std::string>{"https://www.example.com/express"}));
    ASSERT_EQ(dialogs_->asked.size(), 1u);
    EXPECT_EQ(dialogs_->asked[0].text, "无法打开指定的页面！");
    EXPECT_EQ(dialogs_->asked[0].caption, "Tarvo在线客服平台通知");
}

TEST_F(KnowledgePaneRoad, WithoutTheLibraryRightTheLinkTreeIsEmptyAndTheFileTreeKeepsItsFiles) {
    Operator* me = agent_->GetOwnOperator();
    me->Permissions.Set(PermissionFlags::kSeeLibraries, false);
    pane_->OnCannedUrlChangedImpl(agent_->CannedUrlLibrary.get());
    EXPECT_EQ(pane_->UrlTree()->topLevelItemCount(), 0);
    pane_->FillFFileTree(nullptr);
    EXPECT_EQ(pane_->FileTree()->topLevelItemCount(), 2);
    // An administrator needs no right.
    me->Role = Operator::kRoleAdministrator;
    pane_->OnCannedUrlChangedImpl(agent_->CannedUrlLibrary.get());
    EXPECT_EQ(pane_->UrlTree()->topLevelItemCount(), 2);
    pane_->ShowNoLibraryRight();
    EXPECT_EQ(TopLevel(pane_->UrlTree()), (std::vector<std::string>{"您不能查看该项内容"}));
    EXPECT_EQ(pane_->CompanyRoot()->text(0), U("公司FAQ(您不能查看该项内容)"));
}

TEST_F(KnowledgePaneRoad, ALinkGoesIntoThePushBoxAndIsPushedOnlyBySending) {
    Visitor* v1 = TakeV1();
    ASSERT_NE(v1, nullptr);
    Select(pane_->UrlTree(), "退款说明");
    pane_->TreeView_UrlTreeDblClick();
    EXPECT_EQ(pane_->UrlBox()->text(), U("https://www.example.com/refund.html"));
    // "推送" pushes it to the visitor with the chat pane's link checks (306); a script
    // address is refused and sends nothing.
    pane_->findChild<QToolButton*>("Button_Push")->click();
    ASSERT_TRUE(PumpUntil([&] { return sim_.CountCmd(Push::kCode) == 1; }));
    EXPECT_EQ(Field(sim_.RequestsFor(Push::kCode)[0].body, "msgContent"),
              "https://www.example.com/refund.html");
    pane_->UrlBox()->setText(U("javascript:alert(1)//http://x"));
    pane_->findChild<QToolButton*>("Button_Push")->click();
    PumpUntil([] { return false; }, 300);
    EXPECT_EQ(sim_.CountCmd(Push::kCode), 1u);
    // An emptied box offers the scheme again as it takes the focus.
    pane_->UrlBox()->clear();
    QFocusEvent focusIn(QEvent::FocusIn);
    QApplication::sendEvent(pane_->UrlBox(), &focusIn);
    EXPECT_EQ(pane_->UrlBox()->text(), U("http://"));
    pane_->UrlBox()->setText(U("https://www.example.com/refund.html"));
    pane_->Manage_URLPopup();
    EXPECT_TRUE(pane_->Action("MenuItem_URL_SendToVisitor")->isEnabled());
    // A folder is not a link.
    Select(pane_->UrlTree(), "服务");
    pane_->Manage_URLPopup();
    EXPECT_FALSE(pane_->Action("MenuItem_URL_Copy")->isEnabled());
    EXPECT_FALSE(pane_->Action("MenuItem_URL_SendToVisitor")->isEnabled());
}

TEST_F(KnowledgePaneRoad, RefreshReadsTheCachesAgainAndAsksForNewerFiles) {
    // Ten seconds after it opened, the window asks for the same two files once by itself (a
    // one-shot timer); on a loaded machine that falls among a refresh's requests. It is
    // stopped here, or, when it went already, its two requests are waited for, so that the
    // requests after a refresh are the refresh's own.
    QTimer* load = nullptr;
    for (QTimer* t : form_->findChildren<QTimer*>(QString(), Qt::FindDirectChildrenOnly)) {
        if (t->isSingleShot() && t->interval() == 10000) {
            ASSERT_EQ(load, nullptr) << "two one-shot timers of ten seconds";
            load = t;
        }
    }
    ASSERT_NE(load, nullptr);
    if (load->isActive())
        load->stop();
    else
        ASSERT_TRUE(PumpUntil([&] { return sim_.CountCmd(GetFaqFile::kCode) >= 2; }));

    // The pushed libraries were written to the caches as they came. "刷新" of the FAQ and
    // the link menus and "导入缓存数据" of the FAQ menu all refresh.
    const QList<QAction*> faqEntries = pane_->FaqMenu()->actions();
    ASSERT_NE(std::find(faqEntries.begin(), faqEntries.end(), form_->Action("FAQ_CUR_CacheRefur")),
              faqEntries.end());
    for (QAction* entry : {pane_->Action("MenuItem_FAQ_CUR"), form_->Action("FAQ_CUR_CacheRefur"),
                           pane_->Action("MenuItem7")}) {
        ASSERT_NE(entry, nullptr);
        SCOPED_TRACE(entry->objectName().toStdString());
        const size_t before = sim_.CountCmd(GetFaqFile::kCode);
        entry->trigger();
        EXPECT_EQ(Children(pane_->CompanyRoot()),
                  (std::vector<std::string>{"标记示例", "售前咨询", "售后服务"}));
        EXPECT_EQ(Children(pane_->PersonRoot()),
                  (std::vector<std::string>{" 我的问候 ", "常用"}));
        EXPECT_EQ(TopLevel(pane_->UrlTree()), (std::vector<std::string>{"产品中心", "服务"}));
        ASSERT_TRUE(PumpUntil([&] { return sim_.CountCmd(GetFaqFile::kCode) >= before + 2; }));
        const auto asked = sim_.RequestsFor(GetFaqFile::kCode);
        std::vector<std::pair<std::string, std::string>> got;
        for (size_t i = before; i < asked.size(); ++i)
            got.emplace_back(asked[i].Param("faqType"), asked[i].Param("faqTimeStamp"));
        EXPECT_EQ(got,
                  (std::vector<std::pair<std::string, std::string>>{{"0", "3"}, {"1", "2"}}));
    }

    // A click on the selected folder's text opens it with everything below it, and closes
    // it again.
    QTreeWidget* tree = pane_->FaqTree();
    QTreeWidgetItem* folder = Find(tree, "售前咨询");
    tree->setCurrentItem(folder);
    tree->scrollToItem(folder);
    const QPoint at = OnText(tree, folder);
    QTest::mouseClick(tree->viewport(), Qt::LeftButton, {}, at);
    EXPECT_TRUE(folder->isExpanded());
    EXPECT_TRUE(Find(tree, "优惠活动")->isExpanded());
    QTest::mouseClick(tree->viewport(), Qt::LeftButton, {}, at);
    EXPECT_FALSE(folder->isExpanded());
    EXPECT_FALSE(Find(tree, "优惠活动")->isExpanded());
}

// A shared file goes to a visitor chatting with the operator; once the operator has joined a
// colleague's chat (the reply box still open) the file tree is disabled, and neither a double
// click nor "发送给访客" sends a file there.
TEST_F(KnowledgePaneRoad, NoSharedFileGoesIntoAChatTheOperatorJoined) {
    Visitor* v1 = TakeV1();
    ASSERT_NE(v1, nullptr);
    pane_->Pages()->setCurrentIndex(KnowledgePanel::kFilePage);
    QTreeWidget* files = pane_->FileTree();
    ASSERT_TRUE(PumpUntil([&] { return form_->ChatPane()->Input()->isEnabled(); }));
    EXPECT_TRUE(files->isEnabled());
    DoubleClick(files, Find(files, "价目表.xlsx"));
    ASSERT_TRUE(PumpUntil([&] { return sim_.CountCmd(SendFreUFile::kCode) == 1; }));

    ASSERT_TRUE(PumpUntil([&] {
        Visitor* v = agent_->FindVisitor("v2");
        return v && v->GetState() == 3;
    }));
    Visitor* v2 = agent_->FindVisitor("v2");
    agent_->SetCurVisitor(v2);
    agent_->ActionInsertChatting();
    ASSERT_TRUE(PumpUntil([&] { return v2->GetState() == 18; }));
    EXPECT_TRUE(form_->ChatPane()->Input()->isEnabled());
    EXPECT_FALSE(files->isEnabled());
    DoubleClick(files, Find(files, "价目表.xlsx"));
    Select(files, "价目表.xlsx");
    pane_->Action("MenuItem_SendFile")->trigger();
    PumpUntil([] { return false; }, 300);
    EXPECT_EQ(sim_.CountCmd(SendFreUFile::kCode), 1u);

    // Back at the operator's own chat the files may go again.
    agent_->SetCurVisitor(v1);
    EXPECT_TRUE(files->isEnabled());
}

// The knowledge-base answer tree, like the FAQ tree, sets the expand button and the
// group's folder picture as a group is closed and opened from the keyboard.
TEST_F(KnowledgePaneRoad, TheAnswerTreeFollowsAGroupClosedAndOpened) {
    pane_->Pages()->setCurrentIndex(KnowledgePanel::kLorePage);
    pane_->LoreBox()->setText(U("怎么退货"));
    pane_->FAQLoreSearshClick();
    ASSERT_TRUE(PumpUntil([&] { return pane_->LoreBox()->isEnabled(); }));
    QTreeWidget* tree = pane_->LoreTree();
    QTreeWidgetItem* group = tree->topLevelItem(0);
    ASSERT_NE(group, nullptr);
    ASSERT_EQ(tree->currentItem(), group);
    ASSERT_TRUE(group->isExpanded());
    tree->setFocus();
    QTest::keyClick(tree, Qt::Key_Left);
    EXPECT_FALSE(group->isExpanded());
    EXPECT_EQ(pane_->FaqExpandButton()->text(), "+");
    EXPECT_FALSE(ShowsOpenFolder(group));
    QTest::keyClick(tree, Qt::Key_Right);
    EXPECT_TRUE(group->isExpanded());
    EXPECT_EQ(pane_->FaqExpandButton()->text(), "-");
    EXPECT_TRUE(ShowsOpenFolder(group));
}

// Typing a search selects the top of the tree. A box of blanks after a search keeps the
// search on (no keywords: every entry stays, the empty folder goes).
TEST_F(KnowledgePaneRoad, ASearchSelectsTheTopAndBlanksKeepItOn) {
    AnnounceCompanyFaqFile(
        "<dir na='空目录'></dir><dir na='售后服务'><faq id='f5' ft='Warranty' oid='op2'>"
        "Every phone carries a one-year warranty.</faq></dir>");
    ASSERT_TRUE(PumpUntil([&] { return Find(pane_->FaqTree(), "空目录") != nullptr; }));
    QTreeWidget* faq = pane_->FaqTree();
    Select(faq, "稍等");
    pane_->SearchBox()->setFocus();
    QTest::keyClicks(pane_->SearchBox(), "warranty");
    EXPECT_EQ(faq->currentItem(), pane_->CompanyRoot());
    EXPECT_EQ(Children(pane_->CompanyRoot()), (std::vector<std::string>{"售后服务"}));

    pane_->SearchBox()->selectAll();
    QTest::keyClicks(pane_->SearchBox(), "   ");
    EXPECT_EQ(Children(pane_->CompanyRoot()), (std::vector<std::string>{"售后服务"}));
    EXPECT_EQ(Children(pane_->PersonRoot()), (std::vector<std::string>{" 我的问候 ", "常用"}));
}

// Beside a node's text the pointer neither shows the entry's tip nor opens or closes the
// folder; on the text it does both.
TEST_F(KnowledgePaneRoad, TipsAndTheFolderToggleActOnTheNodesTextOnly) {
    QTreeWidget* tree = pane_->FaqTree();
    QTreeWidgetItem* entry = Find(tree, "标记示例");
    QTreeWidgetItem* folder = Find(tree, "售前咨询");
    tree->scrollToItem(entry);
    ASSERT_LT(OnText(tree, folder).x() + tree->fontMetrics().horizontalAdvance(folder->text(0)),
              BesideText(tree, folder).x())
        << "the row is wider than its text";

    auto hover = [&](QPoint at) {
        QHelpEvent help(QEvent::ToolTip, at, tree->viewport()->mapToGlobal(at));
        QApplication::sendEvent(tree->viewport(), &help);
    };
    hover(OnText(tree, entry));
    ASSERT_TRUE(QToolTip::isVisible());
    EXPECT_TRUE(QToolTip::text().contains(U("标记示例")));
    // A tip that goes fades out after a moment.
    hover(BesideText(tree, entry));
    EXPECT_TRUE(PumpUntil([] { return !QToolTip::isVisible(); }, Kestrum::Test::WaitLimitMs(3000)));

    tree->setCurrentItem(folder);
    ASSERT_FALSE(folder->isExpanded());
    QTest::mouseClick(tree->viewport(), Qt::LeftButton, {}, BesideText(tree, folder));
    EXPECT_FALSE(folder->isExpanded());
    QTest::mouseClick(tree->viewport(), Qt::LeftButton, {}, OnText(tree, folder));
    EXPECT_TRUE(folder->isExpanded());
}

// A link double-clicked on the SMS page goes into the SMS input as a new line, whether or
// not a number is chosen yet; on the chat page the push box takes it and the focus.
TEST_F(KnowledgePaneRoad, ALinkGoesIntoTheSmsInputOnTheSmsPage) {
    ASSERT_NE(TakeV1(), nullptr);  // the push box is open while the operator chats
    pane_->Pages()->setCurrentIndex(KnowledgePanel::kLinkPage);
    QTreeWidget* links = pane_->UrlTree();
    DoubleClick(links, Find(links, "退款说明"));
    EXPECT_EQ(pane_->UrlBox()->text(), U("https://www.example.com/refund.html"));
    EXPECT_EQ(form_->focusWidget(), pane_->UrlBox());

    form_->InspectorBar1ItemClick(3);
    ASSERT_EQ(form_->CurrentPage(), TMainForm::kSmsPage);
    QTextEdit* sms = form_->SmsPane()->Input();
    EXPECT_FALSE(sms->isEnabled()) << "no number chosen";
    DoubleClick(links, Find(links, "退款说明"));
    EXPECT_EQ(sms->toPlainText(), U("https://www.example.com/refund.html"));
    sms->setEnabled(true);
    DoubleClick(links, Find(links, "订单查询"));
    EXPECT_EQ(sms->toPlainText(),
              U("https://www.example.com/refund.html\nhttp://www.example.com/order/track.html"));
    EXPECT_EQ(form_->focusWidget(), sms);
}

// A library file the server announces is fetched and read again into the pane; the
// window's reload says so on the debugger output.
TEST_F(KnowledgePaneRoad, AnAnnouncedLibraryFileIsReadAgainAndTheReloadIsTraced) {
    std::mutex mutex;
    std::vector<std::string> lines;
    Platform::SetDebugOutputListener([&](std::string_view line) {
        std::lock_guard lock(mutex);
        lines.emplace_back(line);
    });
    AnnounceCompanyFaqFile("<faq id='n1' ft='新条目' oid='op2'>new</faq>");
    const bool arrived = PumpUntil(
        [&] { return Children(pane_->CompanyRoot()) == std::vector<std::string>{"新条目"}; });
    Platform::SetDebugOutputListener(nullptr);
    ASSERT_TRUE(arrived);
    std::lock_guard lock(mutex);
    EXPECT_NE(std::find(lines.begin(), lines.end(), "开始更新常用语OnUpdateFaqTree0"), lines.end());
}

// What an operator does with the library manager in the running window: an FAQ entry
// renamed in the manager is uploaded (406) and, pushed back by the server, shows in the
// pane under its new name.
TEST_F(KnowledgePaneRoad, AnEntryRenamedInTheManagerComesBackIntoThePane) {
    form_->Action("s1")->trigger();
    TFAQUrlMgrForm* manager = nullptr;
    for (QWidget* w : QApplication::topLevelWidgets())
        if (auto* m = dynamic_cast<TFAQUrlMgrForm*>(w); m && m->isVisible()) manager = m;
    ASSERT_NE(manager, nullptr);
    LibraryPage<FAQ>* company = manager->CompanyPage();
    company->Tree()->setCurrentItem(Find(company->Tree(), "标记示例"));
    ASSERT_NE(company->Tree()->currentItem(), nullptr);
    company->TitleEdit()->clear();
    QTest::keyClicks(company->TitleEdit(), U("New sample <b>"));
    const size_t before = sim_.CountCmd(406);
    manager->Upload();
    ASSERT_TRUE(PumpUntil([&] { return sim_.CountCmd(406) > before; }));
    ASSERT_TRUE(PumpUntil([&] { return Find(pane_->FaqTree(), "New sample <b>") != nullptr; }));
    EXPECT_EQ(Find(pane_->FaqTree(), "标记示例"), nullptr);
    manager->close();
}
