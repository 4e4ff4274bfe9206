// The card and chat search dialogs against the simulated server: the requests they send,
// field by field, their paging, the fetch of one record per row, and that every failure
// ends the wait.
#include <QDateEdit>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>
#include <QTest>
#include <QTreeWidget>

#include "RecordTestSupport.h"
#include "support/WaitLimit.h"
#include "ui/records/TSearchCardForm.h"
#include "ui/records/TSearchChatForm.h"
#include "ui/widgets/ChatView.h"

namespace Kestrum::Velquin {
namespace {

using Strings = std::vector<std::string>;

using Kestrum::Test::Child;

// Returns the label's text as a UTF-8 std::string, so it can be compared with the UTF-8 literals
// used throughout.
std::string Text(QLabel* label) {
    return label->text().toStdString();
}

class CardSearchTest : public Kestrum::Test::RecordUiTest {
protected:
    void SetUp() override {
        RecordUiTest::SetUp();
        // The callable hands the dialog two operator names; a later condition search picks "op2"
        // as the creator.
        dialog = std::make_unique<TSearchCardForm>(manager, [] { return Strings{"op1", "op2"}; });
        // With 0 as the first argument the dialog is titled for giving a card to the visitor and
        // Button3 reads "赋予"; with 1 it changes a chat's owner instead.
        dialog->SetVisitor(0, "v1", "张三", "ck1", "1.2.3.4");
    }
    void TearDown() override {
        // The dialog is freed first, while the manager and the server it was built over are still
        // running.
        dialog.reset();
        RecordUiTest::TearDown();
    }
    void Click(const char* name) { Child<QPushButton>(*dialog, name)->click(); }
    // Pumps events until no request is outstanding; false means the wait limit ran out with the
    // dialog still busy.
    bool Idle() {
        return WaitFor([&] { return !dialog->IsBusy(); });
    }
    QListWidget* List() { return Child<QListWidget>(*dialog, "ListBox1"); }
    std::string Status() { return Text(Child<QLabel>(*dialog, "StatusBar1")); }
    std::string Page() { return Text(Child<QLabel>(*dialog, "LabelPage")); }

    std::unique_ptr<TSearchCardForm> dialog;
};

// With 26 recommended cards and ten rows per page, the pages hold 10, 10 and 6 rows, so the label
// reads "第1/3页" and then steps to "第3/3页".
TEST_F(CardSearchTest, RecommendedCardsComePageByPageAndEachCardIsFetchedOnce) {
    for (int i = 0; i < 24; ++i)
        sim.Records().PutCard("c" + std::to_string(100 + i), {{"na", "客户" + std::to_string(i)}});
    // A name of blanks only is shown as "未设置" once its row is listed.
    sim.Records().PutCard("c200", {{"na", "  "}});
    dialog->show();
    EXPECT_EQ(dialog->windowTitle().toStdString(), "选择名片并赋予给访客 张三");
    EXPECT_EQ(Child<QPushButton>(*dialog, "Button3")->text().toStdString(), "赋予");
    Click("Button1");
    // The busy state and the disabled search button take effect inside the click, before any event
    // is pumped.
    EXPECT_TRUE(dialog->IsBusy());
    EXPECT_FALSE(Child<QPushButton>(*dialog, "Button1")->isEnabled());
    ASSERT_TRUE(Idle());
    // 27 cards on the server, the visitor's own not among them.
    EXPECT_EQ(Bodies(334), Strings{"action=3&cookieid=ck1&ip=1.2.3.4&pagenumber=0&visitorid=v1&"});
    EXPECT_EQ(Page(), "第1/3页");
    EXPECT_EQ(dialog->findChild<QTabWidget*>()->tabText(0).toStdString(), "查询结果[26个]");
    EXPECT_EQ(Status(), "查找完毕，共找到 26 个名片");
    // Button2 is off on the first page and Button6 on the last, as the checks on pages 2 and 3
    // show.
    EXPECT_FALSE(Child<QPushButton>(*dialog, "Button2")->isEnabled());
    EXPECT_TRUE(Child<QPushButton>(*dialog, "Button6")->isEnabled());
    ASSERT_EQ(List()->count(), 10);

    Click("Button6");
    ASSERT_TRUE(Idle());
    // Moving on asks for pagenumber=1 and reports the page it finished rather than the total
    // count.
    EXPECT_EQ(Bodies(334).back(), "action=3&cookieid=ck1&ip=1.2.3.4&pagenumber=1&visitorid=v1&");
    EXPECT_EQ(Page(), "第2/3页");
    EXPECT_EQ(Status(), "已完成第 2 页查找");
    EXPECT_TRUE(Child<QPushButton>(*dialog, "Button2")->isEnabled());
    EXPECT_TRUE(Child<QPushButton>(*dialog, "Button6")->isEnabled());
    Click("Button6");
    ASSERT_TRUE(Idle());
    EXPECT_EQ(Page(), "第3/3页");
    EXPECT_FALSE(Child<QPushButton>(*dialog, "Button6")->isEnabled());
    // The last page holds 26 - 20 = 6 rows.
    ASSERT_EQ(List()->count(), 6);
    EXPECT_EQ(List()->item(4)->text().toStdString(), "未设置");

    // The first click fetches the card; a second click on the same row asks nothing.
    List()->item(0)->setSelected(true);
    // Selecting a row starts the card fetch at once: the row text becomes a placeholder and
    // Button3 stays off until the card arrives.
    EXPECT_EQ(List()->item(0)->text().toStdString(), "正在获取...");
    EXPECT_FALSE(Child<QPushButton>(*dialog, "Button3")->isEnabled());
    // The row is selected again while its fetch is still in flight.
    List()->clearSelection();
    List()->item(0)->setSelected(true);
    ASSERT_TRUE(Idle());
    const std::string id = dialog->Items()[0].desc.ContactId;
    EXPECT_EQ(Bodies(334).back(), "action=2&contactid=" + id + "&");
    // 4 = three page requests + one card fetch; the reselection did not send a second fetch.
    EXPECT_EQ(sim.CountCmd(334), 4u);
    EXPECT_EQ(Status(), "已获取名片详细信息");
    EXPECT_TRUE(Child<QPushButton>(*dialog, "Button3")->isEnabled());
    // The memo lists the fetched card as "label:value" lines, keeping empty fields such as "昵称:".
    const QString memo = Child<QPlainTextEdit>(*dialog, "Memo1")->toPlainText();
    EXPECT_TRUE(memo.startsWith(
        QString::fromUtf8("姓名:客户20\n昵称:\n分类:VIP用户\n性别:男\n地区:广东深圳市\n")))
        << memo.toStdString();
    // The selected item is the card that was fetched for the chosen row.
    EXPECT_EQ(dialog->GetSelectedItem().ContactId, id);
}

TEST_F(CardSearchTest, ConditionsGoOutAsTheCardFieldsAndBlankConditionsAreRefused) {
    sim.Records().PutCard("c9", {{"na", "张<b>三</b>"}, {"cgy", "VIP用户"}, {"cop", "op2"}});
    dialog->show();
    // RadioButton2 switches to a search by conditions, which goes out as action=4 instead of the
    // action=3 used for recommendations.
    Child<QRadioButton>(*dialog, "RadioButton2")->click();
    // A name of blanks only counts as no condition: a box is shown, nothing is sent, and the
    // dialog does not go busy.
    Child<QLineEdit>(*dialog, "LabeledEditName")->setText("   ");
    Click("Button1");
    EXPECT_EQ(Boxes(), Strings{"请输入查询条件 ！"});
    EXPECT_EQ(sim.CountCmd(334), 0u);
    EXPECT_FALSE(dialog->IsBusy());

    // The name is trimmed to "张" before it is encoded. Each field goes out percent-encoded as
    // UTF-8, and empty fields are still sent as "field=&".
    Child<QLineEdit>(*dialog, "LabeledEditName")->setText(" 张 ");
    Child<QComboBox>(*dialog, "ComboBox1")->setEditText("VIP用户");
    Child<QComboBox>(*dialog, "ComboBoxCreator")->setEditText("op2");
    // The e-mail field is filled and then cleared; only the cleared value goes out.
    Child<QLineEdit>(*dialog, "LabeledEditEmail")->setText("a&b=c");
    Child<QLineEdit>(*dialog, "LabeledEditEmail")->setText("");
    Click("Button1");
    ASSERT_TRUE(Idle());
    EXPECT_EQ(Bodies(334),
              Strings{"action=4&address=&category=VIP%E7%94%A8%E6%88%B7&createoperator=op2&email=&"
                      "homepage=&memo=&modifyoperator=&name=%E5%BC%A0&pagenumber=0&phone=&"
                      "visitorid=v1&"});
    ASSERT_EQ(List()->count(), 1);
    // A name with markup is listed as the text it is.
    EXPECT_EQ(List()->item(0)->text().toStdString(), "张<b>三</b>");
    EXPECT_EQ(Status(), "查找完毕，共找到 1 个名片");
}

TEST_F(CardSearchTest, EveryFailedAnswerEndsTheWait) {
    // Each case names itself for failure messages, arranges the server's answer to the search, and
    // gives the status and page label expected afterwards.
    struct Case {
        const char* name;
        std::function<void()> arrange;
        std::string status;
        std::string page;
    };
    const std::vector<Case> cases = {
        {"0", [&] { sim.Records().SetReply(334, 3, Sim::RecordReply::Zero, 1); },
         "查找完毕，共找到 0 个名片", "第0/0页"},
        {"empty", [&] { sim.Records().SetReply(334, 3, Sim::RecordReply::Empty, 1); },
         "查找完毕，共找到 0 个名片", "第0/0页"},
        {"garbage", [&] { sim.Records().SetReply(334, 3, Sim::RecordReply::Garbage, 1); },
         "查找完毕，共找到 0 个名片", "第0/0页"},
        {"a list of another kind",
         [&] {
             // This list's act is 1, not the 3 that was asked for, so it counts as a failed search
             // rather than an empty one.
             sim.Records().SetAnswer(
                 334, 3, "<content><msg tp='839' tm='0' vid='v1' act='1' rn='1'/></content>");
         },
         "查找失败，请重试", "第0/0页"},
        {"broken paging",
         [&] {
             // The counts are unreadable or negative, but the one entry is still listed and
             // counted. The page label then shows page 1 of 0.
             sim.Records().SetAnswer(334, 3,
                                     "<content><msg tp='839' tm='0' vid='v1' act='3' rn='x' "
                                     "pn='-4' cpn='zz'><e cid='c1' na='a'/></msg></content>");
         },
         "查找完毕，共找到 1 个名片", "第1/0页"},
    };
    dialog->show();
    for (const auto& c : cases) {
        // Answers are cleared first so that one case's arranged answer cannot reach the next
        // search.
        sim.Records().ClearAnswers();
        c.arrange();
        Click("Button1");
        ASSERT_TRUE(Idle()) << c.name;
        EXPECT_EQ(Status(), c.status) << c.name;
        EXPECT_EQ(Page(), c.page) << c.name;
        // After every failure the search button is usable again.
        EXPECT_TRUE(Child<QPushButton>(*dialog, "Button1")->isEnabled()) << c.name;
    }
    // A card that does not come leaves its row to be asked for again.
    sim.Records().ClearAnswers();
    // With the answers cleared, the search gets a normal list, which the card-fetch check below
    // needs.
    Click("Button1");
    ASSERT_TRUE(Idle());
    ASSERT_GT(List()->count(), 0);
    const std::string name = List()->item(0)->text().toStdString();
    // Only the card fetch (action 2) is made to fail here; the search is answered normally.
    sim.Records().SetReply(334, 2, Sim::RecordReply::Zero, 1);
    List()->item(0)->setSelected(true);
    ASSERT_TRUE(Idle());
    EXPECT_EQ(Status(), "获取名片详细信息失败");
    // A failed fetch restores the row's name in place of the placeholder and leaves Button3 off.
    EXPECT_EQ(List()->item(0)->text().toStdString(), name);
    EXPECT_FALSE(Child<QPushButton>(*dialog, "Button3")->isEnabled());
    List()->clearSelection();
    // Selecting the row again asks for the card a second time, and this time it succeeds.
    List()->item(0)->setSelected(true);
    ASSERT_TRUE(Idle());
    EXPECT_EQ(Status(), "已获取名片详细信息");
    // The six earlier requests are the five case searches and the last search; the two left are
    // the failed fetch and the retry.
    EXPECT_EQ(sim.CountCmd(334) - 6, 2u);
}

TEST_F(CardSearchTest, ClosingWhileAnAnswerIsHeldEndsTheBusyStateAndTheLateAnswerReachesNobody) {
    // The server holds its answer to the search, so the dialog stays busy until it is closed.
    sim.Records().SetReply(334, 3, Sim::RecordReply::Silent, 1);
    dialog->SetVisitor(1, "v1", "", "ck1", "1.2.3.4");
    dialog->show();
    EXPECT_EQ(dialog->windowTitle().toStdString(), "更改对话的所有者");
    EXPECT_EQ(Child<QPushButton>(*dialog, "Button3")->text().toStdString(), "更改所有者");
    Click("Button1");
    // Waits until the server has actually received the search, so the close happens while the
    // request is in flight.
    ASSERT_TRUE(sim.WaitForCmd(334, 1, Kestrum::Test::WaitLimitMs(10000)));
    EXPECT_TRUE(dialog->IsBusy());
    EXPECT_NE(QApplication::overrideCursor(), nullptr);
    // Closing with Button4 ends the busy state and restores the cursor inside the click.
    Click("Button4");
    EXPECT_FALSE(dialog->IsBusy());
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);
    // The held answer is released and the dialog freed right after, so the answer comes in with no
    // dialog to take it. The final wait gives it time to be handled, and no further request may
    // follow.
    sim.Records().ReleaseSilent();
    dialog.reset();
    EXPECT_TRUE(WaitFor([&] { return sim.CountCmd(334) == 1; }));
    QTest::qWait(200);
}

// Two card searches open at once, each fetching a card of the same result list: every
// answer reaches the dialog that asked, and a dialog closed before its answer came gets
// nothing (its row stays as it was) while the one still open goes on.
TEST_F(CardSearchTest, EachOpenDialogGetsItsOwnAnswersAndAClosedOneNone) {
    for (int i = 0; i < 3; ++i)
        sim.Records().PutCard("c" + std::to_string(100 + i), {{"na", "客户" + std::to_string(i)}});
    // The second dialog uses mode 1 and the third mode 0; both share the fixture's manager and the
    // visitor "v1".
    TSearchCardForm second(manager, [] { return Strings{}; });
    second.SetVisitor(1, "v1", "张三", "ck1", "1.2.3.4");
    TSearchCardForm closed(manager, [] { return Strings{}; });
    closed.SetVisitor(0, "v1", "张三", "ck1", "1.2.3.4");
    // Each dialog searches in turn and waits for its list, so only the card fetches below overlap.
    for (TSearchCardForm* d : {dialog.get(), &second, &closed}) {
        d->show();
        Child<QPushButton>(*d, "Button1")->click();
        ASSERT_TRUE(WaitFor([&] { return !d->IsBusy(); }));
        ASSERT_GE(Child<QListWidget>(*d, "ListBox1")->count(), 3);
    }
    // Three card requests in flight together; the third dialog closes before its answer.
    List()->item(0)->setSelected(true);
    Child<QListWidget>(second, "ListBox1")->item(1)->setSelected(true);
    Child<QListWidget>(closed, "ListBox1")->item(2)->setSelected(true);
    // The third dialog is closed right after its row's fetch has started.
    closed.reject();
    ASSERT_TRUE(WaitFor([&] { return !dialog->IsBusy() && !second.IsBusy(); }));
    // 6 = three searches + three card fetches, so the closed dialog's fetch was sent too.
    ASSERT_TRUE(WaitFor([&] { return sim.CountCmd(334) == 6; }));
    QTest::qWait(100);

    // State 2 marks a fetched row and 0 a row never asked for. The closed dialog's row stays at 1,
    // still showing the fetching status, because its answer never reached it.
    EXPECT_EQ(dialog->Items()[0].state, 2);
    EXPECT_EQ(dialog->Items()[1].state, 0);
    EXPECT_EQ(dialog->GetSelectedItem().ContactId, dialog->Items()[0].desc.ContactId);
    EXPECT_EQ(second.Items()[0].state, 0);
    EXPECT_EQ(second.Items()[1].state, 2);
    EXPECT_EQ(second.GetSelectedItem().ContactId, second.Items()[1].desc.ContactId);
    EXPECT_EQ(Status(), "已获取名片详细信息");
    EXPECT_EQ(Text(Child<QLabel>(second, "StatusBar1")), "已获取名片详细信息");
    EXPECT_EQ(closed.Items()[2].state, 1) << "the answer to the closed dialog reached it";
    EXPECT_EQ(Text(Child<QLabel>(closed, "StatusBar1")), "正在获取名片详细信息...");
}

// Each test gets a chat search dialog for visitor "v1". The server holds twelve added chats and
// the visitor's own three.
class ChatSearchTest : public Kestrum::Test::RecordUiTest {
protected:
    void SetUp() override {
        RecordUiTest::SetUp();
        for (int i = 0; i < 12; ++i) {
            Sim::SimRecords::Chat chat;
            chat.name = "访客" + std::to_string(i);
            // Odd and even chats get different subjects, six of each; every transcript carries an
            // escaped script tag as text.
            chat.subject = i % 2 ? "12#####售前/价格" : "13#####其它";
            chat.content = "<chat><l who='visitor'>第" + std::to_string(i) +
                           "句 &lt;script&gt;x&lt;/script&gt;</l></chat>";
            sim.Records().PutChat("m" + std::to_string(10 + i), chat);
        }
        sim.Records().SetVisitorChats("v1", {"sim-chat-1", "sim-chat-2", "sim-chat-3"});
        // Unlike the card dialog, the chat dialog takes no operator names and no mode.
        dialog = std::make_unique<TSearchChatForm>(manager);
        dialog->SetVisitor("v1", "张三", "ck1", "1.2.3.4");
    }
    void TearDown() override {
        dialog.reset();
        RecordUiTest::TearDown();
    }
    void Click(const char* name) { Child<QPushButton>(*dialog, name)->click(); }
    bool Idle() {
        return WaitFor([&] { return !dialog->IsBusy(); });
    }
    QTreeWidget* List() { return Child<QTreeWidget>(*dialog, "ListView1"); }
    std::string Status() { return Text(Child<QLabel>(*dialog, "StatusBar1")); }
    // Sets both the selection and the current item. With add true the earlier selection is kept,
    // so several rows can be selected.
    void Select(int row, bool add = false) {
        if (!add) List()->clearSelection();
        List()->topLevelItem(row)->setSelected(true);
        List()->setCurrentItem(List()->topLevelItem(row), 0, QItemSelectionModel::Select);
    }

    std::unique_ptr<TSearchChatForm> dialog;
};

// The visitor's name in the title of either search: on one line, its direction controls
// neutralised and a right-to-left name isolated, so the rest of the title reads in order;
// a long name stands whole.
TEST_F(ChatSearchTest, TheVisitorsNameCannotTurnEitherSearchsTitle) {
    struct Case {
        std::string name, shown;
    };
    // Direction controls become U+FFFD and the newline a space. A right-to-left name, or one
    // ending in a right-to-left mark, is wrapped in the first-strong isolate U+2068 and closed
    // with U+2069. The 40-character name is not shortened.
    const Case cases[] = {
        {"\u202Eevil\n", "\uFFFDevil "},
        {"a\u2066b\u2069", "a\uFFFDb\uFFFD"},
        {"\u05E9\u05DC", "\u2068\u05E9\u05DC\u2069"},
        {"ab\u200F", "\u2068ab\u200F\u2069"},
        {"abcdefghijklmnopqrstuvwxyz0123456789ABCD", "abcdefghijklmnopqrstuvwxyz0123456789ABCD"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.shown);
        // Fresh chat and card dialogs per case check both titles with the same name.
        TSearchChatForm chats(manager);
        chats.SetVisitor("v1", c.name, "ck1", "1.2.3.4");
        chats.show();
        EXPECT_EQ(chats.windowTitle().toStdString(),
                  "查找并添加对话到访客 " + c.shown + " 的历史对话列表中");
        TSearchCardForm cards(manager, [] { return Strings{}; });
        cards.SetVisitor(0, "v1", c.name, "ck1", "1.2.3.4");
        cards.show();
        EXPECT_EQ(cards.windowTitle().toStdString(), "选择名片并赋予给访客 " + c.shown);
    }
}

TEST_F(ChatSearchTest, RecommendedChatsArePagedFetchedPerRowAndAddedOnlyOnceAllArrived) {
    dialog->show();
    EXPECT_EQ(dialog->windowTitle().toStdString(), "查找并添加对话到访客 张三 的历史对话列表中");
    Click("ActionSearch");
    ASSERT_TRUE(Idle());
    // Chat searches use command 336 with the same body as card recommendations use on 334.
    EXPECT_EQ(Bodies(336), Strings{"action=3&cookieid=ck1&ip=1.2.3.4&pagenumber=0&visitorid=v1&"});
    // Twelve results at ten per page make two pages: 10 rows now and 2 on the next.
    EXPECT_EQ(Text(Child<QLabel>(*dialog, "LabelPage")), "第1/2页");
    EXPECT_EQ(Status(), "查找完毕，共找到 12 个对话");
    ASSERT_EQ(List()->topLevelItemCount(), 10);
    // The results show more than one row.
    const QRect row = List()->visualItemRect(List()->topLevelItem(0));
    // The list must have room for at least four rows of the first row's height.
    EXPECT_GE(List()->viewport()->height(), 4 * row.height());
    EXPECT_FALSE(Child<QPushButton>(*dialog, "ActionListLastPage")->isEnabled());
    EXPECT_TRUE(Child<QPushButton>(*dialog, "ActionListNextPage")->isEnabled());

    // Selecting a row starts its fetch at once, so the dialog is busy right away.
    Select(0);
    EXPECT_TRUE(dialog->IsBusy());
    ASSERT_TRUE(Idle());
    const std::string first = dialog->Items()[0].desc.ChatId;
    EXPECT_EQ(Bodies(336).back(), "action=2&msgid=" + first + "&");
    EXPECT_EQ(Status(), "已获取对话详细信息");
    EXPECT_TRUE(Child<QPushButton>(*dialog, "ActionOK")->isEnabled());
    // The transcript is the server's stylesheet's, its markup shown as text.
    auto* view = Child<ChatView>(*dialog, "CppWebBrowser1");
    // The page loads after the fetch, so it is awaited. The visitor's name shows in bold and the
    // escaped script stays text.
    ASSERT_TRUE(WaitFor([&] { return view->PageBytes().contains("<b>visitor</b>"); }));
    EXPECT_TRUE(view->PageBytes().contains("&lt;script&gt;x&lt;/script&gt;"));
    EXPECT_FALSE(view->PageBytes().contains("<script>x"));

    // A second selected row whose record is still on its way keeps "添加" disabled.
    sim.Records().SetReply(336, 2, Sim::RecordReply::Silent, 1);
    // The second row is added to the selection while the server holds its answer.
    Select(1, true);
    // Three requests are the search, the first fetch and this one.
    ASSERT_TRUE(sim.WaitForCmd(336, 3, Kestrum::Test::WaitLimitMs(10000)));
    EXPECT_FALSE(Child<QPushButton>(*dialog, "ActionOK")->isEnabled());
    sim.Records().ReleaseSilent();
    ASSERT_TRUE(Idle());
    EXPECT_TRUE(Child<QPushButton>(*dialog, "ActionOK")->isEnabled());
    // The selected chats come back in row order, one per selected row.
    const auto chats = dialog->GetSelectedChats();
    ASSERT_EQ(chats.size(), 2u);
    EXPECT_EQ(chats[0].ChatId, first);
    EXPECT_EQ(chats[1].ChatId, dialog->Items()[1].desc.ChatId);

    // Paging drops the selection, so "添加" is off again on the new page.
    Click("ActionListNextPage");
    ASSERT_TRUE(Idle());
    EXPECT_EQ(Bodies(336).back(), "action=3&cookieid=ck1&ip=1.2.3.4&pagenumber=1&visitorid=v1&");
    EXPECT_EQ(Text(Child<QLabel>(*dialog, "LabelPage")), "第2/2页");
    EXPECT_FALSE(Child<QPushButton>(*dialog, "ActionListNextPage")->isEnabled());
    EXPECT_FALSE(Child<QPushButton>(*dialog, "ActionOK")->isEnabled());
}

TEST_F(ChatSearchTest, ConditionsGoOutAsTheChatFieldsAndABackwardRangeIsRefused) {
    dialog->show();
    Child<QRadioButton>(*dialog, "RadioButton2")->click();
    // A start date later than the end date is refused with a box, and nothing is sent.
    Child<QDateEdit>(*dialog, "DateTimePicker1")->setDate(QDate(2024, 1, 5));
    Child<QDateEdit>(*dialog, "DateTimePicker2")->setDate(QDate(2024, 1, 2));
    Click("ActionSearch");
    EXPECT_EQ(Boxes(), Strings{"开始日期不能大于结束日期 ！"});
    EXPECT_EQ(sim.CountCmd(336), 0u);

    // Dates go out as year/month/day without zero padding, as 2024/1/5. The title goes out trimmed
    // as "subject" and the area as "address".
    Child<QDateEdit>(*dialog, "DateTimePicker2")->setDate(QDate(2024, 1, 12));
    Child<QLineEdit>(*dialog, "LabeledEditTitle")->setText(" 价格 ");
    Child<QLineEdit>(*dialog, "LabeledEditArea")->setText("广东");
    Click("ActionSearch");
    ASSERT_TRUE(Idle());
    EXPECT_EQ(Bodies(336),
              Strings{"action=4&address=%E5%B9%BF%E4%B8%9C&chatcontent=&comment=&fromtime=2024/1/5&"
                      "pagenumber=0&subject=%E4%BB%B7%E6%A0%BC&totime=2024/1/12&visitorid=v1&"});
    // Six of the added chats and the visitor's own three are about prices in 广东.
    EXPECT_EQ(Status(), "查找完毕，共找到 9 个对话");
}

TEST_F(ChatSearchTest, ARecordThatDoesNotComeEndsTheWaitAndIsAskedForAgain) {
    dialog->show();
    Click("ActionSearch");
    ASSERT_TRUE(Idle());
    // Each kind of failed answer ends the wait, leaves "添加" off and the search usable.
    for (auto reply :
         {Sim::RecordReply::Zero, Sim::RecordReply::Empty, Sim::RecordReply::Garbage}) {
        sim.Records().SetReply(336, 2, reply, 1);
        Select(0);
        ASSERT_TRUE(Idle());
        EXPECT_EQ(Status(), "获取对话详细信息失败");
        EXPECT_FALSE(Child<QPushButton>(*dialog, "ActionOK")->isEnabled());
        EXPECT_TRUE(Child<QPushButton>(*dialog, "ActionSearch")->isEnabled());
        // Clearing both the selection and the current item lets the next Select count as a new
        // choice of row 0.
        List()->clearSelection();
        List()->setCurrentItem(nullptr);
    }
    Select(0);
    ASSERT_TRUE(Idle());
    EXPECT_EQ(Status(), "已获取对话详细信息");
    // 5 = one search + three failed fetches + the fetch that succeeded.
    EXPECT_EQ(sim.CountCmd(336), 5u);
}

}  // namespace
}  // namespace Kestrum::Velquin
