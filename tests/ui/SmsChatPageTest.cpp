// The SMS page offscreen over a session object fed with server batches: the list order,
// the notice and the navigation count and flash, choosing a phone visitor, the send keys,
// the FAQ lookup while typing, closing, the history page; the send-SMS dialog's checks;
// and the page in the main window over a real channel to the simulated server.
#include <gtest/gtest.h>

#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTabWidget>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <QTreeWidget>
#include <map>
#include <string>
#include <vector>

#include "ItemViewClicks.h"
#include "LoginTestSupport.h"
#include "SimSessionFixture.h"
#include "config/HotKeyConfig.h"
#include "net/LMUpMessage2Base.h"
#include "net/TFastServerDetector.h"
#include "platform/Dialogs.h"
#include "protocol/down/DownBatchCollector.h"
#include "protocol/up/ClosePhoneVisitorChat.h"
#include "protocol/up/SendSmsMsg.h"
#include "session/BusinessAgent.h"
#include "session/VisitorListFixture.h"
#include "session/webtabs/TWebPageNavigationManager.h"
#include "sim/SimChatServer.h"
#include "support/WaitLimit.h"
#include "ui/NullWindowServices.h"
#include "ui/knowledge/KnowledgePanel.h"
#include "ui/main/TMainForm.h"
#include "ui/sms/SmsChatPage.h"
#include "ui/sms/TSendSmsMsgForm.h"
#include "ui/widgets/ChatView.h"
#include "ui/widgets/FaceTextEdit.h"
#include "util/TextEscape.h"

namespace Kestrum::Velquin {
namespace {

constexpr char kA[] = "13800000001";
constexpr char kB[] = "13800000002";

// Records what the page asks of the main window.
class FakeHost : public Test::NullWindowServices {
public:
    bool IsForegroundWindow() const override { return foreground; }
    bool IsSmsPageInFront() const override { return inFront; }
    void NotifyEvent(int index, const std::string& headline, const std::string& detail,
                     const std::string& id) override {
        notices.push_back(std::to_string(index) + "|" + headline + "|" + detail + "|" + id);
    }
    void SetSmsNavigation(const std::string& text, int count) override {
        caption = text;
        unread = count;
    }
    void SetSmsNavPicture(int picture) override { pictures.push_back(picture); }
    int FaqLookupMode() const override { return faqMode; }
    int FaqLookupCount() const override { return faqCount; }
    void SetFaqSearchText(const std::string& text) override { searches.push_back(text); }

    bool foreground = false;
    bool inFront = false;
    int faqMode = 0;
    int faqCount = 0;
    std::vector<std::string> notices;
    std::string caption = "短信对话";
    int unread = 0;
    std::vector<int> pictures;
    std::vector<std::string> searches;
};

class SmsChatPageTest : public Test::VisitorListFixture {
protected:
    void SetUp() override {
        Kestrum::Test::LoginTestApp();
        VisitorListFixture::SetUp();
        AppConfig::HotKeyConfig::Instance().SetFastSendStyle(false);
        dialogs_ = new Platform::RecordingDialogs;
        Platform::SetDialogs(std::unique_ptr<Platform::Dialogs>(dialogs_));
        page_ = std::make_unique<SmsChatPage>(*agent_, host_);
        page_->Bind(agent_->Events());
        page_->afterSend = [this] { ++resets_; };
        queued_.Bind(agent_->Events().UpCommandQueued, [this](LMUpMessage* m) {
            if (auto* sms = dynamic_cast<SendSmsMsg*>(m))
                sent.push_back(sms->GetPhone() + ": " + sms->GetText());
        });
    }
    void TearDown() override {
        queued_.Reset();
        page_.reset();
        Platform::SetDialogs(nullptr);
        VisitorListFixture::TearDown();
    }

    // A server batch, through the batch walk, into the session.
    void Feed(std::string xml) {
        DownBatchCollector batch("http://sim.example");
        batch.Collect(xml);
        ASSERT_FALSE(batch.error.has_value()) << *batch.error;
        for (auto& item : batch.items) agent_->LMDownMessageHandler(std::move(item.message));
    }
    // An SMS of the phone user (`ty` "0") or an operator-side line ("1").
    void Sms(const std::string& phone, const std::string& text, const std::string& ty = "0") {
        Feed("<r><m tp=\"8001\" tm=\"" + std::to_string(++tm_) + "\" ph=\"" + phone + "\" ty=\"" +
             ty + "\" smsId=\"s-" + phone + "\">" + text + "</m></r>");
    }
    void Expire(const std::string& phone) {
        Feed("<r><m tp=\"8004\" tm=\"" + std::to_string(++tm_) + "\" ph=\"" + phone + "\"/></r>");
    }
    std::vector<std::string> Numbers() const {
        std::vector<std::string> out;
        for (int i = 0; i < page_->PhoneTree()->topLevelItemCount(); ++i)
            out.push_back(page_->PhoneTree()->topLevelItem(i)->text(0).toStdString());
        return out;
    }
    QTreeWidgetItem* Entry(const std::string& phone) const {
        for (int i = 0; i < page_->PhoneTree()->topLevelItemCount(); ++i) {
            QTreeWidgetItem* item = page_->PhoneTree()->topLevelItem(i);
            if (item->text(0).toStdString() == phone) return item;
        }
        return nullptr;
    }
    // Clicks the number's entry in the list (`button`: left chooses).
    void Choose(const std::string& phone, Qt::MouseButton button = Qt::LeftButton) {
        QTreeWidgetItem* item = Entry(phone);
        ASSERT_NE(item, nullptr) << phone;
        page_->show();
        QTreeWidget* tree = page_->PhoneTree();
        Kestrum::Test::ClickEntry(tree, tree->indexFromItem(item), button);
    }
    // The pictures of the list's entries, in list order (0 the contact's, -1 none).
    std::vector<int> Pictures() const {
        std::vector<int> out;
        for (int i = 0; i < page_->PhoneTree()->topLevelItemCount(); ++i)
            out.push_back(SmsChatPage::ContactPictureOf(page_->PhoneTree()->topLevelItem(i)));
        return out;
    }
    std::string Transcript() const {
        page_->Transcript()->RenderNow();
        return page_->Transcript()->PageBytes().toStdString();
    }
    bool InputEnabled() const {
        return page_->Input()->isEnabled() && page_->SendButton()->isEnabled() &&
               page_->CloseButton()->isEnabled() && page_->HistoryButton()->isEnabled();
    }

    FakeHost host_;
    Platform::RecordingDialogs* dialogs_ = nullptr;
    std::unique_ptr<SmsChatPage> page_;
    Util::EventBinding queued_;
    std::vector<std::string> sent;
    int resets_ = 0;
    int64_t tm_ = 1700000000000;
};

}  // namespace

TEST_F(SmsChatPageTest, NewestFirstNoticeCountAndFlashUntilTheNumberIsSeen) {
    const std::string noticeA = "2|手机用户 " + std::string(kA) + " 给您发送了一条消息。||";
    const std::string noticeB = "2|手机用户 " + std::string(kB) + " 给您发送了一条消息。||";
    // Another page is in front and the window is behind others.
    Sms(kA, "一");
    EXPECT_EQ(Numbers(), (std::vector<std::string>{kA}));
    EXPECT_TRUE(agent_->FindPhoneVisitor(kA)->TreeNode);
    EXPECT_EQ(host_.notices, (std::vector<std::string>{noticeA}));
    EXPECT_EQ(host_.caption, "短信对话(1)");
    EXPECT_EQ(host_.unread, 1);
    EXPECT_TRUE(page_->FlashTimer()->isActive());
    EXPECT_EQ(page_->FlashTimer()->interval(), 800);
    EXPECT_FALSE(InputEnabled()) << "nobody is chosen";

    Sms(kB, "二");
    EXPECT_EQ(Numbers(), (std::vector<std::string>{kB, kA}));
    EXPECT_EQ(host_.caption, "短信对话(2)");
    // A second SMS moves its number to the front and raises the notice again; a line of
    // the operator side raises none and counts nothing.
    Sms(kA, "三");
    EXPECT_EQ(Numbers(), (std::vector<std::string>{kA, kB}));
    Sms(kB, "operator side", "1");
    EXPECT_EQ(Numbers(), (std::vector<std::string>{kB, kA}));
    EXPECT_EQ(host_.notices, (std::vector<std::string>{noticeA, noticeB, noticeA}));
    EXPECT_EQ(host_.caption, "短信对话(2)");

    // The flash frames while the page is behind.
    page_->FlashTimer()->stop();
    for (int i = 0; i < 4; ++i) page_->Timer_PhoneMsgTimer();
    EXPECT_EQ(host_.pictures, (std::vector<int>{18, 19, 20, 18}));

    // The page comes to the front: the flash ends at the resting picture.
    host_.inFront = true;
    host_.foreground = true;
    page_->StartPhoneMsgFlash();
    page_->OnPageSelected();
    EXPECT_FALSE(page_->FlashTimer()->isActive());
    EXPECT_EQ(host_.pictures.back(), 19);

    // Choosing A: A is current, its SMS are seen, the count goes down by one.
    Choose(kA);
    EXPECT_EQ(agent_->GetCurPhoneVisitor(), agent_->FindPhoneVisitor(kA));
    EXPECT_EQ(host_.caption, "短信对话(1)");
    EXPECT_EQ(host_.unread, 1);
    EXPECT_EQ(page_->NameLabel()->text().toStdString(), "您正在与" + std::string(kA) + "对话");
    EXPECT_EQ(page_->NameLabel()->accessibleName(), page_->NameLabel()->text());
    EXPECT_TRUE(InputEnabled());
    EXPECT_NE(Transcript().find("三"), std::string::npos);

    // An SMS of the current number, seen at once: no notice, no count, no flash.
    Sms(kA, "四");
    EXPECT_EQ(host_.notices.size(), 3u);
    EXPECT_EQ(host_.caption, "短信对话(1)");
    EXPECT_EQ(agent_->FindPhoneVisitor(kA)->SmsCount, 0);
    EXPECT_FALSE(page_->FlashTimer()->isActive());
    EXPECT_NE(Transcript().find("四"), std::string::npos);
    EXPECT_EQ(page_->PhoneTree()->currentItem()->text(0).toStdString(), kA) << "still chosen";
    // One of another number is announced.
    Sms(kB, "五");
    EXPECT_EQ(host_.notices.back(), noticeB);
    EXPECT_EQ(Numbers(), (std::vector<std::string>{kB, kA}));
    EXPECT_EQ(page_->PhoneTree()->currentItem()->text(0).toStdString(), kA);
}

// While the page is in front and the item counts unread SMS, the numbers with unread SMS
// blink (their picture and none by turns, every 400 ms); a number read stops blinking, and
// the blink rests behind another page. Nothing is shown in bold.
TEST_F(SmsChatPageTest, NumbersWithUnreadSmsBlinkWhileThePageIsInFront) {
    Sms(kA, "一");
    EXPECT_EQ(Pictures(), (std::vector<int>{0}));
    EXPECT_FALSE(page_->BlinkTimer()->isActive()) << "the page is behind";
    host_.inFront = true;
    page_->OnPageSelected();
    ASSERT_TRUE(page_->BlinkTimer()->isActive());
    EXPECT_EQ(page_->BlinkTimer()->interval(), 400);
    Sms(kB, "二");
    std::vector<std::vector<int>> steps;
    for (int i = 0; i < 3; ++i) {
        page_->BlinkUnreadContacts();
        steps.push_back(Pictures());
    }
    EXPECT_EQ(steps, (std::vector<std::vector<int>>{{0, 0}, {-1, -1}, {0, 0}}));
    page_->BlinkUnreadContacts();
    Choose(kA);  // A (second in the list) is read
    EXPECT_EQ(Pictures(), (std::vector<int>{-1, 0}));
    page_->BlinkUnreadContacts();
    page_->BlinkUnreadContacts();
    EXPECT_EQ(Pictures(), (std::vector<int>{-1, 0}));
    for (int i = 0; i < 2; ++i) EXPECT_FALSE(page_->PhoneTree()->topLevelItem(i)->font(0).bold());
    // Another page in front: the next step ends the blink.
    host_.inFront = false;
    page_->BlinkUnreadContacts();
    EXPECT_FALSE(page_->BlinkTimer()->isActive());
    // Back in front, B read: nothing left to blink.
    host_.inFront = true;
    page_->OnPageSelected();
    Choose(kB);
    EXPECT_EQ(Pictures(), (std::vector<int>{0, 0}));
    EXPECT_EQ(host_.unread, 0);
    page_->BlinkUnreadContacts();
    EXPECT_FALSE(page_->BlinkTimer()->isActive());
    EXPECT_EQ(Pictures(), (std::vector<int>{0, 0}));
}

// While a number's picture blinks on the real timer, the number stays where it is on the
// screen: the blank step keeps the picture's room.
TEST_F(SmsChatPageTest, ABlinkingNumberStaysInPlace) {
    host_.inFront = true;
    page_->resize(600, 400);
    page_->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(page_.get(), Kestrum::Test::WaitLimitMs(5000)));
    Sms(kA, "一");
    page_->OnPageSelected();
    ASSERT_TRUE(page_->BlinkTimer()->isActive());
    QTreeWidget* tree = page_->PhoneTree();
    // The right end of the number's ink in its row (the row's far right is background).
    auto numberEnd = [&] {
        const QRect row = tree->visualItemRect(tree->topLevelItem(0));
        const QImage shot = tree->viewport()->grab(row).toImage();
        const QRgb background = shot.pixel(shot.width() - 1, shot.height() / 2);
        int end = -1;
        for (int x = 0; x < shot.width(); ++x)
            for (int y = 0; y < shot.height(); ++y)
                if (shot.pixel(x, y) != background) end = x;
        return end;
    };
    std::map<int, int> endByPicture;
    for (int step = 0; step < 4; ++step) {
        const int picture = Pictures().at(0);
        ASSERT_TRUE(Kestrum::Test::PumpUntil([&] { return Pictures().at(0) != picture; },
                                             Kestrum::Test::WaitLimitMs(2000)));
        const int end = numberEnd();
        ASSERT_GT(end, 0) << "the number is drawn";
        auto [known, added] = endByPicture.emplace(Pictures().at(0), end);
        EXPECT_EQ(known->second, end) << "picture " << Pictures().at(0);
    }
    ASSERT_EQ(endByPicture.size(), 2u) << "both steps of the blink were seen";
    EXPECT_EQ(endByPicture.at(0), endByPicture.at(-1));
}

// Only a left click chooses a number: the arrow keys and a right click move the selection
// and leave the current phone visitor and its unread count alone.
TEST_F(SmsChatPageTest, OnlyAClickChoosesANumber) {
    host_.inFront = true;
    Sms(kA, "一");
    Sms(kB, "二");
    Choose(kB);
    ASSERT_EQ(agent_->GetCurPhoneVisitor(), agent_->FindPhoneVisitor(kB));
    QTreeWidget* tree = page_->PhoneTree();
    tree->setFocus();
    QTest::keyClick(tree, Qt::Key_Down);
    EXPECT_EQ(tree->currentItem(), Entry(kA));
    EXPECT_EQ(agent_->GetCurPhoneVisitor(), agent_->FindPhoneVisitor(kB));
    EXPECT_EQ(agent_->FindPhoneVisitor(kA)->SmsCount, 1);
    QTest::keyClick(tree, Qt::Key_Up);
    Choose(kA, Qt::RightButton);
    EXPECT_EQ(agent_->GetCurPhoneVisitor(), agent_->FindPhoneVisitor(kB));
    EXPECT_EQ(host_.unread, 1);
    Choose(kA);
    EXPECT_EQ(agent_->GetCurPhoneVisitor(), agent_->FindPhoneVisitor(kA));
    EXPECT_EQ(host_.unread, 0);
}

TEST_F(SmsChatPageTest, ClosingAsksAndChangesNothingUntilTheServerEndsTheChat) {
    host_.inFront = true;
    Sms(kA, "一");
    Sms(kB, "二");
    page_->CloseButton()->click();
    EXPECT_EQ(dialogs_->Waiting(), 0u) << "nobody is chosen";
    Choose(kA);
    page_->CloseButton()->click();
    ASSERT_EQ(dialogs_->asked.size(), 1u);
    EXPECT_EQ(dialogs_->asked[0].text, "确定要关闭与短信访客\"" + std::string(kA) + "\"的对话吗?");
    EXPECT_EQ(dialogs_->asked[0].caption, "Tarvo在线客服平台通知");
    EXPECT_EQ(dialogs_->asked[0].type, Platform::Box::kOkCancel | Platform::Box::kIconQuestion);
    ASSERT_TRUE(dialogs_->AnswerNext(Platform::Box::kIdOk));
    EXPECT_EQ(Numbers(), (std::vector<std::string>{kB, kA}));
    EXPECT_EQ(agent_->GetCurPhoneVisitor(), agent_->FindPhoneVisitor(kA));

    // The server ends it: the number leaves the list, and the node selected after it (B)
    // becomes current, its SMS seen.
    Expire(kA);
    EXPECT_EQ(Numbers(), (std::vector<std::string>{kB}));
    EXPECT_FALSE(agent_->FindPhoneVisitor(kA)->TreeNode);
    EXPECT_EQ(agent_->GetCurPhoneVisitor(), agent_->FindPhoneVisitor(kB));
    EXPECT_EQ(page_->NameLabel()->text().toStdString(), "您正在与" + std::string(kB) + "对话");
    EXPECT_EQ(host_.caption, "短信对话");
    // The last one ends: nobody is current, the input goes.
    Expire(kB);
    EXPECT_TRUE(Numbers().empty());
    EXPECT_EQ(agent_->GetCurPhoneVisitor(), nullptr);
    EXPECT_FALSE(InputEnabled());
    EXPECT_TRUE(page_->NameLabel()->text().isEmpty());

    // A new SMS of the closed number opens a new conversation under it.
    Sms(kA, "又来了");
    EXPECT_EQ(Numbers(), (std::vector<std::string>{kA}));
    const PhoneVisitor* a = agent_->FindPhoneVisitor(kA);
    ASSERT_NE(a->CurActivity, nullptr);
    EXPECT_EQ(a->History.size(), 1u);
}

TEST_F(SmsChatPageTest, SendKeysSendTheTypedTextAsTextAndResetTheInput) {
    host_.inFront = true;
    host_.faqMode = 1;
    host_.faqCount = 2;
    Sms(kA, "一");
    Choose(kA);
    FaceTextEdit* input = page_->Input();

    // Typing: the unsent text is kept, the FAQ lookup gets the start of width 2 × N.
    input->insertPlainText(QString::fromUtf8("ab中文"));
    EXPECT_EQ(agent_->FindPhoneVisitor(kA)->UnsentText, "ab中文");
    EXPECT_EQ(host_.searches.back(), "ab中");

    // Enter sends (Enter style); the markup typed is text on the way out and on the page.
    input->clear();
    input->insertPlainText(QString::fromUtf8("价格<i>100</i>元"));
    QTest::keyClick(input, Qt::Key_Return);
    EXPECT_EQ(sent, (std::vector<std::string>{std::string(kA) + ": 价格<i>100</i>元"}));
    EXPECT_TRUE(input->toPlainText().isEmpty());
    EXPECT_EQ(resets_, 1);
    const std::string page = Transcript();
    EXPECT_NE(page.find("价格&lt;i&gt;100&lt;/i&gt;元"), std::string::npos);
    EXPECT_EQ(page.find("<i>100"), std::string::npos);
    EXPECT_EQ(host_.searches.back(), "") << "the emptied input empties the search box";

    // Ctrl+Enter style: Enter is a line break, Ctrl+Enter sends both lines.
    AppConfig::HotKeyConfig::Instance().SetFastSendStyle(true);
    input->insertPlainText(QString::fromUtf8("一"));
    QTest::keyClick(input, Qt::Key_Return);
    input->insertPlainText(QString::fromUtf8("二"));
    EXPECT_EQ(sent.size(), 1u);
    QTest::keyClick(input, Qt::Key_Return, Qt::ControlModifier);
    ASSERT_EQ(sent.size(), 2u);
    EXPECT_EQ(sent[1], std::string(kA) + ": 一\r\n二");
    EXPECT_EQ(resets_, 2);

    // Blanks send nothing and reset nothing.
    input->insertPlainText("  \n ");
    page_->SendButton()->click();
    EXPECT_EQ(sent.size(), 2u);
    EXPECT_EQ(resets_, 2);
}

TEST_F(SmsChatPageTest, HistoryShowsAndHidesAndFollowsTheChosenNumber) {
    const std::string fastUrl = TFastServerDetector::GetInstance().GetFastUrl();
    TFastServerDetector::GetInstance().SetFastUrl("http://127.0.0.1:9");
    LMUpMessage2Base::SetSessionIdSource([] { return std::string("SMSHIST"); });
    TWebPageNavigationManager::GetInstance().Reset();
    host_.inFront = true;
    page_->show();
    Sms(kA, "一");
    Sms(kB, "二");
    Choose(kA);
    page_->HistoryButton()->click();
    EXPECT_TRUE(page_->HistoryPanel()->isVisible());
    const std::string history = "&cmd=3005&page=sms/smsHistoryList.jsp&phone=";
    EXPECT_NE(page_->HistoryAddress().find(history + kA), std::string::npos)
        << page_->HistoryAddress();
    EXPECT_NE(page_->HistoryAddress().find("jsessionid=SMSHIST"), std::string::npos);
    // Choosing another number while it shows goes to that number's history.
    Choose(kB);
    EXPECT_NE(page_->HistoryAddress().find(history + kB), std::string::npos);
    page_->HistoryButton()->click();
    EXPECT_FALSE(page_->HistoryPanel()->isVisible());
    // The history view closes when nobody is current any more.
    page_->HistoryButton()->click();
    EXPECT_TRUE(page_->HistoryPanel()->isVisible());
    Expire(kB);
    EXPECT_FALSE(page_->HistoryPanel()->isVisible());
    TFastServerDetector::GetInstance().SetFastUrl(fastUrl);
    LMUpMessage2Base::SetSessionIdSource(nullptr);
    TWebPageNavigationManager::GetInstance().Reset();
}

TEST_F(SmsChatPageTest, EveryControlHasAnAccessibleName) {
    for (QWidget* w : page_->findChildren<QWidget*>()) {
        const bool control = qobject_cast<QAbstractButton*>(w) || qobject_cast<QTextEdit*>(w) ||
                             qobject_cast<QTreeWidget*>(w) || qobject_cast<ChatView*>(w);
        if (control) {
            EXPECT_FALSE(w->accessibleName().isEmpty()) << w->objectName().toStdString();
        }
    }
}

// The send-SMS dialog: the number's digits, the content, the boxes and the focus.
TEST(SendSmsMsgForm, NumberAndContentChecks) {
    Kestrum::Test::LoginTestApp();
    auto* dialogs = new Platform::RecordingDialogs;
    Platform::SetDialogs(std::unique_ptr<Platform::Dialogs>(dialogs));
    struct Case {
        const char* number;
        const char* content;
        const char* box;  // null: sent
    };
    const char* bad = "手机号码不合法，请重新输入";
    const char* empty = "短信内容不能为空,请输入内容后重试";
    const Case cases[] = {
        {"13800abc", "hi", bad},          {"1380", "hi", bad},
        {"13800", "hi", nullptr},         {"1380013800013800", "hi", nullptr},
        {"13800138000138000", "hi", bad}, {"13800138000", "", empty},
        {"13800138000", " ", nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.number) + " / " + c.content);
        dialogs->shown.clear();
        std::vector<std::string> sent;
        TSendSmsMsgForm form([&](const std::string& phone, const std::string& html) {
            sent.push_back(phone + ": " + html);
        });
        form.EditPhone()->setText(QString::fromUtf8(c.number));
        form.RichEditContent()->setPlainText(QString::fromUtf8(c.content));
        form.btn1Click();
        if (!c.box) {
            EXPECT_EQ(sent, (std::vector<std::string>{std::string(c.number) + ": " + c.content}));
            EXPECT_TRUE(dialogs->shown.empty());
            EXPECT_EQ(form.result(), QDialog::Accepted);
            continue;
        }
        EXPECT_TRUE(sent.empty());
        ASSERT_EQ(dialogs->shown.size(), 1u);
        EXPECT_EQ(dialogs->shown[0].text, c.box);
        EXPECT_EQ(dialogs->shown[0].caption, "Tarvo在线客服平台提示");
        EXPECT_EQ(dialogs->shown[0].type, Platform::Box::kOk | Platform::Box::kIconInformation);
        EXPECT_TRUE(dialogs->shown[0].owned);
        EXPECT_EQ(form.focusWidget(),
                  c.box == bad ? static_cast<QWidget*>(form.EditPhone()) : form.RichEditContent());
        EXPECT_EQ(form.EditPhone()->text().toStdString(), c.number) << "the input stays";
    }
    // The content is sent as typed: markup is text for the session, at most 1000 characters.
    std::vector<std::string> sent;
    TSendSmsMsgForm form(
        [&](const std::string&, const std::string& html) { sent.push_back(html); });
    form.EditPhone()->setText("13800138000");
    form.RichEditContent()->insertPlainText(QString(995, 'x') + "<b>y</b>");
    EXPECT_EQ(form.RichEditContent()->toPlainText().size(), 1000);
    form.RichEditContent()->setPlainText("<b>y</b>");
    form.btn1Click();
    EXPECT_EQ(sent, (std::vector<std::string>{"&lt;b&gt;y&lt;/b&gt;"}));
    EXPECT_EQ(form.windowTitle().toStdString(), "主动发送短信");
    Platform::SetDialogs(nullptr);
}

namespace {

const char* kSmsScript = R"SCRIPT(
at 300 send 8001 ph=13800138000 ty=0 smsId=s1 text="您好 <b>急</b> & 谢谢"
on 3001 +200 send 8001 ph=$ph ty=0 smsId=s-$ph text="收到"
on 3004 +200 send 8004 ph=$ph
)SCRIPT";

class SmsChatPageRoad : public Test::SimSessionFixture {
protected:
    void SetUp() override {
        SimSessionFixture::SetUp();
        fastUrl_ = TFastServerDetector::GetInstance().GetFastUrl();
    }
    void TearDown() override {
        Platform::SetDialogs(nullptr);
        TWebPageNavigationManager::GetInstance().Reset();
        TFastServerDetector::GetInstance().SetFastUrl(fastUrl_);
        SimSessionFixture::TearDown();
    }
    std::string Page(SmsChatPage& page) const {
        return page.Transcript()->PageBytes().toStdString();
    }
    // The SMS the server received: number, kind and text of each 3001.
    std::vector<std::string> SmsAtServer() const {
        std::vector<std::string> out;
        for (const auto& r : sim_.RequestsFor(SendSmsMsg::kCode)) {
            const std::string prefix = "msgContent=";
            const std::string text =
                r.body.rfind(prefix, 0) == 0 ? HttpDecodeUtf8(r.body.substr(prefix.size())) : "";
            out.push_back(r.Param("ph") + " " + r.Param("ty") + " " + text);
        }
        return out;
    }

    std::string fastUrl_;
};

}  // namespace

TEST_F(SmsChatPageRoad, AnSmsArrivesIsAnsweredClosedAndANumberIsWrittenTo) {
    auto* dialogs = new Platform::RecordingDialogs;
    Platform::SetDialogs(std::unique_ptr<Platform::Dialogs>(dialogs));
    AppConfig::HotKeyConfig::Instance().SetFastSendStyle(false);
    TWebPageNavigationManager::GetInstance().Reset();
    Sim::ScenarioOptions options;
    options.me = "op1";
    std::string error;
    ASSERT_TRUE(sim_.PlayScenario(kSmsScript, options, &error)) << error;
    TMainForm::Parts parts;
    parts.trayAvailable = [] { return false; };
    form_ = new TMainForm(agent_.get(), parts);
    form_->show();
    SmsChatPage* page = form_->SmsPane();
    ASSERT_NE(page, nullptr);
    int resets = 0;
    page->afterSend = [&resets] { ++resets; };
    const std::string number = "13800138000";
    // The history browser waits for the first history shown.
    EXPECT_EQ(page->HistoryBrowser(), nullptr);
    auto* knowledge = form_->findChild<KnowledgePanel*>();
    ASSERT_NE(knowledge, nullptr);
    auto* push = form_->findChild<QToolButton*>("Button_Push");
    ASSERT_NE(push, nullptr);

    // The SMS arrives while the chat page is in front: the number is listed, the item
    // counts it and flashes.
    ASSERT_TRUE(PumpUntil([&] { return page->PhoneTree()->topLevelItemCount() == 1; }));
    EXPECT_EQ(page->PhoneTree()->topLevelItem(0)->text(0).toStdString(), number);
    EXPECT_EQ(form_->NavigationCaption(3).toStdString(), "短信对话(1)");
    EXPECT_EQ(form_->NavigationTag(3), 1);
    EXPECT_TRUE(page->FlashTimer()->isActive());
    page->Timer_PhoneMsgTimer();  // frame 1: picture 18
    EXPECT_TRUE(form_->InspectorBar1()->item(3)->font().bold());

    // The navigation item brings the page to the front: the flash ends at rest.
    form_->InspectorBar1ItemClick(3);
    EXPECT_EQ(form_->CurrentPage(), TMainForm::kSmsPage);
    EXPECT_FALSE(page->FlashTimer()->isActive());
    EXPECT_FALSE(form_->InspectorBar1()->item(3)->font().bold());
    EXPECT_EQ(form_->ControlTip().toStdString(), " 短信对话");
    // The knowledge pages serve the SMS input from under the phone list; no link push here.
    EXPECT_EQ(knowledge->Pages()->parentWidget(), page->FaqPanel());
    EXPECT_TRUE(knowledge->Pages()->isVisible());
    EXPECT_FALSE(push->isEnabled());

    // Choosing the number shows its SMS; the markup it holds reads as text.
    // Until then the unread number blinks.
    EXPECT_TRUE(page->BlinkTimer()->isActive());
    QTreeWidgetItem* entry = page->PhoneTree()->topLevelItem(0);
    page->BlinkUnreadContacts();
    page->BlinkUnreadContacts();
    EXPECT_EQ(SmsChatPage::ContactPictureOf(entry), -1);
    Kestrum::Test::ClickEntry(page->PhoneTree(), page->PhoneTree()->indexFromItem(entry));
    EXPECT_EQ(SmsChatPage::ContactPictureOf(entry), 0);
    EXPECT_EQ(form_->NavigationCaption(3).toStdString(), "短信对话");
    EXPECT_EQ(form_->NavigationTag(3), 0);
    ASSERT_TRUE(PumpUntil([&] { return Page(*page).find("谢谢") != std::string::npos; }));
    EXPECT_NE(Page(*page).find("您好 &lt;b&gt;急&lt;/b&gt; &amp; 谢谢"), std::string::npos);
    EXPECT_EQ(Page(*page).find("<b>急"), std::string::npos);

    // A reply: Enter sends it as 3001 with the typed text; the answer shows.
    page->Input()->insertPlainText(QString::fromUtf8("运费<i>10</i>元"));
    QTest::keyClick(page->Input(), Qt::Key_Return);
    ASSERT_TRUE(sim_.WaitForCmd(SendSmsMsg::kCode, 1, Kestrum::Test::WaitLimitMs(10000)));
    EXPECT_EQ(SmsAtServer(), (std::vector<std::string>{number + " 0 运费<i>10</i>元"}));
    EXPECT_EQ(resets, 1);
    ASSERT_TRUE(PumpUntil([&] { return Page(*page).find("收到") != std::string::npos; }));
    EXPECT_NE(Page(*page).find("运费&lt;i&gt;10&lt;/i&gt;元"), std::string::npos);
    EXPECT_EQ(form_->NavigationCaption(3).toStdString(), "短信对话") << "seen as it came";

    // The history page of the number, from the server (the fastest server is this one).
    TFastServerDetector::GetInstance().SetFastUrl(sim_.BaseUrl());
    page->HistoryButton()->click();
    ASSERT_FALSE(page->HistoryAddress().empty());
    ASSERT_NE(page->HistoryBrowser(), nullptr);
    // The browser loads it from the event loop.
    ASSERT_TRUE(
        PumpUntil([&] { return sim_.CountCmd(3005) >= 1; }, Kestrum::Test::WaitLimitMs(20000)));
    const Sim::RecordedRequest history = sim_.RequestsFor(3005).front();
    EXPECT_EQ(history.Param("page"), "sms/smsHistoryList.jsp");
    EXPECT_EQ(history.Param("phone"), number);

    // Closing: asked, posted as 3004, and the number leaves once the server ends the chat.
    page->CloseButton()->click();
    ASSERT_TRUE(dialogs->AnswerNext(Platform::Box::kIdOk));
    ASSERT_TRUE(
        sim_.WaitForCmd(ClosePhoneVisitorChat::kCode, 1, Kestrum::Test::WaitLimitMs(10000)));
    EXPECT_EQ(sim_.RequestsFor(ClosePhoneVisitorChat::kCode).front().Param("ph"), number);
    ASSERT_TRUE(PumpUntil([&] { return page->PhoneTree()->topLevelItemCount() == 0; }));
    EXPECT_EQ(agent_->GetCurPhoneVisitor(), nullptr);
    EXPECT_FALSE(page->Input()->isEnabled());
    EXPECT_FALSE(page->HistoryPanel()->isVisible());

    // "主动发起短信": an SMS to a typed number goes out as 3001 of kind 1; its answer lists it.
    QTimer::singleShot(0, page, [page] {
        auto* dialog = page->findChild<TSendSmsMsgForm*>();
        ASSERT_NE(dialog, nullptr);
        dialog->EditPhone()->setText("15900001111");
        dialog->RichEditContent()->setPlainText(QString::fromUtf8("您的订单<已发货>"));
        dialog->btn1Click();
    });
    page->SendToPhoneButton()->click();
    ASSERT_TRUE(sim_.WaitForCmd(SendSmsMsg::kCode, 2, Kestrum::Test::WaitLimitMs(10000)));
    EXPECT_EQ(SmsAtServer().back(), "15900001111 1 您的订单<已发货>");
    ASSERT_TRUE(PumpUntil([&] { return page->PhoneTree()->topLevelItemCount() == 1; }));
    EXPECT_EQ(page->PhoneTree()->topLevelItem(0)->text(0).toStdString(), "15900001111");
    EXPECT_EQ(form_->NavigationCaption(3).toStdString(), "短信对话(1)");

    // Back on the chat page the knowledge pages are beside the chat again. The push stays
    // off: since the phone chat closed nobody is current, and with nobody current it is off.
    form_->InspectorBar1ItemClick(0);
    EXPECT_EQ(knowledge->Pages()->parentWidget(), knowledge);
    EXPECT_TRUE(knowledge->Pages()->isVisible());
    EXPECT_EQ(agent_->GetCurVisitor(), nullptr);
    EXPECT_FALSE(push->isEnabled());
    // Another page than the chat gives them back too.
    form_->InspectorBar1ItemClick(3);
    EXPECT_EQ(knowledge->Pages()->parentWidget(), page->FaqPanel());
    form_->InspectorBar1ItemClick(1);
    EXPECT_EQ(knowledge->Pages()->parentWidget(), knowledge);
    EXPECT_FALSE(push->isEnabled());
}

}  // namespace Kestrum::Velquin
