// The card-category dialogs and the visitor card editor against the simulated server.
#include <QComboBox>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>
#include <functional>

#include "RecordTestSupport.h"
#include "session/BusinessAgent.h"
#include "session/Operator.h"
#include "session/SessionRecordView.h"
#include "session/Visitor.h"
#include "support/WaitLimit.h"
#include "ui/records/TAddVisitorCard.h"
#include "ui/records/TCardCategoryManagerForm.h"
#include "ui/records/TCardCategoryViewForm.h"
#include "ui/util/WebPageOpener.h"

namespace Kestrum::Velquin {
namespace {

using Strings = std::vector<std::string>;

using Kestrum::Test::Child;

class CategoryDialogTest : public Kestrum::Test::RecordUiTest {
protected:
    void SetUp() override {
        RecordUiTest::SetUp();
        manager.CardCategories = {"一般用户", "VIP用户"};
        dialog = std::make_unique<TCardCategoryManagerForm>(manager);
        // The name editor answers with the next queued name, or is cancelled.
        dialog->SetEditorRunner([this](TCardCategoryViewForm& editor) {
            seenInEditor.push_back(editor.GetCategoryName());
            if (names.empty()) return false;
            editor.Edit()->setText(QString::fromStdString(names.front()));
            names.erase(names.begin());
            return editor.OkButton()->isEnabled();
        });
    }
    void TearDown() override {
        dialog.reset();
        RecordUiTest::TearDown();
    }
    QListWidget* List() { return Child<QListWidget>(*dialog, "ListBox1"); }

    std::unique_ptr<TCardCategoryManagerForm> dialog;
    Strings names;
    Strings seenInEditor;
};

TEST_F(CategoryDialogTest, TheListIsEditedAndSavedWhole) {
    dialog->show();
    EXPECT_EQ(dialog->Names(), (Strings{"一般用户", "VIP用户"}));
    EXPECT_FALSE(Child<QPushButton>(*dialog, "Button2")->isEnabled());

    names = {"  VIP用户 ", "A&B <c>"};
    dialog->Add();  // already listed, once trimmed
    dialog->Add();
    EXPECT_EQ(Boxes(), Strings{"\"VIP用户\"已存在！"});
    EXPECT_EQ(seenInEditor, (Strings{"新建名片分类", "新建名片分类"}));
    EXPECT_EQ(dialog->Names(), (Strings{"一般用户", "VIP用户", "A&B <c>"}));

    // A name changed to another item's name keeps both; a delete asks first.
    List()->setCurrentRow(0);
    names = {"VIP用户"};
    dialog->Change();
    EXPECT_EQ(seenInEditor.back(), "一般用户");
    List()->setCurrentRow(1);
    dialogs->answer = Platform::Box::kIdCancel;
    dialog->Delete();
    EXPECT_EQ(dialog->Names().size(), 3u);
    dialogs->answer = Platform::Box::kIdOk;
    dialog->Delete();
    EXPECT_EQ(dialogs->shown.back().text, "确定删除\"VIP用户\"？");
    EXPECT_EQ(dialog->Names(), (Strings{"VIP用户", "A&B <c>"}));

    dialog->Save();
    EXPECT_TRUE(dialog->IsBusy());
    EXPECT_FALSE(Child<QPushButton>(*dialog, "Button4")->isEnabled());
    ASSERT_TRUE(WaitFor([&] { return !dialog->isVisible(); }));
    EXPECT_EQ(dialog->result(), QDialog::Accepted);
    EXPECT_FALSE(dialog->IsBusy());
    EXPECT_EQ(Bodies(412),
              Strings{"msgContent=%3Citem%3EVIP%E7%94%A8%E6%88%B7%3C/item%3E%3Citem%3EA%"
                      "26amp;B%20%26lt;c%26gt;%3C/item%3E"});
    EXPECT_EQ(manager.CardCategories, (Strings{"VIP用户", "A&B <c>"}));
    EXPECT_EQ(sim.Records().Categories(), manager.CardCategories);
}

TEST_F(CategoryDialogTest, ARefusedSaveKeepsTheDialogAndItsList) {
    for (auto reply :
         {Sim::RecordReply::Zero, Sim::RecordReply::Garbage, Sim::RecordReply::Empty}) {
        dialogs->asked.clear();
        sim.Records().SetReply(412, -1, reply, 1);
        dialog->show();
        while (List()->count() > 0) delete List()->item(0);
        dialog->Save();
        ASSERT_TRUE(WaitFor([&] { return !dialog->IsBusy(); }));
        EXPECT_TRUE(dialog->isVisible());
        EXPECT_EQ(Boxes(), Strings{"无法保存名片分类信息，请重试！"});
        EXPECT_TRUE(Child<QPushButton>(*dialog, "Button4")->isEnabled());
        EXPECT_EQ(manager.CardCategories, (Strings{"一般用户", "VIP用户"}));
        dialog->reject();
    }
    EXPECT_EQ(Bodies(412), (Strings{"msgContent=", "msgContent=", "msgContent="}));
}

TEST_F(CategoryDialogTest, TheNameEditorNeedsANameAndOnlyTheAllowedMayManage) {
    TCardCategoryViewForm editor;
    for (const char* text : {"", "   ", "\t"}) {
        editor.Edit()->setText(QString::fromUtf8(text));
        EXPECT_FALSE(editor.OkButton()->isEnabled()) << text;
    }
    editor.SetCategoryName("  大客户 ");
    EXPECT_TRUE(editor.OkButton()->isEnabled());
    EXPECT_EQ(editor.GetCategoryName(), "大客户");
    EXPECT_FALSE(TCardCategoryManagerForm::MayManage(4, false));
    EXPECT_TRUE(TCardCategoryManagerForm::MayManage(4, true));
    EXPECT_TRUE(TCardCategoryManagerForm::MayManage(5, false));
}

class CardEditorTest : public Kestrum::Test::RecordUiTest {
protected:
    void SetUp() override {
        RecordUiTest::SetUp();
        agent = std::make_unique<BusinessAgent>();
        view = std::make_unique<SessionRecordView>(*agent);
        manager.SetSession(view.get());
        Visitor* v = agent->AddVisitor("v1");
        v->ServerUrl = sim.BaseUrl();
        v->Ckid = "ck1";
        v->Country = "中国";
        v->Province = "广东";
        v->City = "深圳市";
        Operator* own = agent->GetOwnOperator();
        own->Name = "客服甲";
        own->Role = Operator::kRoleOperator;
        editor = std::make_unique<TAddVisitorCard>(manager, *agent);
    }
    void TearDown() override {
        editor.reset();
        RecordUiTest::TearDown();
        view.reset();
        agent.reset();
    }
    Visitor* V1() { return agent->FindVisitor("v1"); }
    void Type(const char* name, const char* text) {
        Child<QLineEdit>(*editor, name)->setText(QString::fromUtf8(text));
    }

    std::unique_ptr<BusinessAgent> agent;
    std::unique_ptr<SessionRecordView> view;
    std::unique_ptr<TAddVisitorCard> editor;
};

TEST_F(CardEditorTest, ANewCardIsSavedAsNewAndTheServersCardIsReadBack) {
    sim.Records().SetVisitorCard("v1", "");
    {
        ContactDetail card = V1()->Card();
        card.ContactId = "-1";
        V1()->SetCard(card);
    }
    editor->ShowFor(V1()->Card(), "v1", "ck1");
    EXPECT_EQ(Child<QComboBox>(*editor, "ComboBoxProvince")->currentText().toStdString(), "广东");
    EXPECT_EQ(Child<QComboBox>(*editor, "ComboBoxCity")->currentText().toStdString(), "深圳市");
    Type("LabeledEdit_Name", "王五");
    Type("LabeledEdit_Company", "某某公司");
    Child<QPlainTextEdit>(*editor, "Memo_Mark")->setPlainText("一\n二");
    EXPECT_EQ(Child<QLineEdit>(*editor, "LabeledEdit_S_Name")->text().toStdString(), "王五");
    editor->Save();
    EXPECT_FALSE(editor->isVisible());
    // The visitor's card is left alone until the server took the card.
    EXPECT_EQ(V1()->CardName(), "");
    ASSERT_TRUE(WaitFor([&] { return V1()->Card().ContactId == "sim-new-1"; }));
    ASSERT_EQ(Bodies(333).size(), 1u);
    EXPECT_EQ(Bodies(333)[0],
              "action=4&address1=&address2=%E6%9F%90%E6%9F%90%E5%85%AC%E5%8F%B8&category=&city=%E6%"
              "B7%B1%E5%9C%B3%E5%B8%82&cookieid=ck1&country=%E4%B8%AD%E5%9B%BD&email=&flag=&gender="
              "&homepage=&memo=%E4%B8%80%0D%0A%E4%BA%8C&msn=&name=%E7%8E%8B%E4%BA"
              "%94&nickname=&phone1=&phone2=&province=%E5%B9%BF%E4%B8%9C&qq=&visitorid=v1&");
    EXPECT_EQ(Bodies(334), Strings{"action=1&cookieid=ck1&visitorid=v1&"});
    EXPECT_EQ(V1()->CardName(), "王五");
    EXPECT_EQ(V1()->Card().Address2, "某某公司");
    EXPECT_EQ(V1()->Card().Memo, "一\r\n二");
}

TEST_F(CardEditorTest, AnExistingCardIsChangedOnlyWhenTheServerTakesIt) {
    {
        ContactDetail card = V1()->Card();
        card.ContactId = "sim-card-1";
        V1()->SetCard(card);
    }
    V1()->SetCardName("张三");
    editor->ShowFor(V1()->Card(), "v1", "ck1");
    Type("LabeledEdit_Name", "张三丰");
    sim.Records().SetReply(333, 1, Sim::RecordReply::Zero, 1);
    editor->Save();
    ASSERT_TRUE(sim.WaitForCmd(333, 1, Kestrum::Test::WaitLimitMs(10000)));
    QTest::qWait(300);
    EXPECT_EQ(V1()->CardName(), "张三");
    EXPECT_EQ(editor->Card().Updator, "客服甲");
    EXPECT_NE(editor->Card().UpdateTime, kServerTimeZero);

    editor->ShowFor(V1()->Card(), "v1", "ck1");
    Type("LabeledEdit_Name", "张三丰");
    editor->Save();
    ASSERT_TRUE(WaitFor([&] { return V1()->CardName() == "张三丰"; }));
    const auto bodies = Bodies(333);
    ASSERT_EQ(bodies.size(), 2u);
    EXPECT_EQ(bodies[1].rfind("action=1&", 0), 0u) << bodies[1];
    EXPECT_EQ(sim.Records().Card("sim-card-1").at("na"), "张三丰");
}

TEST_F(CardEditorTest, StoredValuesLongerThanTheFieldsTakeAreSavedWhole) {
    // The fields take 50 characters as typed; the server may hold more.
    const std::string longName(60, 'n');
    const std::string longMail = std::string(55, 'm') + "@example.com";
    const std::string longCity(52, 'c');
    {
        ContactDetail card = V1()->Card();
        card.ContactId = "sim-card-1";
        card.Name = longName;
        card.Email = longMail;
        card.City = longCity;
        V1()->SetCard(card);
    }
    editor->ShowFor(V1()->Card(), "v1", "ck1");
    EXPECT_EQ(Child<QLineEdit>(*editor, "LabeledEdit_Name")->text().toStdString(), longName);
    Type("LabeledEdit_QQ", "12345");
    editor->Save();
    ASSERT_TRUE(WaitFor([&] { return V1()->Card().QQ == "12345"; }));
    EXPECT_EQ(V1()->Card().Name, longName);
    EXPECT_EQ(V1()->Card().Email, longMail);
    EXPECT_EQ(V1()->Card().City, longCity);
    EXPECT_EQ(sim.Records().Card("sim-card-1").at("na"), longName);
}

TEST_F(CardEditorTest, AVisitorThatLeavesWhileTheEditorIsOpenIsNotTouched) {
    {
        ContactDetail card = V1()->Card();
        card.ContactId = "sim-card-1";
        V1()->SetCard(card);
    }
    editor->ShowFor(V1()->Card(), "v1", "ck1");
    ASSERT_TRUE(agent->EraseVisitor("v1"));
    Type("LabeledEdit_Name", "离开的访客");
    editor->Save();
    ASSERT_TRUE(sim.WaitForCmd(333, 1, Kestrum::Test::WaitLimitMs(10000)));
    EXPECT_EQ(Bodies(333)[0].rfind("action=1&", 0), 0u);
    QTest::qWait(300);
    EXPECT_EQ(agent->FindVisitor("v1"), nullptr);
}

TEST_F(CardEditorTest, CancelAsksOnlyAfterAChangeAndCategoriesNeedTheRight) {
    {
        ContactDetail card = V1()->Card();
        card.ContactId = "sim-card-1";
        V1()->SetCard(card);
    }
    editor->ShowFor(V1()->Card(), "v1", "ck1");
    editor->Cancel();
    EXPECT_TRUE(Boxes().empty());
    EXPECT_FALSE(editor->isVisible());

    editor->ShowFor(V1()->Card(), "v1", "ck1");
    Type("LabeledEdit_QQ", "123");
    dialogs->answer = Platform::Box::kIdNo;
    editor->Cancel();
    EXPECT_EQ(Boxes(), Strings{"客户信息已被修改，是否保存?"});
    EXPECT_EQ(sim.CountCmd(333), 0u);
    editor->ShowFor(V1()->Card(), "v1", "ck1");
    Type("LabeledEdit_QQ", "123");
    dialogs->answer = Platform::Box::kIdYes;
    editor->Cancel();
    ASSERT_TRUE(sim.WaitForCmd(333, 1, Kestrum::Test::WaitLimitMs(10000)));

    int opened = 0;
    editor->SetCategoryManagerRunner([&] { ++opened; });
    dialogs->shown.clear();
    editor->ManageCategories();
    EXPECT_EQ(opened, 0);
    EXPECT_EQ(dialogs->shown.back().text, "您没有修改客户信息分类的权限！");
    agent->GetOwnOperator()->Permissions.SetFromCodes("9_3");
    editor->ManageCategories();
    EXPECT_EQ(opened, 1);
}

// Esc, "取消" and the title bar's close are one way out: after a change each asks whether
// to save; "No" closes without sending, "Yes" sends the card.
TEST_F(CardEditorTest, EveryWayOutOfTheEditorAsksAfterAChange) {
    {
        ContactDetail card = V1()->Card();
        card.ContactId = "sim-card-1";
        V1()->SetCard(card);
    }
    struct Way {
        const char* name;
        std::function<void(TAddVisitorCard*)> leave;
    };
    const Way ways[] = {
        {"Esc", [](TAddVisitorCard* e) { QTest::keyClick(e, Qt::Key_Escape); }},
        {"取消",
         [](TAddVisitorCard* e) {
             QTest::mouseClick(Child<QPushButton>(*e, "Button2"), Qt::LeftButton);
         }},
        {"title bar", [](TAddVisitorCard* e) { e->close(); }},
    };
    size_t sent = 0;
    for (const Way& way : ways) {
        SCOPED_TRACE(way.name);
        for (const int answer : {Platform::Box::kIdNo, Platform::Box::kIdYes}) {
            editor->ShowFor(V1()->Card(), "v1", "ck1");
            ASSERT_TRUE(
                QTest::qWaitForWindowExposed(editor.get(), Kestrum::Test::WaitLimitMs(5000)));
            Type("LabeledEdit_QQ", way.name);
            dialogs->shown.clear();
            dialogs->answer = answer;
            way.leave(editor.get());
            EXPECT_EQ(Boxes(), Strings{"客户信息已被修改，是否保存?"});
            EXPECT_FALSE(editor->isVisible());
            if (answer == Platform::Box::kIdYes) ++sent;
            ASSERT_TRUE(sim.WaitForCmd(333, sent, Kestrum::Test::WaitLimitMs(10000)));
            EXPECT_EQ(sim.CountCmd(333), sent);
        }
    }
    // Without a change nothing is asked.
    editor->ShowFor(V1()->Card(), "v1", "ck1");
    dialogs->shown.clear();
    QTest::keyClick(editor.get(), Qt::Key_Escape);
    EXPECT_TRUE(Boxes().empty());
    EXPECT_FALSE(editor->isVisible());
}

TEST_F(CardEditorTest, RegionListsFollowTheTypedCountryAndOnlyWebHomePagesOpen) {
    editor->ShowFor(ContactDetail(), "v1", "ck1");
    auto* country = Child<RecordUi::PickCombo>(*editor, "ComboBoxCountry");
    auto* province = Child<RecordUi::PickCombo>(*editor, "ComboBoxProvince");
    country->setEditText("美国");
    province->Refill();
    EXPECT_EQ(province->count(), 0);
    country->setEditText(" 中国 ");
    province->Refill();
    EXPECT_EQ(province->count(), 34);

    std::vector<std::string> opened;
    WebPageOpener::SetOpener([&](const std::string& url) {
        opened.push_back(url);
        return true;
    });
    for (const char* url : {"javascript:alert(1)", "file:///etc/passwd", "https://example.com/a"}) {
        Type("LabeledEdit_URL", url);
        editor->OpenHomePage();
    }
    WebPageOpener::SetOpener({});
    EXPECT_EQ(opened, Strings{"https://example.com/a"});
    EXPECT_EQ(Boxes(), (Strings{"无法打开指定的页面！", "无法打开指定的页面！"}));
}

}  // namespace
}  // namespace Kestrum::Velquin
