// Chat evaluation against the simulated server: the evaluation window's submissions (web
// chats and SMS conversations) and their answers, the queue combo, the subject panel of the
// chat pane, the strict edition, and bad subject lists.
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QEvent>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScreen>
#include <QTableWidget>
#include <QTest>
#include <QTextDocumentFragment>
#include <QToolButton>
#include <QWindow>
#include <functional>

#include "EvaluationTestSupport.h"
#include "NullWindowServices.h"
#include "config/EvalueConfig.h"
#include "crm/Subject.h"
#include "session/Activity.h"
#include "session/BusinessAgent.h"
#include "session/PhoneVisitor.h"
#include "session/SessionLists.h"
#include "session/Visitor.h"
#include "sim/SimEvaluations.h"
#include "support/TestSupport.h"
#include "support/WaitLimit.h"
#include "ui/evaluation/EvaluationCenter.h"
#include "ui/evaluation/EvaluationWindow.h"
#include "ui/evaluation/SubjectPanel.h"
#include "ui/records/RecordPaneWidget.h"
#include "ui/records/SubjectTreeView.h"
#include "ui/records/TAddVisitorCard.h"
#include "ui/widgets/ChatView.h"

namespace Kestrum::Velquin {
namespace {

using Evaluation = Sim::SimEvaluations::Evaluation;
using Kestrum::Test::Child;

constexpr const char* kItems =
    "<dir na='售前'><subject id='12' oid='1'>价格</subject><subject id='14' "
    "oid='1'>发货</subject></dir><subject id='' oid='1'>其它</subject>";

std::string SubjectList(const std::string& items) {
    return "<content><msg tp='836' tm='0'>" + items + "</msg></content>";
}

void Tick(SubjectTreeView* tree, const char* path, bool on = true) {
    QTreeWidgetItem* item = tree->FindNodeByPath(path);
    ASSERT_NE(item, nullptr) << path;
    item->setCheckState(0, on ? Qt::Checked : Qt::Unchecked);
}

// The main window's subject services, answered by the evaluation center as the window
// answers them.
struct CenterServices : Test::NullWindowServices {
    void LoadChatSubject(Visitor* visitor) override { center->Panel()->LoadChatSubject(visitor); }
    bool IsSubjectPanelOpen() const override { return center->Panel()->IsOpen(); }
    void ShowChatSubjectsTwoLevel() override { center->Panel()->ShowSubjectsTwoLevel(); }
    void InitEvaluationSubjectTree() override { center->Window()->InitSubjectTree(); }
    EvaluationCenter* center = nullptr;
};

class EvaluationTest : public Kestrum::Test::EvaluationUiTest {
protected:
    void SetUp() override {
        EvaluationUiTest::SetUp();
        agent->GetOwnOperator()->OperatorID = "op1";
        Visitor* v = agent->AddVisitor("v1");
        v->Ckid = "ck1";
        v->SetCardName("张三");
        v->SetRecordID("r1");
        pane = std::make_unique<QWidget>();
        pane->resize(800, 600);
        main = std::make_unique<QWidget>();
        center = new EvaluationCenter(*agent, manager, pane.get(), main.get());
        services.center = center;
        // A subject list reaches the trees through the record pane, as in the main window.
        records = std::make_unique<RecordPaneWidget>(*agent, manager, services);
        events.Bind(manager.OnGetChatSubjectDown, [this] { records->OnGetChatSubjectDownImpl(); });
        events.Bind(manager.OnEvaluateChatDone, [this](const std::string& key, bool ok) {
            center->OnEvaluateChatDone(key, ok);
        });
        combo = new QComboBox(main.get());
        center->SetQueueCombo(combo);
        LoadSubjects(kItems);
    }
    void TearDown() override {
        events.Reset();
        records.reset();
        main.reset();
        pane.reset();
        EvaluationUiTest::TearDown();
    }
    void LoadSubjects(const std::string& items) {
        manager.SubjectXml = SubjectList(items);
        manager.OnGetChatSubjectDown.Raise();
    }
    TWaitForEvalue* Wait(const std::string& visitor, const std::string& key, bool sms = false) {
        return agent->WaitingEvaluations.Add(visitor, key, sms ? visitor : "ck-" + visitor,
                                             sms ? visitor : "", "", 5, "", "", sms);
    }
    std::vector<std::string> ComboLines() const {
        std::vector<std::string> lines;
        for (int i = 0; i < combo->count(); ++i) lines.push_back(combo->itemText(i).toStdString());
        return lines;
    }
    EvaluationWindow* Window() const { return center->Window(); }
    void WaitSettled() {
        ASSERT_TRUE(WaitFor([this] { return agent->SubmittedEvaluations.Count() == 0; }));
    }

    std::unique_ptr<QWidget> pane;
    std::unique_ptr<QWidget> main;
    EvaluationCenter* center = nullptr;
    CenterServices services;
    std::unique_ptr<RecordPaneWidget> records;
    QComboBox* combo = nullptr;
    Util::EventBinding events;
};

TEST_F(EvaluationTest, WindowSubmitsWebAndSmsRecordsAsTheServerExpects) {
    Wait("v1", "r1");
    Wait("13800000000", "s1", true);
    center->OnWaitForEvalueComingImpl(agent->WaitingEvaluations.GetItem(0), 1, true);
    EvaluationWindow* w = Window();
    ASSERT_TRUE(w->isVisible());
    EXPECT_EQ(w->windowTitle().toStdString(), "对访客v1[记录ID:r1]进行对话评估");
    EXPECT_EQ(w->CurrentKey(), "r1");
    Tick(w->Tree(), "售前/价格");
    Tick(w->Tree(), "其它");
    EXPECT_EQ(w->Grid()->rowCount(), 2);
    w->Grade()->setCurrentIndex(2);
    w->Memo()->setPlainText(QStringLiteral("好"));
    w->Submit();
    // The SMS conversation is shown next.
    EXPECT_EQ(w->CurrentKey(), "s1");
    EXPECT_EQ(w->windowTitle().toStdString(), "评估与手机用户[13800000000]的对话(短信对话)");
    EXPECT_EQ(agent->WaitingEvaluations.Count(), 1);
    EXPECT_EQ(agent->SubmittedEvaluations.Count(), 1);
    EXPECT_EQ(ComboLines().size(), 2u);
    Tick(w->Tree(), "售前/发货");
    w->Grade()->setCurrentIndex(3);
    w->Memo()->setPlainText(QStringLiteral("短信"));
    w->Submit();
    EXPECT_FALSE(w->isVisible());
    EXPECT_EQ(w->CurrentKey(), "");
    WaitSettled();

    const std::string sep = "a.,_,.~b";
    EXPECT_EQ(evaluations.Evaluations(),
              (std::vector<Evaluation>{
                  {false, "r1", "ck-v1", "其它" + sep + "12#####售前/价格", "2", "好"},
                  {true, "s1", "13800000000", "14#####售前/发货", "3", "短信"}}));
    EXPECT_EQ(agent->WaitingEvaluations.Count(), 0);
    EXPECT_EQ(ComboLines(), std::vector<std::string>{"等待我评估的访客(0个)"});
    // The server's record took the evaluation.
    EXPECT_EQ(sim.Records().GetChat("r1").subject, "其它" + sep + "12#####售前/价格");
}

TEST_F(EvaluationTest, RefusedSubmissionsComeBackWithTheirCountEvenWhenTheVisitorLeft) {
    evaluations.AnswerEvaluations(Sim::SimEvaluations::Answer::Refuse);
    Wait("gone", "r7");
    Wait("13800000000", "s1", true);
    Window()->ShowEvaluation(agent->WaitingEvaluations.GetItem(0));
    // A visitor that left is still evaluated from the record.
    ASSERT_EQ(Window()->CurrentKey(), "r7");
    Tick(Window()->Tree(), "其它");
    Window()->Submit();
    Window()->Submit();
    ASSERT_TRUE(WaitFor([this] { return agent->WaitingEvaluations.Count() == 2; }));
    WaitSettled();
    for (const char* key : {"r7", "s1"}) {
        const TWaitForEvalue* back = agent->WaitingEvaluations.Find(key);
        ASSERT_NE(back, nullptr) << key;
        EXPECT_EQ(back->Submitted, 1) << key;
    }
    EXPECT_EQ(agent->WaitingEvaluations.Find("r7")->ChatSubject, "其它");
    EXPECT_EQ(ComboLines().size(), 3u);
    // Shown again, it says how often it failed and keeps its subjects.
    Window()->ShowEvaluation(agent->WaitingEvaluations.Find("r7"));
    EXPECT_TRUE(Window()->FailureHint()->isVisibleTo(Window()));
    EXPECT_EQ(Window()->FailureHint()->text().toStdString(),
              "提示:对话评估信息失败,失败次数:1,请重新提交");
    EXPECT_EQ(Window()->Tree()->CheckedText(), "其它");
    // An empty answer is a refusal too.
    evaluations.AnswerEvaluations(Sim::SimEvaluations::Answer::Nothing);
    Window()->Submit();
    ASSERT_TRUE(WaitFor([this] {
        const TWaitForEvalue* r = agent->WaitingEvaluations.Find("r7");
        return r && r->Submitted == 2;
    }));
}

TEST_F(EvaluationTest, SubmittingStepsThroughTheWaitingList) {
    for (const char* key : {"a", "b", "c"}) Wait("v1", key);
    EvaluationWindow* w = Window();
    w->ShowEvaluation(agent->WaitingEvaluations.GetItem(0));
    EXPECT_FALSE(w->PreviousButton()->isEnabled());
    EXPECT_TRUE(w->NextButton()->isEnabled());
    // Values typed survive stepping away and back.
    w->Memo()->setPlainText(QStringLiteral("甲"));
    w->Next();
    w->Next();
    EXPECT_EQ(w->CurrentKey(), "c");
    EXPECT_FALSE(w->NextButton()->isEnabled());
    w->Previous();
    w->Previous();
    EXPECT_EQ(w->Memo()->toPlainText().toStdString(), "甲");
    w->Next();
    w->Next();
    // Submitting the last shows the new last one; the only one left closes the window.
    w->Submit();
    EXPECT_EQ(w->CurrentKey(), "b");
    w->Submit();
    EXPECT_EQ(w->CurrentKey(), "a");
    w->Submit();
    EXPECT_FALSE(w->isVisible());
    WaitSettled();
    EXPECT_EQ(evaluations.Evaluations().size(), 3u);
}

// The window offers the four grades; an invalid chat (grade 4, marked from the chat pane)
// selects none and is sent as invalid, through another record opened over it and back,
// unless the operator picks one of the four.
TEST_F(EvaluationTest, AnInvalidChatKeepsItsGradeUnlessAnotherIsPicked) {
    Wait("v1", "r4")->Grade = 4;
    Wait("v1", "r2")->Grade = 2;
    Wait("v1", "x4")->Grade = 4;
    EvaluationWindow* w = Window();
    w->ShowEvaluation(agent->WaitingEvaluations.Find("r4"));
    EXPECT_EQ(w->Grade()->currentIndex(), -1);
    w->ShowEvaluation(agent->WaitingEvaluations.Find("r2"));
    ASSERT_EQ(w->CurrentKey(), "r2");
    QStringList grades;
    for (int i = 0; i < w->Grade()->count(); ++i) grades << w->Grade()->itemText(i);
    EXPECT_EQ(grades, (QStringList{"待定", "无价值", "有价值", "很有价值"}));
    EXPECT_EQ(w->Grade()->currentIndex(), 2);
    w->Previous();
    ASSERT_EQ(w->CurrentKey(), "r4");
    EXPECT_EQ(w->Grade()->currentIndex(), -1);
    w->Submit();
    ASSERT_EQ(w->CurrentKey(), "r2");
    w->Submit();
    ASSERT_EQ(w->CurrentKey(), "x4");
    w->Grade()->setCurrentIndex(1);
    w->Submit();
    EXPECT_FALSE(w->isVisible());
    WaitSettled();
    std::vector<std::pair<std::string, std::string>> sent;
    for (const Evaluation& e : evaluations.Evaluations()) sent.emplace_back(e.key, e.grade);
    EXPECT_EQ(sent, (std::vector<std::pair<std::string, std::string>>{
                        {"r4", "4"}, {"r2", "2"}, {"x4", "1"}}));
}

// Every way out of the window keeps the ticks, grade and comment of the record shown and
// empties the current key, so the record opens again as it was left.
TEST_F(EvaluationTest, EveryWayOutOfTheWindowKeepsTheRecordsEdits) {
    struct Way {
        const char* name;
        std::function<void(EvaluationWindow*)> leave;
    };
    const Way ways[] = {
        {"Esc", [](EvaluationWindow* w) { QTest::keyClick(w, Qt::Key_Escape); }},
        {"关   闭",
         [](EvaluationWindow* w) {
             QTest::mouseClick(Child<QPushButton>(*w, "ButtonCancel"), Qt::LeftButton);
         }},
        {"title bar", [](EvaluationWindow* w) { w->close(); }},
    };
    EvaluationWindow* w = Window();
    int grade = 1;
    for (const Way& way : ways) {
        SCOPED_TRACE(way.name);
        TWaitForEvalue* record = Wait("v1", std::string("r-") + way.name);
        w->ShowEvaluation(record);
        ASSERT_TRUE(QTest::qWaitForWindowExposed(w, Kestrum::Test::WaitLimitMs(5000)));
        Tick(w->Tree(), "售前/发货");
        w->Grade()->setCurrentIndex(grade);
        w->Memo()->setPlainText(QString::fromUtf8(way.name));
        way.leave(w);
        EXPECT_FALSE(w->isVisible());
        EXPECT_EQ(w->CurrentKey(), "");
        EXPECT_EQ(record->ChatSubject, "14#####售前/发货");
        EXPECT_EQ(record->Grade, grade);
        EXPECT_EQ(record->ChatMemo, way.name);

        w->ShowEvaluation(record);
        EXPECT_EQ(w->Tree()->CheckedText(), "14#####售前/发货");
        EXPECT_EQ(w->Grade()->currentIndex(), grade);
        EXPECT_EQ(w->Memo()->toPlainText().toStdString(), way.name);
        w->close();
        ++grade;
    }
}

TEST_F(EvaluationTest, TranscriptShowsTheRecordsChatOrAllOfTheVisitorsChats) {
    Visitor* v = agent->FindVisitor("v1");
    for (const char* id : {"r0", "r1"}) {
        auto* chat = agent->AddActivity(std::make_unique<ChattingActivity>(
            1'700'000'000'000, v, agent->GetOwnOperator(), false, false));
        chat->RecordID = id;
        chat->AddLine(1'700'000'000'000, ChattingActivity::kMessage,
                      ChattingActivity::kFromOperator, std::string("line of ") + id);
        if (std::string(id) == "r0")
            v->PastChats.push_back(chat);
        else
            v->CurChat = chat;
    }
    Wait("v1", "r1");
    Wait("v1", "r0");
    EvaluationWindow* w = Window();
    w->ShowEvaluation(agent->WaitingEvaluations.GetItem(0));
    const auto page = [w] {
        w->Transcript()->RenderNow();
        return w->Transcript()->PageBytes().toStdString();
    };
    ASSERT_TRUE(w->ShowAllChats()->isEnabled());
    std::string shown = page();
    EXPECT_NE(shown.find("line of r1"), std::string::npos);
    EXPECT_EQ(shown.find("line of r0"), std::string::npos);
    w->ShowAllChats()->setChecked(true);
    shown = page();
    const size_t past = shown.find("line of r0"), current = shown.find("line of r1");
    ASSERT_NE(past, std::string::npos);
    ASSERT_NE(current, std::string::npos);
    EXPECT_LT(past, current);
    EXPECT_NE(shown.find("<hr"), std::string::npos);
    // The other record of the same visitor.
    w->ShowAllChats()->setChecked(false);
    w->Next();
    shown = page();
    EXPECT_NE(shown.find("line of r0"), std::string::npos);
    EXPECT_EQ(shown.find("line of r1"), std::string::npos);
}

// The window belongs to the main window (it stays above it), opens centred over it, and
// is already filled the moment it first shows; opened again while shown it stays where
// the operator put it.
TEST_F(EvaluationTest, TheWindowOpensFilledOverTheMainWindowThatOwnsIt) {
    // The main window within the screen, smaller than it; the window opens over its middle.
    const QRect screen = main->screen()->availableGeometry();
    main->setGeometry(screen.adjusted(10, 10, -10, -10));
    main->show();
    TWaitForEvalue* first = Wait("v1", "r1");
    EvaluationWindow* w = Window();
    EXPECT_EQ(w->parentWidget(), main.get());
    EXPECT_TRUE(w->isWindow());

    struct AtFirstShow : QObject {
        EvaluationWindow* window = nullptr;
        bool seen = false;
        std::string title;
        int subjects = 0;
        bool transcript = false;
        bool eventFilter(QObject*, QEvent* event) override {
            if (event->type() == QEvent::Show && !seen) {
                seen = true;
                title = window->windowTitle().toStdString();
                subjects = window->Tree()->topLevelItemCount();
                transcript = window->Transcript()->HasWebView();
            }
            return false;
        }
    } atShow;
    atShow.window = w;
    w->installEventFilter(&atShow);
    center->OnWaitForEvalueComingImpl(first, 1, false);
    EXPECT_FALSE(w->isVisible()) << "without the pop-up setting a waiting chat opens nothing";
    center->OnWaitForEvalueComingImpl(first, 1, true);
    ASSERT_TRUE(w->isVisible());
    ASSERT_TRUE(atShow.seen);
    EXPECT_EQ(atShow.title, "对访客v1[记录ID:r1]进行对话评估");
    EXPECT_GT(atShow.subjects, 0);
    EXPECT_TRUE(atShow.transcript);

    const QPoint offset = w->frameGeometry().center() - main->frameGeometry().center();
    // Centred, but for the frame's margins, which the window learns only once shown.
    EXPECT_LE(offset.manhattanLength(), 10) << "opens centred over the main window";
    ASSERT_NE(w->windowHandle(), nullptr);
    EXPECT_EQ(w->windowHandle()->transientParent(), main->windowHandle());

    w->move(40, 30);
    const QPoint moved = w->pos();
    center->OnWaitForEvalueComingImpl(Wait("v2", "r2"), 1, true);
    EXPECT_EQ(w->pos(), moved);
    w->removeEventFilter(&atShow);
}

TEST_F(EvaluationTest, QueueComboOpensTheChosenRecordOrSaysItIsSwitchedOff) {
    Wait("v1", "r1");
    Wait("v1", "r2");
    center->UpdateWaitForEvalueCombo(nullptr);
    ASSERT_EQ(ComboLines(),
              (std::vector<std::string>{"等待我评估的访客(2个)", "评估与访客[v1(r1)]的对话",
                                        "评估与访客[v1(r2)]的对话"}));
    emit combo->activated(2);
    EXPECT_EQ(Window()->CurrentKey(), "r2");
    EXPECT_TRUE(Window()->isVisible());
    AppConfig::EvalueConfig::Instance().SetIsCloseEvalueWnd(true);
    center->UpdateWaitForEvalueCombo(nullptr);
    EXPECT_EQ(ComboLines(), std::vector<std::string>{"您已经关闭了评估提示！"});
    EXPECT_FALSE(combo->isEnabled());
    // A waiting record without the pop-up setting only refills the combo.
    Window()->close();
    center->OnWaitForEvalueComingImpl(Wait("v1", "r3"), 1, false);
    EXPECT_FALSE(Window()->isVisible());
}

// A visitor's name (or an SMS visitor's number) from the server in the window's title, the
// queue combo's line and the panel's caption: shown on one line, its direction controls
// neutralised and a right-to-left name isolated, so the rest of each reads in order; each
// shows a long name whole, the combo's line and the caption with it in their tooltips.
TEST_F(EvaluationTest, NamesInTitlesAndCaptionsCannotTurnTheTextAfterThem) {
    const QString fsi(QChar(0x2068)), pdi(QChar(0x2069)), bad(QChar(0xFFFD));
    const QString longName = QStringLiteral("abcdefghijklmnopqrstuvwxyz0123456789ABCD");
    struct Case {
        QString name;   // as the server sent it
        QString shown;  // as the combo's line shows it
        QString html;   // as the caption holds it
        QString full;   // as the title and the caption's tooltip read it
    };
    const Case cases[] = {
        {QStringLiteral("\u202Eevil"), bad + "evil", bad + "evil", bad + "evil"},  // RLO
        {QStringLiteral("a\u2066b\u2067c\u2068d\u2069"),
         "a" + bad + "b" + bad + "c" + bad + "d" + bad,
         "a" + bad + "b" + bad + "c" + bad + "d" + bad,
         "a" + bad + "b" + bad + "c" + bad + "d" + bad},  // the isolates
        {QStringLiteral("x\u202Ay\u202Bz"), "x" + bad + "y" + bad + "z",
         "x" + bad + "y" + bad + "z", "x" + bad + "y" + bad + "z"},  // LRE, RLE
        {QStringLiteral("ab\u200F"), fsi + QStringLiteral("ab\u200F") + pdi,
         fsi + QStringLiteral("ab\u200F") + pdi, fsi + QStringLiteral("ab\u200F") + pdi},  // RLM
        {QStringLiteral("\u05E9\u05DC<b>"), fsi + QStringLiteral("\u05E9\u05DC<b>") + pdi,
         fsi + QStringLiteral("\u05E9\u05DC&lt;b&gt;") + pdi,
         fsi + QStringLiteral("\u05E9\u05DC<b>") + pdi},  // Hebrew, with markup
        {longName, longName, longName, longName},
    };
    // Why `text` lets a direction control act past where it stands; "" when none.
    auto leak = [](const QString& text) -> std::string {
        int open = 0;
        for (const QChar c : text) {
            const char16_t u = c.unicode();
            if (u >= 0x202A && u <= 0x202E) return "embedding or override";
            if (u == 0x2066 || u == 0x2067) return "LRI or RLI";
            if (u == 0x2068) ++open;
            if (u == 0x2069 && --open < 0) return "PDI without FSI";
        }
        return open == 0 ? "" : "FSI left open";
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.shown.toStdString());
        const std::string k = std::to_string(++n);
        const std::string name = c.name.toStdString();
        Visitor* v = agent->AddVisitor("n" + k);
        v->SetCardName(name);
        v->SetRecordID("r" + k);
        TWaitForEvalue* web =
            agent->WaitingEvaluations.Add("n" + k, "r" + k, "ck", name, "", 5, "", "", false);
        TWaitForEvalue* sms =
            agent->WaitingEvaluations.Add(name, "s" + k, name, name, "", 5, "", "", true);
        Window()->ShowEvaluation(web);
        const QString webTitle = Window()->windowTitle();
        EXPECT_EQ(webTitle, QStringLiteral("对访客") + c.full +
                                QString::fromStdString("[记录ID:r" + k + "]进行对话评估"));
        EXPECT_EQ(Window()->accessibleName(), webTitle);
        Window()->ShowEvaluation(sms);
        const QString smsTitle = Window()->windowTitle();
        EXPECT_EQ(smsTitle,
                  QStringLiteral("评估与手机用户[") + c.full + QStringLiteral("]的对话(短信对话)"));
        center->UpdateWaitForEvalueCombo(nullptr);
        const QString line = combo->itemText(combo->count() - 2);
        EXPECT_EQ(line, QStringLiteral("评估与访客[") + c.shown +
                            QString::fromStdString("(r" + k + ")]的对话"));
        EXPECT_EQ(QTextDocumentFragment::fromHtml(
                      combo->itemData(combo->count() - 2, Qt::ToolTipRole).toString())
                      .toPlainText(),
                  line);
        agent->SetCurVisitor(v);
        center->Panel()->OpenForCurrentVisitor();
        QLabel* caption = center->Panel()->Caption();
        EXPECT_EQ(caption->text(), QStringLiteral("<P align=\"center\">访客") + c.html +
                                       QString::fromStdString("[记录ID:r" + k + "]</P>"));
        EXPECT_EQ(caption->accessibleName(),
                  QStringLiteral("访客") + c.shown + QString::fromStdString("[记录ID:r" + k + "]"));
        EXPECT_EQ(QTextDocumentFragment::fromHtml(caption->toolTip()).toPlainText(), c.full);
        for (const QString& text :
             {webTitle, smsTitle, line, caption->text(), caption->accessibleName()})
            EXPECT_EQ(leak(text), "") << text.toStdString();
    }
}

TEST_F(EvaluationTest, DefaultSubjectIsTickedForRecordsWithoutSubjects) {
    AppConfig::EvalueConfig::Instance().SetDefaultEvalueTopic("售前/发货");
    TWaitForEvalue* plain = Wait("v1", "r1");
    TWaitForEvalue* asked = Wait("v1", "r2");
    asked->QuestionType = "其它";
    Window()->ShowEvaluation(plain);
    EXPECT_EQ(Window()->Tree()->CheckedText(), "14#####售前/发货");
    Window()->Next();
    EXPECT_EQ(Window()->Tree()->CheckedText(), "其它");
    // A new subject list keeps what was ticked, by path.
    Tick(Window()->Tree(), "售前/价格");
    LoadSubjects(std::string(kItems) + "<subject id='20' oid='1'>新</subject>");
    EXPECT_EQ(Window()->Tree()->CheckedText(), "其它a.,_,.~b12#####售前/价格");
    // Opening another record over it keeps its choice too.
    Window()->ShowEvaluation(plain);
    EXPECT_EQ(asked->ChatSubject, "其它a.,_,.~b12#####售前/价格");
}

constexpr const char* kDeepItems =
    "<dir na='售前'><subject id='12' oid='1'>价格</subject><dir na='子'><subject id='15' "
    "oid='1'>深</subject></dir></dir><subject id='' oid='1'>其它</subject>";

// With nothing ticked the window opens on the top level open and the level below closed.
// Its button then folds the whole tree first, opens all of it next, and so on, whatever
// the two-level view did to its caption.
TEST_F(EvaluationTest, TheWindowOpensOnTwoLevelsAndItsButtonFoldsFirst) {
    LoadSubjects(kDeepItems);
    Window()->ShowEvaluation(Wait("v1", "r1"));
    ASSERT_EQ(Window()->Tree()->CheckedText(), "");
    SubjectTreeView* tree = Window()->Tree();
    auto* button = Child<QToolButton>(*Window(), "ToolButton_FullExpand");
    EXPECT_TRUE(tree->FindNodeByPath("售前")->isExpanded());
    EXPECT_FALSE(tree->FindNodeByPath("售前/子")->isExpanded());
    EXPECT_EQ(button->text().toStdString(), "-");
    for (const bool open : {false, true, false}) {
        tree->setCurrentItem(tree->FindNodeByPath("售前/子/深"));
        button->click();
        EXPECT_EQ(tree->FindNodeByPath("售前")->isExpanded(), open);
        EXPECT_EQ(tree->FindNodeByPath("售前/子")->isExpanded(), open);
        EXPECT_EQ(tree->currentItem(), tree->topLevelItem(0));
        EXPECT_EQ(button->text().toStdString(), open ? "-" : "+");
        EXPECT_EQ(button->property("imageIndex").toInt(), open ? 5 : 4);
    }
    // A new record shows two levels again; the button goes on from its own state.
    Window()->ShowEvaluation(Wait("v1", "r2"));
    EXPECT_TRUE(tree->FindNodeByPath("售前")->isExpanded());
    button->click();
    EXPECT_TRUE(tree->FindNodeByPath("售前/子")->isExpanded());
}

// A new subject list reaches the open window the way the program gets it: the record's
// ticks stay by path, while the grid shows only what the new tree still holds, and with
// nothing ticked the tree shows its two levels.
TEST_F(EvaluationTest, ANewSubjectListShowsTheOpenRecordInTheNewTree) {
    LoadSubjects(kDeepItems);
    Window()->ShowEvaluation(Wait("v1", "r1"));
    SubjectTreeView* tree = Window()->Tree();
    Tick(tree, "售前/价格");
    Tick(tree, "其它");
    ASSERT_EQ(Window()->Grid()->rowCount(), 2);
    LoadSubjects(
        "<dir na='售前'><subject id='12' oid='1'>价格</subject><dir na='子'><subject id='15' "
        "oid='1'>深</subject></dir></dir>");
    EXPECT_EQ(tree->CheckedText(), "12#####售前/价格");
    ASSERT_EQ(Window()->Grid()->rowCount(), 1);
    EXPECT_EQ(Window()->Grid()->item(0, 0)->text().toStdString(), "售前/价格");

    Tick(tree, "售前/价格", false);
    Child<QToolButton>(*Window(), "ToolButton_FullExpand")->click();
    ASSERT_FALSE(tree->FindNodeByPath("售前")->isExpanded());
    LoadSubjects(kDeepItems);
    EXPECT_EQ(Window()->Grid()->rowCount(), 0);
    EXPECT_TRUE(tree->FindNodeByPath("售前")->isExpanded());
    EXPECT_FALSE(tree->FindNodeByPath("售前/子")->isExpanded());
}

// "客户信息" asks for the visitor's card as long as none has arrived, whether or not it was
// asked for before, so a lost or slow answer is asked for again.
TEST_F(EvaluationTest, CustomerInfoAsksForTheCardUntilItHasArrived) {
    Visitor* v = agent->FindVisitor("v1");
    Window()->ShowEvaluation(Wait("v1", "r1"));
    auto* open = Child<QPushButton>(*Window(), "Button_AddVCard");
    struct Row {
        const char* state;
        bool requested;
        bool arrived;
        bool asks;
    };
    for (const Row& r :
         {Row{"never asked", false, false, true}, Row{"asked, no answer", true, false, true},
          Row{"arrived", true, true, false}}) {
        SCOPED_TRACE(r.state);
        v->CardRequested = r.requested;
        if (r.arrived) {
            ContactDetail card;
            card.ContactId = "c1";
            card.Name = "张三";
            v->SetCard(card);
        }
        const size_t asked = Bodies(334).size();
        const size_t marks = sim.RequestsFor(338).size();
        open->click();
        // Record commands go out one after another: once a later one is in, so is the card's.
        manager.ListCardCategory();
        ASSERT_TRUE(WaitFor([&] { return sim.RequestsFor(338).size() > marks; }));
        EXPECT_EQ(Bodies(334).size() - asked, r.asks ? 1u : 0u);
        if (r.asks) {
            EXPECT_EQ(Bodies(334).back(), "action=1&cookieid=ck1&visitorid=v1&");
        }
    }
}

// "客户信息" is never greyed: for an SMS conversation or a visitor who left, its click finds
// no visitor and stops there, with no card asked for or opened.
TEST_F(EvaluationTest, CustomerInfoStaysUsableAndStopsWithoutAVisitor) {
    Wait("13800000000", "s1", true);
    Wait("gone", "r9");
    auto* open = Child<QPushButton>(*Window(), "Button_AddVCard");
    for (int i = 0; i < 2; ++i) {
        Window()->ShowEvaluation(agent->WaitingEvaluations.GetItem(i));
        SCOPED_TRACE(Window()->CurrentKey());
        EXPECT_TRUE(open->isEnabled());
        const size_t marks = sim.RequestsFor(338).size();
        open->click();
        manager.ListCardCategory();
        ASSERT_TRUE(WaitFor([&] { return sim.RequestsFor(338).size() > marks; }));
        EXPECT_TRUE(Bodies(334).empty());
        EXPECT_EQ(Window()->findChild<TAddVisitorCard*>(), nullptr);
    }
}

// A folder of the window's tree takes the closed-folder picture when it closes and keeps it;
// subjects keep theirs.
TEST_F(EvaluationTest, FoldersTakeTheClosedPictureWhenTheyClose) {
    LoadSubjects(kDeepItems);
    Window()->ShowEvaluation(Wait("v1", "r1"));
    SubjectTreeView* tree = Window()->Tree();
    auto image = [&](const char* path) {
        return tree->FindNodeByPath(path)->data(0, SubjectTreeView::kImageRole).toInt();
    };
    QTreeWidgetItem* folder = tree->FindNodeByPath("售前");
    ASSERT_TRUE(folder->isExpanded());
    EXPECT_EQ(image("售前"), 0);
    tree->setCurrentItem(folder);
    QTest::keyClick(tree, Qt::Key_Left);
    ASSERT_FALSE(folder->isExpanded());
    EXPECT_EQ(image("售前"), 3);
    QTest::keyClick(tree, Qt::Key_Right);
    ASSERT_TRUE(folder->isExpanded());
    EXPECT_EQ(image("售前"), 3);
    EXPECT_EQ(image("售前/价格"), 2);
    EXPECT_EQ(image("其它"), 2);
}

class PanelTest : public EvaluationTest {
protected:
    void SetUp() override {
        EvaluationTest::SetUp();
        session.sessions[sim.BaseUrl()] = "S1";
        visitor = agent->FindVisitor("v1");
        agent->SetCurVisitor(visitor);
        panel = center->Panel();
        pane->show();
        panel->OpenForCurrentVisitor();
    }
    Visitor* visitor = nullptr;
    SubjectPanel* panel = nullptr;
};

TEST_F(PanelTest, ChoicesAreKeptOnTheChatAndSubmitted) {
    ASSERT_TRUE(panel->isVisible());
    EXPECT_EQ(panel->geometry(), QRect(800 - 390 - 3, 600 - 280 - 3, 390, 280));
    Tick(panel->Tree(), "售前/价格");
    Tick(panel->Tree(), "其它");
    panel->Memo()->setPlainText(QStringLiteral("备注"));
    EXPECT_EQ(visitor->Details().ChatSubject, "其它a.,_,.~b12#####售前/价格");
    EXPECT_EQ(visitor->Details().ChatMemo, "备注");
    // The delete button of a row unticks its subject and the chat keeps the rest.
    ASSERT_EQ(panel->Grid()->rowCount(), 2);
    auto* remove = qobject_cast<QToolButton*>(panel->Grid()->cellWidget(0, 1));
    ASSERT_NE(remove, nullptr);
    EXPECT_FALSE(remove->accessibleName().isEmpty());
    remove->click();
    EXPECT_EQ(panel->Grid()->rowCount(), 1);
    EXPECT_EQ(visitor->Details().ChatSubject, "12#####售前/价格");
    // The list holds the four grades "提交" sends; only "无效" marks a chat invalid.
    QStringList grades;
    for (int i = 0; i < panel->Grade()->count(); ++i) grades << panel->Grade()->itemText(i);
    EXPECT_EQ(grades, (QStringList{"待定", "无价值", "有价值", "很有价值"}));
    panel->Grade()->setCurrentIndex(3);
    panel->Submit(false);
    EXPECT_EQ(panel->Hint()->text().toStdString(), "提交中...");
    ASSERT_TRUE(WaitFor([this] { return visitor->Evaluated; }));
    EXPECT_EQ(evaluations.Evaluations(),
              (std::vector<Evaluation>{{false, "r1", "ck1", "12#####售前/价格", "3", "备注"}}));
    EXPECT_FALSE(panel->Hint()->isVisibleTo(panel));
    EXPECT_EQ(panel->Caption()->accessibleName().toStdString(), "[已评估] 访客张三[记录ID:r1]");
}

TEST_F(PanelTest, InvalidMarksTheCaptionAndRefusalsShowTheHint) {
    evaluations.AnswerEvaluations(Sim::SimEvaluations::Answer::Refuse);
    panel->Submit(false);
    ASSERT_TRUE(
        WaitFor([this] { return panel->Hint()->text().startsWith(QStringLiteral("提示")); }));
    EXPECT_EQ(panel->Hint()->text().toStdString(), "提示:提交评估信息失败,请重试!");
    EXPECT_FALSE(visitor->Evaluated);
    evaluations.AnswerEvaluations(Sim::SimEvaluations::Answer::Accept);
    panel->Submit(true);
    ASSERT_TRUE(WaitFor([this] { return visitor->Evaluated; }));
    EXPECT_EQ(evaluations.Evaluations().back().grade, "4");
    // The caption follows the settled evaluation on the panel's next look at the visitor.
    const std::string caption =
        "<FONT color=\"#FF0000\">[已评估]-[无效对话]</FONT><P "
        "align=\"center\">访客张三[记录ID:r1]</P>";
    EXPECT_TRUE(WaitFor([&] { return panel->Caption()->text().toStdString() == caption; }))
        << panel->Caption()->text().toStdString();
}

TEST_F(PanelTest, ResetTicksTheQuestionTypeAgainAndNewListsKeepTheChoice) {
    visitor->QuestionType = "其它";
    Tick(panel->Tree(), "售前/价格");
    panel->Memo()->setPlainText(QStringLiteral("x"));
    panel->Reset();
    EXPECT_EQ(visitor->Details().ChatSubject, "");
    EXPECT_EQ(visitor->Details().ChatMemo, "");
    EXPECT_EQ(panel->Tree()->CheckedText(), "其它");
    EXPECT_EQ(panel->Grid()->rowCount(), 1);
    // A new subject list (a push, a refresh) does not wipe the running chat's choice.
    Tick(panel->Tree(), "售前/价格");
    LoadSubjects(std::string(kItems) + "<subject id='20' oid='1'>新</subject>");
    EXPECT_EQ(panel->Tree()->CheckedText(), "其它a.,_,.~b12#####售前/价格");
    EXPECT_NE(panel->Tree()->FindNodeByPath("新"), nullptr);
}

TEST_F(PanelTest, BadSubjectListsLeaveTheTreesAsTheyWere) {
    manager.SubjectXml = "this is not xml";
    manager.OnGetChatSubjectDown.Raise();
    EXPECT_NE(panel->Tree()->FindNodeByPath("售前/价格"), nullptr);
    EXPECT_NE(Window()->Tree()->FindNodeByPath("售前/价格"), nullptr);
    // Ten thousand subjects load, tick and read back.
    std::string many = "<dir na='大'>";
    for (int i = 0; i < 10000; ++i)
        many +=
            "<subject id='" + std::to_string(i) + "' oid='1'>s" + std::to_string(i) + "</subject>";
    LoadSubjects(many + "</dir>");
    ASSERT_NE(panel->Tree()->FindNodeByPath("大/s9999"), nullptr);
    Tick(panel->Tree(), "大/s9999");
    EXPECT_EQ(visitor->Details().ChatSubject, "9999#####大/s9999");
}

class StrictEditionTest : public EvaluationTest {
protected:
    std::string ConfigText() const override { return "[General]\r\nCurProgameVer=VER_KORMELD\r\n"; }
};

TEST_F(StrictEditionTest, SubmitNeedsSubjectAndCommentAndNoDefaultIsTicked) {
    AppConfig::EvalueConfig::Instance().SetDefaultEvalueTopic("其它");
    agent->SetCurVisitor(agent->FindVisitor("v1"));
    SubjectPanel* panel = center->Panel();
    panel->OpenForCurrentVisitor();
    Window()->ShowEvaluation(Wait("v1", "r1"));
    struct Step {
        const char* tick;
        const char* comment;
        bool enabled;
    };
    for (const Step& s :
         {Step{nullptr, "", false}, Step{nullptr, "备注", false}, Step{"其它", "", false},
          Step{"其它", " ", false}, Step{"其它", "备注", true}}) {
        Tick(Window()->Tree(), "其它", s.tick != nullptr);
        Window()->Memo()->setPlainText(QString::fromUtf8(s.comment));
        Tick(panel->Tree(), "其它", s.tick != nullptr);
        panel->Memo()->setPlainText(QString::fromUtf8(s.comment));
        EXPECT_EQ(Window()->SubmitButton()->isEnabled(), s.enabled) << s.comment;
        EXPECT_EQ(panel->SubmitButton()->isEnabled(), s.enabled) << s.comment;
        EXPECT_TRUE(Window()->StrictHint()->isVisibleTo(Window()));
    }
}

// The strict edition's submit button follows a new list that drops the only ticked subject.
TEST_F(StrictEditionTest, ANewListWithoutTheTickedSubjectDisablesSubmit) {
    Window()->ShowEvaluation(Wait("v1", "r1"));
    Tick(Window()->Tree(), "其它");
    Window()->Memo()->setPlainText(QStringLiteral("备注"));
    ASSERT_TRUE(Window()->SubmitButton()->isEnabled());
    LoadSubjects("<dir na='售前'><subject id='12' oid='1'>价格</subject></dir>");
    EXPECT_EQ(Window()->Grid()->rowCount(), 0);
    EXPECT_FALSE(Window()->SubmitButton()->isEnabled());
}

TEST_F(StrictEditionTest, NothingIsTickedByDefault) {
    AppConfig::EvalueConfig::Instance().SetDefaultEvalueTopic("其它");
    Window()->ShowEvaluation(Wait("v1", "r1"));
    EXPECT_EQ(Window()->Tree()->CheckedText(), "");
    agent->SetCurVisitor(agent->FindVisitor("v1"));
    center->Panel()->OpenForCurrentVisitor();
    EXPECT_EQ(center->Panel()->Tree()->CheckedText(), "");
}

}  // namespace
}  // namespace Kestrum::Velquin
