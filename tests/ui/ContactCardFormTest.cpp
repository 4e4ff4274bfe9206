// The card form of the record pane, standalone, against the simulated server.
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include "RecordTestSupport.h"
#include "session/BusinessAgent.h"
#include "session/Operator.h"
#include "session/SessionRecordView.h"
#include "session/Visitor.h"
#include "ui/records/ContactCardForm.h"

namespace Kestrum::Velquin {
namespace {

using Strings = std::vector<std::string>;

class ContactCardFormTest : public Kestrum::Test::RecordSessionTest {
protected:
    void SetUp() override {
        RecordSessionTest::SetUp();
        v->Province = "广东";
        v->City = "深圳市";
        v->Country = "中国";
        form = std::make_unique<ContactCardForm>(manager, *agent);
        form->BindCardEvent();
    }
    void TearDown() override {
        form.reset();
        RecordSessionTest::TearDown();
    }
    QPushButton* Button(const char* name) {
        return form->findChild<QPushButton*>(QString::fromLatin1(name));
    }
    QLineEdit* Edit(const char* name) {
        return form->findChild<QLineEdit*>(QString::fromLatin1(name));
    }
    // Shows the visitor's card as the server has it. The first refresh asks for the card
    // twice (the visitor's records, then the card tab in front) and for the stored chats;
    // every answer is in before the test goes on.
    void Load() {
        form->Refresh(true);
        ASSERT_TRUE(WaitForAllAnswers());
        ASSERT_EQ(v->Card().ContactId, sim.Records().VisitorCard("v1"));
    }
    std::string Text(const char* name) { return Edit(name)->text().toStdString(); }

    std::unique_ptr<ContactCardForm> form;
};

TEST_F(ContactCardFormTest, ANewCardForAVisitorWithoutOne) {
    sim.Records().SetVisitorCard("v1", "");
    form->Refresh(true);
    ASSERT_TRUE(WaitFor([&] { return sim.CountCmd(336) == 1 && sim.CountCmd(334) == 2; }));
    // The card is asked for with the visitor's records, and again as the card tab is in
    // front.
    EXPECT_EQ(Bodies(334), Strings(2, "action=1&cookieid=ck1&visitorid=v1&"));
    EXPECT_EQ(Bodies(336)[0], "action=1&cookieid=ck1&pagenumber=0&visitorid=v1&");
    QTest::qWait(100);
    EXPECT_EQ(Edit("LabeledEditCardID")->text().toStdString(), "-1");
    EXPECT_FALSE(Button("ButtonContactCardModifySave")->isEnabled());
    EXPECT_FALSE(form->Enabled().deleteRelation);
    EXPECT_TRUE(Edit("LabeledEditName")->isReadOnly());

    form->NewCard();
    EXPECT_EQ(form->State(), CardPaneState::New);
    EXPECT_EQ(Button("ButtonContactCardNewSave")->text().toStdString(), "保存");
    // Only the pre-filled region is enough to save.
    EXPECT_TRUE(Button("ButtonContactCardNewSave")->isEnabled());
    EXPECT_FALSE(Edit("LabeledEditName")->isReadOnly());
    Edit("LabeledEditName")->setText("王五");
    Button("ButtonContactCardNewSave")->click();
    ASSERT_TRUE(WaitFor([&] { return form->State() == CardPaneState::View; }));
    ASSERT_EQ(Bodies(333).size(), 1u);
    EXPECT_EQ(Bodies(333)[0].rfind("action=4&", 0), 0u);
    EXPECT_NE(Bodies(333)[0].find("&name=%E7%8E%8B%E4%BA%94&"), std::string::npos);
    ASSERT_TRUE(WaitFor([&] { return Edit("LabeledEditCardID")->text() == "sim-new-1"; }));
    EXPECT_EQ(form->findChild<QLabel*>("LabelCreator")->text().toStdString(), "op1");
}

TEST_F(ContactCardFormTest, AChangeIsSavedFromTheStoredCardAndARefusalKeepsTheEdits) {
    Load();
    EXPECT_EQ(Edit("LabeledEditName")->text().toStdString(), "张三");
    form->Modify();
    EXPECT_FALSE(Button("ButtonContactCardModifySave")->isEnabled());  // nothing changed yet
    Edit("LabeledEditName")->setText("张三丰");
    ASSERT_TRUE(Button("ButtonContactCardModifySave")->isEnabled());
    sim.Records().SetReply(333, 1, Sim::RecordReply::Zero, 1);
    form->Save();
    ASSERT_TRUE(WaitFor([&] { return !dialogs->asked.empty(); }));
    EXPECT_EQ(Boxes(), Strings{"保存名片信息失败，请重试！"});
    EXPECT_EQ(form->State(), CardPaneState::Modify);
    EXPECT_EQ(Edit("LabeledEditName")->text().toStdString(), "张三丰");
    EXPECT_EQ(v->CardName(), "张三");

    form->Save();
    ASSERT_TRUE(WaitFor([&] { return form->State() == CardPaneState::View; }));
    EXPECT_EQ(v->CardName(), "张三丰");
    EXPECT_EQ(v->Card().Updator, "客服甲");
    // The fields the form does not show go back as the server had them.
    EXPECT_NE(Bodies(333)[1].find("&flag=&"), std::string::npos);
    EXPECT_EQ(sim.Records().Card("sim-card-1").at("na"), "张三丰");
}

TEST_F(ContactCardFormTest, ACardArrivingWhileTheOperatorEditsKeepsTheTypedText) {
    Load();
    // The card tab in front reads the card again; its answer is held until the operator
    // has started a change.
    sim.Records().SetReply(334, 1, Sim::RecordReply::Silent, 1);
    form->Refresh(true);
    Button("ButtonContactCardModifySave")->click();
    ASSERT_EQ(form->State(), CardPaneState::Modify);
    Edit("LabeledEditName")->setText("张三丰");
    ChangeCardOnServer();
    sim.Records().ReleaseSilent();
    ASSERT_TRUE(WaitForAllAnswers());

    // The visitor holds the card that arrived after the typing; the form keeps what the
    // operator typed.
    EXPECT_EQ(v->CardName(), "张老三");
    EXPECT_EQ(form->State(), CardPaneState::Modify);
    EXPECT_EQ(Text("LabeledEditName"), "张三丰");
    EXPECT_EQ(Text("LabeledEditEmail"), "zhang@example.com");
    EXPECT_TRUE(Button("ButtonContactCardModifySave")->isEnabled());
    // "取消" ends the change and shows the card as it arrived.
    Button("Button9")->click();
    EXPECT_EQ(form->State(), CardPaneState::View);
    EXPECT_EQ(Text("LabeledEditName"), "张老三");
    EXPECT_EQ(Text("LabeledEditEmail"), "lao@example.com");
}

TEST_F(ContactCardFormTest, GivingAndTakingAwayACard) {
    Load();
    // A cancelled search sends nothing.
    form->SetCardPicker([](const Visitor&) { return std::optional<ContactDetail>(); });
    form->GiveCard();
    EXPECT_EQ(sim.CountCmd(333), 0u);

    ContactDetail other;
    other.ContactId = "sim-card-2";
    form->SetCardPicker([&](const Visitor& visitor) {
        EXPECT_EQ(visitor.ID, "v1");
        return std::optional<ContactDetail>(other);
    });
    form->GiveCard();
    ASSERT_TRUE(
        WaitFor([&] { return Edit("LabeledEditName")->text() == QString::fromUtf8("李四"); }));
    EXPECT_EQ(Bodies(333), Strings{"action=2&cookieid=ck1&newcontactid=sim-card-2&visitorid=v1&"});
    ASSERT_TRUE(WaitFor([&] { return sim.CountCmd(336) == 2; }));

    // Taking the card away asks first; "No" sends nothing.
    form->TakeCardAway();
    ASSERT_EQ(dialogs->asked.back().text, "您确定要撤消此访客的名片吗？");
    ASSERT_TRUE(dialogs->AnswerNext(Platform::Box::kIdNo));
    EXPECT_EQ(sim.CountCmd(333), 1u);
    form->TakeCardAway();
    ASSERT_TRUE(dialogs->AnswerNext(Platform::Box::kIdYes));
    ASSERT_TRUE(WaitFor([&] { return Edit("LabeledEditCardID")->text().isEmpty(); }));
    EXPECT_EQ(Bodies(333).back(), "action=3&cookieid=ck1&visitorid=v1&");
    EXPECT_EQ(Edit("LabeledEditName")->text().toStdString(), "");
}

TEST_F(ContactCardFormTest, RightsHideTheEditingButtonsAndOtherVisitorsCardsAreNotShown) {
    Load();
    agent->GetOwnOperator()->Permissions = PermissionFlags();
    form->Modify();
    form->Refresh(false);
    EXPECT_EQ(form->State(), CardPaneState::View);
    for (const char* name : {"ButtonContactCardNewSave", "ButtonContactCardModifySave", "Button9",
                             "Button8", "Button5"})
        EXPECT_TRUE(Button(name)->isHidden()) << name;
    agent->GetOwnOperator()->Permissions.SetFromCodes("9_3");
    form->Refresh(false);
    EXPECT_FALSE(Button("Button5")->isHidden());

    ContactDetail foreign;
    foreign.VisitorId = "v2";
    foreign.ContactId = "c2";
    foreign.Name = "别人";
    manager.OnGetContactDetailDone.Raise(foreign);
    EXPECT_EQ(Edit("LabeledEditName")->text().toStdString(), "张三");
}

}  // namespace
}  // namespace Kestrum::Velquin
