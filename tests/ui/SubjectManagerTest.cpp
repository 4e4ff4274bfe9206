// The chat-subject manager against the simulated server: edits by button, name box, drag
// and drop and the move menu; the default subject; the upload (411) and its answers;
// import and export; the rights and the strict edition.
#include <gtest/gtest.h>

#include <QAction>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>
#include <functional>

#include "EvaluationTestSupport.h"
#include "config/EvalueConfig.h"
#include "crm/Subject.h"
#include "protocol/down/PermissionFlags.h"
#include "session/BusinessAgent.h"
#include "session/Operator.h"
#include "sim/SimEvaluations.h"
#include "support/TestSupport.h"
#include "support/WaitLimit.h"
#include "ui/evaluation/SubjectManagerDialog.h"
#include "util/Event.h"

namespace Kestrum::Velquin {
namespace {

using Ref = SubjectEditor::NodeRef;
using Kestrum::Test::Child;

// Two root folders: 售前 holds 价格 (12), 发货 (14) and the sub-folder 子 with 深 (15); 售后 holds 退货 (16).
// Most Ref values below point into this tree.
constexpr const char* kList =
    "<content><msg tp='836' tm='0'><dir na='售前'><subject id='12' oid='1'>价格</subject>"
    "<subject id='14' oid='1'>发货</subject><dir na='子'><subject id='15' "
    "oid='1'>深</subject></dir></dir><dir na='售后'><subject id='16' oid='1'>退货</subject>"
    "</dir></msg></content>";

// Runs the XML through a Subject and back, so two lists compare equal even if their input text
// differs, for example when one lacks the ft attribute the writer adds.
std::string Canonical(const std::string& xml) {
    Subject s;
    s.Restore(xml);
    return s.GetXml();
}

class SubjectManagerTest : public Kestrum::Test::EvaluationUiTest {
protected:
    void SetUp() override {
        EvaluationUiTest::SetUp();
        // With the subject right granted, every dialog in this fixture opens editable unless a
        // test takes the right away.
        agent->GetOwnOperator()->Permissions.Set(PermissionFlags::kManageChatSubjects);
        // The manager starts each test with the canonical form of kList, which later checks
        // compare against to prove nothing was stored.
        manager.SubjectXml = Canonical(kList);
    }
    void TearDown() override {
        // The dialog holds references to the agent and the manager, so it is destroyed before the
        // base teardown releases them.
        dialog.reset();
        EvaluationUiTest::TearDown();
    }
    SubjectManagerDialog& Open() {
        dialog = std::make_unique<SubjectManagerDialog>(*agent, manager);
        return *dialog;
    }
    void Select(const Ref& ref) {
        QTreeWidgetItem* item = dialog->ItemFor(ref);
        ASSERT_NE(item, nullptr);
        dialog->Tree()->setCurrentItem(item);
    }
    // The tree's captions, depth first, indented by two blanks per level.
    std::vector<std::string> Shown() const {
        std::vector<std::string> lines;
        for (QTreeWidgetItemIterator it(dialog->Tree()); *it; ++it) {
            int depth = 0;
            // Counts ancestors: a top-level item gets depth 0; 深 under 售前/子 gets 2 and is shown as
            // "    深".
            for (QTreeWidgetItem* up = (*it)->parent(); up; up = up->parent()) ++depth;
            lines.push_back(std::string(2 * depth, ' ') + (*it)->text(0).toStdString());
        }
        return lines;
    }

    std::unique_ptr<SubjectManagerDialog> dialog;
};

TEST_F(SubjectManagerTest, EditsAreUploadedAsOneTreeAndBecomeTheSubjectList) {
    int listsArrived = 0;
    Util::EventBinding binding;
    // Counts subject lists pushed down by the server, to show that a successful upload does not
    // fake one.
    binding.Bind(manager.OnGetChatSubjectDown, [&] { ++listsArrived; });
    SubjectManagerDialog& d = Open();
    // A new folder with nothing selected goes to the top in a nameless root folder.
    d.Tree()->setCurrentItem(nullptr);
    d.AddDirectory();
    EXPECT_EQ(d.Tree()->currentItem()->text(0).toStdString(), "新建目录");
    EXPECT_EQ(d.Editor().Model().RootDirs.back().name, "");
    d.NameBox()->setPlainText(QStringLiteral("咨询"));
    d.AddSubject();
    d.NameBox()->setPlainText(QStringLiteral("售后/退款"));  // refused: a "/" would split the path
    EXPECT_EQ(d.Tree()->currentItem()->text(0).toStdString(), "新建对话主题");
    EXPECT_EQ(d.HintLabel()->text().toStdString(), "名称中不能含有“/”");
    d.NameBox()->setPlainText(QStringLiteral("退款"));
    // Ref{{0, 1}, -1} is the second folder of root 0 itself (售后); -1 stands for the folder rather
    // than one of its subjects.
    Select(Ref{{0, 1}, -1});
    // The recording dialogs answer any box that DeleteSelected raises with OK, so the deletion
    // goes ahead.
    dialogs->answer = Platform::Box::kIdOk;
    d.DeleteSelected();
    EXPECT_EQ(Shown(), (std::vector<std::string>{"售前", "  价格", "  发货", "  子", "    深",
                                                 "咨询", "  退款"}));
    d.Confirm();
    // The upload travels through the simulated server, so the test waits until the dialog is no
    // longer busy.
    ASSERT_TRUE(WaitFor([this] { return !dialog->Busy(); }));
    // The new subject goes up with empty id and oid, while the kept ones keep theirs.
    const std::string items =
        "<dir na='售前' ><subject id='12' ft='' oid='1' >价格</subject><subject id='14' ft='' "
        "oid='1' >发货</subject><dir na='子' ><subject id='15' ft='' oid='1' "
        ">深</subject></dir></dir><dir na='咨询' ><subject id='' ft='' oid='' "
        ">退款</subject></dir>";
    EXPECT_EQ(evaluations.SubjectUploads(), std::vector<std::string>{items});
    EXPECT_EQ(Boxes().back(), "设置对话主题成功");
    EXPECT_EQ(d.result(), QDialog::Accepted);
    EXPECT_EQ(Canonical(manager.SubjectXml), d.Editor().Model().GetXml());
    // The titles are flattened depth first from the stored tree: 售前's three subjects and then 咨询's
    // one.
    EXPECT_EQ(manager.SubjectTitles, (std::vector<std::string>{"价格", "发货", "深", "退款"}));
    // The subject trees are rebuilt only by the server's next list.
    EXPECT_EQ(listsArrived, 0);
}

TEST_F(SubjectManagerTest, RefusedUploadKeepsTheEditsForAnotherTry) {
    // The simulated server answers every subject upload with a refusal.
    evaluations.AnswerSubjectUploads(Sim::SimEvaluations::Answer::Refuse);
    SubjectManagerDialog& d = Open();
    Select(Ref{{0, 0}, 0});
    d.NameBox()->setPlainText(QStringLiteral("报价"));
    d.Confirm();
    // Confirm only sends the upload, so the dialog stays busy until the refusal comes back.
    EXPECT_TRUE(d.Busy());
    ASSERT_TRUE(WaitFor([this] { return !dialog->Busy(); }));
    EXPECT_EQ(Boxes().back(), "设置对话主题失败，请重试！");
    EXPECT_NE(d.result(), QDialog::Accepted);
    // After the refusal the edited caption is still in the editor, so Confirm can be pressed
    // again.
    EXPECT_EQ(d.Editor().Caption(Ref{{0, 0}, 0}), "报价");
    // Nothing reaches the manager, which still holds the original list.
    EXPECT_EQ(Canonical(manager.SubjectXml), Canonical(kList));
}

// Leaving a changed tree by "退出" or Esc asks whether it goes up; "No" closes without an
// upload. The title bar's close asks nothing.
TEST_F(SubjectManagerTest, LeavingAChangedTreeAsksWhetherItGoesUp) {
    struct Way {
        const char* name;
        std::function<void(SubjectManagerDialog*)> leave;
        bool asks;
    };
    const Way ways[] = {
        {"Esc", [](SubjectManagerDialog* d) { QTest::keyClick(d, Qt::Key_Escape); }, true},
        {"退出",
         [](SubjectManagerDialog* d) {
             // Button5 is the dialog's "退出" button.
             QTest::mouseClick(Child<QPushButton>(*d, "Button5"), Qt::LeftButton);
         },
         true},
        {"title bar", [](SubjectManagerDialog* d) { d->close(); }, false},
    };
    for (const Way& way : ways) {
        SCOPED_TRACE(way.name);
        SubjectManagerDialog& d = Open();
        d.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&d, Kestrum::Test::WaitLimitMs(5000)));
        Select(Ref{{0, 0}, 0});
        d.NameBox()->setPlainText(QStringLiteral("报价"));
        // Clearing the recorded boxes makes Boxes() hold only what this way of leaving raised.
        dialogs->shown.clear();
        dialogs->answer = Platform::Box::kIdNo;
        way.leave(&d);
        EXPECT_EQ(Boxes(), way.asks
                               ? std::vector<std::string>{"您已经对对话主题做了更攺，是否要上传!"}
                               : std::vector<std::string>{});
        EXPECT_FALSE(d.isVisible());
        EXPECT_EQ(d.result(), QDialog::Rejected);
    }
    // None of the three ways uploaded, because "No" closes without sending and the title bar's
    // close asks nothing.
    EXPECT_TRUE(evaluations.SubjectUploads().empty());
}

// While an upload waits for its answer, "退出" and Esc still ask. "No" closes the dialog and
// its late answer changes nothing; "Yes" keeps it open without a second upload, and the
// answer closes it.
TEST_F(SubjectManagerTest, TheUploadQuestionIsAskedWhileAnUploadWaits) {
    struct Row {
        const char* way;
        int answer;
    };
    size_t uploads = 0;
    for (const Row& row : {Row{"Esc", Platform::Box::kIdNo}, Row{"退出", Platform::Box::kIdNo},
                           Row{"Esc", Platform::Box::kIdYes}, Row{"退出", Platform::Box::kIdYes}}) {
        const bool yes = row.answer == Platform::Box::kIdYes;
        SCOPED_TRACE(std::string(row.way) + (yes ? " Yes" : " No"));
        // Stalls the server's answer to the 411 upload, so the dialog is still busy when the leave
        // is tried; ReleaseStalls below lets the answer through.
        sim.AddFault({Sim::Fault::Stall, 411, 1, 20000});
        SubjectManagerDialog& d = Open();
        d.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&d, Kestrum::Test::WaitLimitMs(5000)));
        Select(Ref{{0, 0}, 0});
        // Any new caption marks the tree as changed; the row's own name serves that purpose.
        d.NameBox()->setPlainText(QString::fromUtf8(row.way));
        d.Confirm();
        ASSERT_TRUE(d.Busy());
        // The simulator counts 411 commands across all rows, so the third row waits for a total of
        // 3.
        ASSERT_TRUE(sim.WaitForCmd(411, ++uploads, Kestrum::Test::WaitLimitMs(10000)));
        dialogs->shown.clear();
        dialogs->answer = row.answer;
        if (std::string(row.way) == "Esc")
            QTest::keyClick(&d, Qt::Key_Escape);
        else
            QTest::mouseClick(Child<QPushButton>(d, "Button5"), Qt::LeftButton);
        const std::string question = "您已经对对话主题做了更攺，是否要上传!";
        EXPECT_EQ(Boxes(), std::vector<std::string>{question});
        EXPECT_EQ(d.isVisible(), yes);
        // After "No" the dialog is closed and no longer busy; after "Yes" it still waits on the
        // stalled upload.
        EXPECT_EQ(d.Busy(), yes);
        sim.ReleaseStalls();
        if (yes) {
            ASSERT_TRUE(WaitFor([&] { return !d.isVisible(); }));
            EXPECT_EQ(d.result(), QDialog::Accepted);
            EXPECT_EQ(Boxes(), (std::vector<std::string>{question, "设置对话主题成功"}));
            EXPECT_EQ(Canonical(manager.SubjectXml), d.Editor().Model().GetXml());
        } else {
            // Gives the late answer time to arrive, so the checks below show that it neither
            // raised a box nor stored the tree.
            QTest::qWait(300);
            EXPECT_EQ(d.result(), QDialog::Rejected);
            EXPECT_EQ(Boxes(), std::vector<std::string>{question}) << "no answer shown";
            EXPECT_EQ(Canonical(manager.SubjectXml), Canonical(kList));
        }
        // Exactly one upload per row: "Yes" waits for the one in flight instead of sending a
        // second.
        EXPECT_EQ(sim.CountCmd(411), uploads);
        // A "Yes" row stores the edited tree, so the list is put back before the next row opens a
        // dialog.
        manager.SubjectXml = Canonical(kList);
    }
}

TEST_F(SubjectManagerTest, DefaultSubjectAloneIsSavedWithoutUploadButOnlyBeforeATreeClick) {
    // The saved default points at 退货 in 售后, which exists in kList.
    AppConfig::EvalueConfig::Instance().SetDefaultEvalueTopic("售后/退货");
    SubjectManagerDialog& d = Open();
    d.Confirm();
    // With neither the tree nor the default changed, Confirm only reports that there is nothing to
    // save.
    EXPECT_EQ(Boxes().back(), "您没做任何更攺!");
    // Ref{{0, 0}, 1} is 发货, the second subject of 售前.
    Select(Ref{{0, 0}, 1});
    d.SetDefaultFromSelection();
    EXPECT_EQ(d.DefaultBox()->text().toStdString(), "售前/发货");
    // A click in the tree shows the saved default again.
    d.show();
    QTreeWidgetItem* presale = d.ItemFor(Ref{{0, 0}, -1});
    QTest::mouseClick(d.Tree()->viewport(), Qt::LeftButton, {},
                      d.Tree()->visualItemRect(presale).center());
    EXPECT_EQ(d.Tree()->currentItem(), presale);
    EXPECT_EQ(d.DefaultBox()->text().toStdString(), "售后/退货");
    d.SetDefaultFromSelection();
    // A folder cannot become the default, so the request is refused with a box.
    EXPECT_EQ(Boxes().back(), "请选择一个主题项");
    // Chosen again and confirmed before the next click, it is saved.
    Select(Ref{{0, 0}, 1});
    d.SetDefaultFromSelection();
    d.Confirm();
    EXPECT_EQ(Boxes().back(), "设置默认主题成功");
    EXPECT_EQ(d.result(), QDialog::Accepted);
    EXPECT_EQ(AppConfig::EvalueConfig::Instance().GetDefaultEvalueTopic(), "售前/发货");
    // A change to the default alone is stored in the config without a 411 upload.
    EXPECT_TRUE(evaluations.SubjectUploads().empty());
}

TEST_F(SubjectManagerTest, DragAndDropMovesSubjectsAndFoldersButNeverIntoThemselves) {
    SubjectManagerDialog& d = Open();
    // A subject onto a subject goes right before it; onto a folder to its end.
    d.Drop(d.ItemFor(Ref{{0, 1}, 0}), d.ItemFor(Ref{{0, 0}, 0}));
    // After the first drop, index 2 of 售前 is 发货; dropped on 子 ({0, 0, 0}), it is appended after 深.
    d.Drop(d.ItemFor(Ref{{0, 0}, 2}), d.ItemFor(Ref{{0, 0, 0}, -1}));
    EXPECT_EQ(Shown(), (std::vector<std::string>{"售前", "  退货", "  价格", "  子", "    深",
                                                 "    发货", "售后"}));
    // A folder opens the move menu; the choice places it.
    d.Drop(d.ItemFor(Ref{{0, 1}, -1}), d.ItemFor(Ref{{0, 0, 0}, -1}));
    // Hides the popup so the test can trigger the action directly instead of waiting on a menu.
    d.MoveMenu()->hide();
    for (QAction* a : d.MoveMenu()->actions())
        if (a->objectName() == QLatin1String("MenuItem_AsSub")) a->trigger();
    EXPECT_EQ(Shown(), (std::vector<std::string>{"售前", "  退货", "  价格", "  子", "    深",
                                                 "    发货", "    售后"}));
    // A folder onto its own descendant changes nothing.
    const auto before = Shown();
    // After the move above, {0, 0, 0, 0} is 售后 inside 子, a descendant of 售前, so moving 售前 there as
    // a child must be refused.
    d.Drop(d.ItemFor(Ref{{0, 0}, -1}), d.ItemFor(Ref{{0, 0, 0, 0}, -1}));
    d.MoveDroppedFolder(SubjectEditor::DirMove::AsChild);
    EXPECT_EQ(Shown(), before);
}

// An edit puts its node where the operator asked, whatever order the copy keeps (a
// folder's subjects before its sub-folders), opens what it says and no more, and the
// upload still sends the copy's order.
TEST_F(SubjectManagerTest, EditsPlaceTheirNodeAsAskedAndOpenOnlyWhatTheySay) {
    SubjectManagerDialog& d = Open();
    // True only when an item with exactly this caption exists and the first one found is expanded.
    auto open = [&](const char* caption) {
        const auto found =
            d.Tree()->findItems(QString::fromUtf8(caption), Qt::MatchExactly | Qt::MatchRecursive);
        return !found.isEmpty() && found.front()->isExpanded();
    };
    // A new subject is its folder's last child, below the sub-folder; that folder opens
    // with everything under it.
    Select(Ref{{0, 0}, -1});
    // With 售前 selected, the new subject goes to its end, below 子.
    d.AddSubject();
    d.NameBox()->setPlainText(QStringLiteral("新"));
    EXPECT_EQ(Shown(), (std::vector<std::string>{"售前", "  价格", "  发货", "  子", "    深",
                                                 "  新", "售后", "  退货"}));
    EXPECT_TRUE(open("售前"));
    EXPECT_TRUE(open("子"));
    EXPECT_FALSE(open("售后"));
    // A subject dropped on a folder is its last child too.
    d.Drop(d.ItemFor(Ref{{0, 1}, 0}), d.ItemFor(Ref{{0, 0}, -1}));
    // "移动到顶部" puts a folder before all its new siblings, subjects included.
    d.Drop(d.ItemFor(Ref{{0, 1}, -1}), d.ItemFor(Ref{{0, 0, 0}, -1}));
    d.MoveMenu()->hide();
    for (QAction* a : d.MoveMenu()->actions())
        if (a->objectName() == QLatin1String("MenuItem_AsUp")) a->trigger();
    // 售后 is now 售前's first child, ahead of its subjects 价格, 发货, 新 and 退货.
    EXPECT_EQ(Shown(), (std::vector<std::string>{"售前", "  售后", "  价格", "  发货", "  子",
                                                 "    深", "  新", "  退货"}));
    // A new folder is the selected node's last sibling; the selected node opens one level.
    d.Tree()->collapseAll();
    // 售后 now takes {0, 0, 0}, so 子 has moved to {0, 0, 1}.
    Select(Ref{{0, 0, 1}, -1});
    ASSERT_EQ(d.Tree()->currentItem()->text(0).toStdString(), "子");
    d.AddDirectory();
    EXPECT_EQ(d.Tree()->currentItem()->text(0).toStdString(), "新建目录");
    EXPECT_TRUE(open("子"));
    EXPECT_FALSE(open("售后"));
    EXPECT_EQ(Shown().back(), "  新建目录");
    // The name box renames the node it shows, wherever the edits put it.
    d.NameBox()->setPlainText(QStringLiteral("末"));
    // The copy keeps 售前's subjects as 价格, 发货, 新, 退货, so index 3 is 退货, even though the screen
    // shows 售后 above them.
    Select(Ref{{0, 0}, 3});
    ASSERT_EQ(d.Tree()->currentItem()->text(0).toStdString(), "退货");
    d.NameBox()->setPlainText(QStringLiteral("退换"));

    d.Confirm();
    ASSERT_TRUE(WaitFor([this] { return !dialog->Busy(); }));
    // The upload follows the copy's order: 售前's four subjects first, then its folders 售后, 子 and 末
    // in the order they were added.
    EXPECT_EQ(evaluations.SubjectUploads(),
              std::vector<std::string>{
                  "<dir na='售前' ><subject id='12' ft='' oid='1' >价格</subject><subject "
                  "id='14' ft='' oid='1' >发货</subject><subject id='' ft='' oid='' "
                  ">新</subject><subject id='16' ft='' oid='1' >退换</subject><dir na='售后' "
                  "></dir><dir na='子' ><subject id='15' ft='' oid='1' >深</subject></dir><dir "
                  "na='末' ></dir></dir>"});
}

TEST_F(SubjectManagerTest, EmptyNamesAreRefilledWhenTheSelectionMoves) {
    SubjectManagerDialog& d = Open();
    // Ref{{0, 0, 0}, -1} is the folder 子; emptying the name box and then moving the selection
    // triggers the check.
    Select(Ref{{0, 0, 0}, -1});
    d.NameBox()->setPlainText({});
    Select(Ref{{0, 0}, 0});
    EXPECT_EQ(Boxes().back(), "目录名不能为空！");
    // The empty folder name is replaced by the default folder caption.
    EXPECT_EQ(d.Editor().Caption(Ref{{0, 0, 0}, -1}), "新建目录");
    d.NameBox()->setPlainText({});
    Select(Ref{{0, 1}, -1});
    EXPECT_EQ(Boxes().back(), "对话主题不能为空！");
    EXPECT_EQ(d.Editor().Caption(Ref{{0, 0}, 0}), "新建对话主题标题");
}

TEST_F(SubjectManagerTest, ExportAndImportNamesAndBadFiles) {
    SubjectManagerDialog& d = Open();
    d.Export(QString::fromStdString(folder->File("backup.xml")));
    // A path without an extension is written with ".xml" appended, as the read of second.xml
    // shows.
    d.Export(QString::fromStdString(folder->File("second")));
    EXPECT_EQ(folder->Read("backup.xml"), d.Editor().Model().GetXml());
    EXPECT_EQ(folder->Read("second.xml"), d.Editor().Model().GetXml());
    EXPECT_EQ(Boxes().back(), "保存主题成功!");

    const auto before = Shown();
    folder->Write("notes.txt", "x");
    // Only files ending in .xml are taken; a .txt file is refused before it is read.
    d.Import(QString::fromStdString(folder->File("notes.txt")));
    EXPECT_EQ(Boxes().back(), "不支持的文件类型");
    struct Bad {
        const char* name;
        const char* bytes;
    };
    for (const Bad& b :
         {Bad{"broken.xml", "not xml at all"},
          Bad{"faq.xml", "<content><msg tp='800' tm='0'><dir na='a'/></msg></content>"}}) {
        folder->Write(b.name, b.bytes);
        d.Import(QString::fromStdString(folder->File(b.name)));
        // The error box starts with a fixed prefix followed by detail; rfind at position 0 checks
        // for that prefix.
        EXPECT_EQ(Boxes().back().rfind("导入主题出错:", 0), 0u) << b.name << Boxes().back();
        EXPECT_EQ(Shown(), before) << b.name;
    }
    // The extension check ignores case, so ".XML" is accepted.
    folder->Write("other.XML",
                  "<content><msg tp='836' tm='0'><dir na='新'><subject id='1' oid='1'>一</subject>"
                  "</dir></msg></content>");
    d.Import(QString::fromStdString(folder->File("other.XML")));
    EXPECT_EQ(Boxes().back(), "导入主题成功!");
    // An import replaces the whole tree and is not uploaded until Confirm.
    EXPECT_EQ(Shown(), (std::vector<std::string>{"新", "  一"}));
    EXPECT_TRUE(evaluations.SubjectUploads().empty());
}

TEST_F(SubjectManagerTest, RightsDecideWhatCanBeEdited) {
    struct Row {
        int role;
        bool flag;
        bool editing;
    };
    // An administrator may edit without the flag; an operator needs the flag; an operator without
    // it gets a read-only dialog.
    for (const Row& r :
         {Row{Operator::kRoleAdministrator, false, true}, Row{Operator::kRoleOperator, true, true},
          Row{Operator::kRoleOperator, false, false}}) {
        Operator* me = agent->GetOwnOperator();
        me->Role = r.role;
        me->Permissions.Set(PermissionFlags::kManageChatSubjects, r.flag);
        SubjectManagerDialog& d = Open();
        for (const char* name : {"AddDir", "Button_LoadSubject", "Button4"})
            EXPECT_EQ(Child<QPushButton>(d, name)->isEnabled(), r.editing) << name << r.role;
        // The export button stays enabled in every row, since saving a copy changes nothing on the
        // server.
        EXPECT_TRUE(Child<QPushButton>(d, "Button_SaveSubject")->isEnabled());
        EXPECT_EQ(d.HintLabel()->text().toStdString(),
                  r.editing ? "提示：您可以通过拖动主题和目录来进行排序！"
                            : "您无修改对话主题的权限，请与管理员联系！");
    }
}

class StrictSubjectManagerTest : public SubjectManagerTest {
protected:
    // This config line switches the dialog to the strict edition that the tests below check.
    std::string ConfigText() const override { return "[General]\r\nCurProgameVer=VER_KORMELD\r\n"; }
};

TEST_F(StrictSubjectManagerTest, IsAReadOnlyViewWithImportAndExport) {
    // Even an administrator gets the read-only layout in the strict edition.
    agent->GetOwnOperator()->Role = Operator::kRoleAdministrator;
    SubjectManagerDialog& d = Open();
    for (const char* name : {"AddDir", "Button8", "Button9", "Button10", "Button4"})
        EXPECT_TRUE(Child<QPushButton>(d, name)->isHidden()) << name;
    EXPECT_TRUE(Child<QWidget>(d, "Pane_DefaultTitle")->isHidden());
    EXPECT_TRUE(d.NameBox()->isReadOnly());
    EXPECT_FALSE(Child<QPushButton>(d, "Button_SaveSubject")->isHidden());
    EXPECT_FALSE(Child<QPushButton>(d, "Button_LoadSubject")->isHidden());
    EXPECT_EQ(d.HintLabel()->text().toStdString(), "您无修改对话主题的权限，请与管理员联系！");
    // Names stay; import and drag and drop remain for whoever has the right.
    Select(Ref{{0, 0}, 0});
    d.NameBox()->setPlainText(QStringLiteral("报价"));
    // Typing in the read-only name box leaves the caption unchanged.
    EXPECT_EQ(d.Editor().Caption(Ref{{0, 0}, 0}), "价格");
    EXPECT_TRUE(Child<QPushButton>(d, "Button_LoadSubject")->isEnabled());
    EXPECT_TRUE(d.Tree()->dragEnabled());
    // Dragging still works: 退货 lands before 价格, as in the editable dialog.
    d.Drop(d.ItemFor(Ref{{0, 1}, 0}), d.ItemFor(Ref{{0, 0}, 0}));
    EXPECT_EQ(Shown(), (std::vector<std::string>{"售前", "  退货", "  价格", "  发货", "  子",
                                                 "    深", "售后"}));
}

TEST_F(StrictSubjectManagerTest, WithoutTheRightNeitherImportNorDragAndDrop) {
    // The fixture grants the right in SetUp; it is withdrawn here before the dialog opens.
    agent->GetOwnOperator()->Permissions.Set(PermissionFlags::kManageChatSubjects, false);
    SubjectManagerDialog& d = Open();
    EXPECT_FALSE(Child<QPushButton>(d, "Button_LoadSubject")->isEnabled());
    EXPECT_FALSE(d.Tree()->dragEnabled());
    const auto before = Shown();
    // Even a direct Drop call changes nothing without the right.
    d.Drop(d.ItemFor(Ref{{0, 1}, 0}), d.ItemFor(Ref{{0, 0}, 0}));
    EXPECT_EQ(Shown(), before);
}

}  // namespace
}  // namespace Kestrum::Velquin
