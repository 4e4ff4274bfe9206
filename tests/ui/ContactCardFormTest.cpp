// The card form of the record pane, standalone, against the simulated server.
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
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
    // operator typed and shows the card's e-mail, which the operator did not touch.
    EXPECT_EQ(v->CardName(), "张老三");
    EXPECT_EQ(form->State(), CardPaneState::Modify);
    EXPECT_EQ(Text("LabeledEditName"), "张三丰");
    EXPECT_EQ(Text("LabeledEditEmail"), "lao@example.com");
    EXPECT_TRUE(Button("ButtonContactCardModifySave")->isEnabled());
    // "取消" ends the change and shows the card as it arrived.
    Button("Button9")->click();
    EXPECT_EQ(form->State(), CardPaneState::View);
    EXPECT_EQ(Text("LabeledEditName"), "张老三");
    EXPECT_EQ(Text("LabeledEditEmail"), "lao@example.com");
}

TEST_F(ContactCardFormTest, ASaveAfterLateCardsKeepsWhatOtherOperatorsChanged) {
    Load();
    auto combo = [&](const char* name) {
        return form->findChild<QComboBox*>(QString::fromLatin1(name));
    };
    auto* memo = form->findChild<QPlainTextEdit*>("MemoMemo");
    // A read of the card is held while the operator starts a change: the name, the mobile
    // number and the sex are typed; the e-mail is typed and then typed back as it was.
    sim.Records().SetReply(334, 1, Sim::RecordReply::Silent, 1);
    form->Refresh(true);
    Button("ButtonContactCardModifySave")->click();
    ASSERT_EQ(form->State(), CardPaneState::Modify);
    Edit("LabeledEditName")->setText("张三丰");
    Edit("LabeledEditPhone2")->setText("13911112222");
    combo("ComboBoxSex")->lineEdit()->setText("女");
    Edit("LabeledEditEmail")->setText("typo@example.com");
    Edit("LabeledEditEmail")->setText("zhang@example.com");

    // Meanwhile another operator changes the card; its reply comes late.
    auto card = sim.Records().Card("sim-card-1");
    card["na"] = "张老三";
    card["ph1"] = "0755-99990000";
    card["em"] = "late@example.cn";
    card["cgy"] = "普通用户";
    card["memo"] = "换了电话";
    card["mop"] = "客服乙";
    sim.Records().PutCard("sim-card-1", card);
    sim.Records().ReleaseSilent();
    ASSERT_TRUE(WaitForAllAnswers());

    // The fields the operator did not change show the late card; the changed ones keep the
    // input.
    ASSERT_EQ(form->State(), CardPaneState::Modify);
    const std::vector<std::pair<const char*, std::string>> shown = {
        {"LabeledEditName", "张三丰"},
        {"LabeledEditPhone2", "13911112222"},
        {"LabeledEditPhone1", "0755-99990000"},
        {"LabeledEditEmail", "late@example.cn"},
    };
    for (const auto& [name, text] : shown) EXPECT_EQ(Text(name), text) << name;
    EXPECT_EQ(combo("ComboBoxSex")->currentText().toStdString(), "女");
    EXPECT_EQ(combo("ComboBoxCategory")->currentText().toStdString(), "普通用户");
    EXPECT_EQ(memo->toPlainText().toStdString(), "换了电话");
    EXPECT_EQ(form->findChild<QLabel*>("LabelUpdator")->text().toStdString(), "客服乙");

    // A second card that arrives during the change fills the untouched fields again,
    // among them the ones the first one filled.
    card["ph1"] = "0755-12345678";
    card["qq"] = "10001";
    sim.Records().PutCard("sim-card-1", card);
    form->Refresh(true);
    ASSERT_TRUE(WaitForAllAnswers());
    EXPECT_EQ(Text("LabeledEditPhone1"), "0755-12345678");
    EXPECT_EQ(Text("LabeledEditQQ"), "10001");
    EXPECT_EQ(Text("LabeledEditName"), "张三丰");

    // The save sends the operator's changes over the newest card.
    ASSERT_TRUE(Button("ButtonContactCardModifySave")->isEnabled());
    Button("ButtonContactCardModifySave")->click();
    ASSERT_TRUE(WaitFor([&] { return form->State() == CardPaneState::View; }));
    ASSERT_EQ(Bodies(333).size(), 1u);
    const std::string body = Bodies(333)[0];
    const std::vector<std::pair<const char*, std::string>> sent = {
        {"name", "张三丰"},           {"phone2", "13911112222"}, {"gender", "女"},
        {"phone1", "0755-12345678"}, {"email", "late@example.cn"}, {"qq", "10001"},
        {"category", "普通用户"},     {"memo", "换了电话"},
    };
    for (const auto& [field, value] : sent)
        EXPECT_EQ(Sim::SimRecords::FormValue(body, field), value) << field;
    EXPECT_EQ(sim.Records().Card("sim-card-1").at("ph1"), "0755-12345678");
    EXPECT_EQ(sim.Records().Card("sim-card-1").at("na"), "张三丰");
}

TEST_F(ContactCardFormTest, ASaveClickedWhileACardReadIsOutGoesOverTheCardItBrings) {
    Load();
    // A read of the card is held (the card tab in front, as a pick refreshes it); the
    // operator changes the name, and another operator the phone and the e-mail.
    sim.Records().SetReply(334, 1, Sim::RecordReply::Silent, 1);
    form->Refresh(true);
    Button("ButtonContactCardModifySave")->click();
    ASSERT_EQ(form->State(), CardPaneState::Modify);
    Edit("LabeledEditName")->setText("张三丰");
    auto card = sim.Records().Card("sim-card-1");
    card["ph1"] = "0755-99990000";
    card["em"] = "late@example.cn";
    sim.Records().PutCard("sim-card-1", card);
    ASSERT_TRUE(Button("ButtonContactCardModifySave")->isEnabled());
    Button("ButtonContactCardModifySave")->click();
    sim.Records().ReleaseSilent();

    // The save carries the name over the card the held read brought.
    ASSERT_TRUE(WaitFor([&] { return form->State() == CardPaneState::View; }));
    ASSERT_EQ(Bodies(333).size(), 1u);
    const std::string body = Bodies(333)[0];
    const std::vector<std::pair<const char*, std::string>> sent = {
        {"name", "张三丰"}, {"phone1", "0755-99990000"}, {"email", "late@example.cn"}};
    for (const auto& [field, value] : sent)
        EXPECT_EQ(Sim::SimRecords::FormValue(body, field), value) << field;
    const auto stored = sim.Records().Card("sim-card-1");
    EXPECT_EQ(stored.at("ph1"), "0755-99990000");
    EXPECT_EQ(stored.at("em"), "late@example.cn");
    EXPECT_EQ(Text("LabeledEditPhone1"), "0755-99990000");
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
