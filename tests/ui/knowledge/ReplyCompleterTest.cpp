// The suggestion drop-down of a reply input over the session's libraries: what it offers
// and in which order, picking an entry (the Enter that picks does not send), the start of
// the text it follows, and a library replaced while it is open.
#include <gtest/gtest.h>

#include <QApplication>
#include <QKeyEvent>
#include <QListView>
#include <QTest>
#include <memory>
#include <string>
#include <vector>

#include "knowledge/CannedUrl.h"
#include "knowledge/FAQ.h"
#include "knowledge/PersonFAQ.h"
#include "session/BusinessAgent.h"
#include "ui/LoginTestSupport.h"
#include "ui/knowledge/ReplyCompleter.h"
#include "ui/widgets/FaceTextEdit.h"

using namespace Kestrum;
using namespace Kestrum::Velquin;

namespace {

class ReplyCompleterTest : public ::testing::Test {
protected:
    void SetUp() override {
        Kestrum::Test::LoginTestApp();
        agent_ = std::make_unique<BusinessAgent>();
        agent_->FAQLibrary = std::make_unique<FAQ>();
        agent_->FAQLibrary->Restore(
            "<c><msg tp='816' tm='1' ver='1'>"
            "<faq id='1' ft='Refund POLICY' oid='o'>Money back in 7 days</faq>"
            "<dir na='Shipping'><faq id='2' ft='Express' oid='o'>refund of postage</faq></dir>"
            "<faq id='3' ft='Opening hours' oid='o'>9 to 5</faq></msg></c>");
        agent_->PersonFAQLibrary = std::make_unique<PersonFAQ>();
        agent_->PersonFAQLibrary->Restore(
            "<c><msg tp='848' tm='1' ver='1'><faq id='4' ft='  refund note ' oid='o'>"
            "</faq></msg></c>");
        agent_->CannedUrlLibrary = std::make_unique<CannedUrl>();
        agent_->CannedUrlLibrary->Restore(
            "<c><msg tp='827' tm='1' ver=''><url id='5' na='Refund form' "
            "oid='o'>http://shop/refund</url></msg></c>");
        input_ = std::make_unique<FaceTextEdit>();
        input_->resize(400, 120);
        input_->show();
        connect =
            QObject::connect(input_.get(), &FaceTextEdit::sendKeyPressed, [this] { ++sends_; });
        completer_ = ReplyCompleter::Attach(*input_, *agent_);
        ReplyCompleter::SetSearchCount(10);
        ReplyCompleter::SetWanted(true);
    }
    void TearDown() override {
        ReplyCompleter::SetWanted(false);
        input_.reset();
        agent_.reset();
    }

    std::vector<std::string> Labels() const {
        std::vector<std::string> out;
        for (const Suggestion& s : completer_->Rows()) out.push_back(s.label);
        return out;
    }
    void Type(const char* text) { input_->setPlainText(QString::fromUtf8(text)); }
    void Key(QWidget* target, int key, bool repeat = false, QEvent::Type type = QEvent::KeyPress) {
        QKeyEvent event(type, key, Qt::NoModifier, key == Qt::Key_Return ? "\r" : "", repeat);
        QApplication::sendEvent(target, &event);
    }

    std::unique_ptr<BusinessAgent> agent_;
    std::unique_ptr<FaceTextEdit> input_;
    ReplyCompleter* completer_ = nullptr;
    QMetaObject::Connection connect;
    int sends_ = 0;
};

}  // namespace

TEST_F(ReplyCompleterTest, OffersTheEntriesThatHoldEveryWordInLibraryOrder) {
    struct Case {
        const char* typed;
        std::vector<std::string> labels;
    };
    const Case cases[] = {
        // Company FAQ (folders depth first), then the personal FAQ, then the links; the
        // personal title without its blanks.
        {"REFUND",
         {"(FAQ)Refund POLICY", "(FAQ)Express", "(个人FAQ)refund note", "(URL)Refund form"}},
        {"refund 7", {"(FAQ)Refund POLICY"}},
        {"refund shop/", {"(URL)Refund form"}},
        {"\"9 to\"", {"(FAQ)Opening hours"}},
        {"nothing", {}},
    };
    for (const Case& c : cases) {
        Type(c.typed);
        EXPECT_EQ(Labels(), c.labels) << c.typed;
        EXPECT_EQ(completer_->IsListVisible(), !c.labels.empty()) << c.typed;
        if (!c.labels.empty()) {
            EXPECT_EQ(completer_->Popup()->model()->rowCount(), static_cast<int>(c.labels.size()));
        }
    }
    // An emptied input closes the list and forgets it.
    Type("");
    EXPECT_TRUE(completer_->Rows().empty());
    EXPECT_FALSE(completer_->IsListVisible());
}

TEST_F(ReplyCompleterTest, FollowsOnlyTheStartOfTheTextAndShowsWhileTheTextIsThatShort) {
    ReplyCompleter::SetSearchCount(3);
    // Six columns: "refund" is matched and shown, a longer text hides the list and keeps
    // the start's suggestions; two-column characters are never cut in half.
    Type("refund");
    EXPECT_EQ(Labels().size(), 4u);
    EXPECT_TRUE(completer_->IsListVisible());
    Type("refund policy");
    EXPECT_EQ(Labels().size(), 4u);
    EXPECT_FALSE(completer_->IsListVisible());
    Type("退货政策");
    EXPECT_EQ(ReplyCompleter::SharedList().CurrentKeywords(), (std::vector<std::string>{"退货政"}));
    // Switched off, nothing shows.
    ReplyCompleter::SetWanted(false);
    Type("refund");
    EXPECT_FALSE(completer_->IsListVisible());
}

TEST_F(ReplyCompleterTest, TheEnterThatPicksAnEntryPutsItsContentAndDoesNotSend) {
    Type("refund");
    ASSERT_TRUE(completer_->IsListVisible());
    QListView* list = completer_->Popup();
    list->setCurrentIndex(list->model()->index(1, 0));
    Key(list, Qt::Key_Return);
    EXPECT_EQ(input_->toPlainText(), "refund of postage");
    EXPECT_FALSE(completer_->IsListVisible());
    // The held key's repeats and its release stay out of the input.
    Key(input_.get(), Qt::Key_Return, true);
    Key(input_.get(), Qt::Key_Return, false, QEvent::KeyRelease);
    EXPECT_EQ(sends_, 0);
    // The next Enter is the operator's: it sends.
    Key(input_.get(), Qt::Key_Return);
    EXPECT_EQ(sends_, 1);
    // Escape closes the list and changes nothing.
    Type("refund");
    Key(completer_->Popup(), Qt::Key_Escape);
    EXPECT_FALSE(completer_->IsListVisible());
    EXPECT_EQ(input_->toPlainText(), "refund");
    // Ctrl keeps the list away while it is held.
    Type("refun");
    ASSERT_TRUE(completer_->IsListVisible());
    Key(input_.get(), Qt::Key_Control);
    EXPECT_FALSE(completer_->IsListVisible());
    Type("refund");
    EXPECT_FALSE(completer_->IsListVisible());
    Key(input_.get(), Qt::Key_Control, false, QEvent::KeyRelease);
    Type("refu");
    EXPECT_TRUE(completer_->IsListVisible());
}

TEST_F(ReplyCompleterTest, ALibraryReplacedWhileTheListIsOpenChangesNothingUnderIt) {
    Type("refund");
    ASSERT_TRUE(completer_->IsListVisible());
    // The session frees the company FAQ and takes a new one.
    agent_->FAQLibrary = std::make_unique<FAQ>();
    agent_->FAQLibrary->Restore(
        "<c><msg tp='816' tm='2' ver='2'><faq id='9' ft='Other' oid='o'>new</faq></msg></c>");
    EXPECT_EQ(completer_->Rows()[0].content, "Money back in 7 days");
    ASSERT_TRUE(completer_->Activate(0));
    EXPECT_EQ(input_->toPlainText(), "Money back in 7 days");
    // The next start is matched against the new library.
    Type("oth");
    EXPECT_EQ(Labels(), (std::vector<std::string>{"(FAQ)Other"}));
}

TEST_F(ReplyCompleterTest, TheSmsInputGetsItsOwnDropDownClearedAfterEachSend) {
    FaceTextEdit sms;
    sms.show();
    ReplyCompleter* smsCompleter =
        AttachSmsCompleter(sms, *agent_, &sms, &FaceTextEdit::sendKeyPressed);
    ASSERT_NE(smsCompleter, completer_);
    EXPECT_EQ(ReplyCompleter::Attach(sms, *agent_), smsCompleter);
    sms.setPlainText("refund");
    EXPECT_EQ(smsCompleter->Rows().size(), 4u);
    emit sms.sendKeyPressed();
    EXPECT_TRUE(smsCompleter->Rows().empty());
    EXPECT_FALSE(smsCompleter->IsListVisible());
}
