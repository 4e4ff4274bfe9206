// The library windows over a session on a real channel to the simulated server: what the
// operator edits reaches the server as the upload bodies, each library's result is shown,
// the server's pushed library replaces the session's, and the windows keep their working
// copies when a file or the server fails.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QHeaderView>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QStatusBar>
#include <QStyle>
#include <QTabWidget>
#include <QTest>
#include <QToolTip>
#include <QTreeWidget>
#include <QTreeWidgetItemIterator>
#include <chrono>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>

#include "ItemViewClicks.h"
#include "LoginTestSupport.h"
#include "config/ConfigModule.h"
#include "config/ServerConfig.h"
#include "knowledge/CannedUrl.h"
#include "knowledge/FAQ.h"
#include "knowledge/FUF.h"
#include "knowledge/Favor.h"
#include "knowledge/PersonFAQ.h"
#include "net/ChannelCall.h"
#include "net/ChannelEnvironment.h"
#include "net/MainWindowLink.h"
#include "net/SRAgentController.h"
#include "platform/MessageTarget.h"
#include "protocol/down/LMDownMessage.h"
#include "protocol/up/LMUpResponse.h"
#include "session/BusinessAgent.h"
#include "sim/SimChatServer.h"
#include "sim/SimLibraries.h"
#include "sim/SimRecords.h"
#include "support/WaitLimit.h"
#include "ui/knowledge/FavorTreeItems.h"
#include "ui/knowledge/FileChooser.h"
#include "ui/knowledge/KnowledgeDialogs.h"
#include "ui/knowledge/TAddFavorForm.h"
#include "ui/knowledge/TFAQUrlMgrForm.h"
#include "ui/knowledge/TFFile_Manage.h"
#include "ui/knowledge/TFavorMgrForm.h"
#include "ui/main/TMainForm.h"

using namespace Kestrum;
using namespace Kestrum::Velquin;

namespace {

// Bit indices for Permissions.Set. SetUp grants the first two to the own operator, and the rights
// test clears them to see which pages are left. The favourites organiser test sets the third
// later, and only then does the delete button show.
constexpr size_t kLibraryRight = 4;      // "2_1" or "2_2"
constexpr size_t kFaqRight = 5;          // "2_2"
constexpr size_t kDeleteFavorites = 21;  // "13_1"

// Builds a QString from the UTF-8 bytes of this file's literals, so Chinese titles can be compared
// with item and widget texts.
QString U(const char* text) {
    return QString::fromUtf8(text);
}

// Every control of a window carries an accessible name.
void ExpectNamed(QWidget* window) {
    // findChildren searches recursively by default, so controls nested inside every page and tab
    // are checked too.
    const auto widgets = window->findChildren<QWidget*>();
    for (QWidget* w : widgets) {
        // Widgets whose object name starts with qt_, and header views, are not held to the naming
        // rule.
        if (w->objectName().startsWith("qt_") || qobject_cast<QHeaderView*>(w)) continue;
        // Only buttons (check boxes included), line edits, plain text edits, item views and tab
        // widgets count as controls; labels and plain containers pass unchecked.
        const bool control = qobject_cast<QAbstractButton*>(w) || qobject_cast<QLineEdit*>(w) ||
                             qobject_cast<QPlainTextEdit*>(w) ||
                             qobject_cast<QAbstractItemView*>(w) || qobject_cast<QTabWidget*>(w);
        if (!control) continue;
        // The failure names the widget's class and the window's object name, since an unnamed
        // control has no other handle in the report.
        EXPECT_FALSE(w->accessibleName().isEmpty())
            << w->metaObject()->className() << " in " << window->objectName().toStdString();
    }
}

// Fixture that joins a real BusinessAgent and SRAgentController to the simulated chat server.
// Messages posted to the main window wait in a ManualMessageTarget until a test drains them with
// Pump, so each network result is handled on the test thread.
class LibraryWindows : public ::testing::Test {
protected:
    void SetUp() override {
        Kestrum::Test::LoginTestApp();
        Platform::SecretStore::Set(std::make_unique<Platform::SecretStoreMemory>());
        // The temporary program folder exists before ConfigModule::Load, so the configuration is
        // read from it; the edition test rewrites its Config.ini and reloads.
        folder_ = std::make_unique<Kestrum::Test::TempProgramFolder>();
        AppConfig::ConfigModule::Load();
        // Recording dialogs replace message boxes. Notices land in shown. Questions land in asked
        // and wait until AnswerNext answers them, which lets a test hold a window at its report
        // box.
        auto dialogs = std::make_unique<Platform::RecordingDialogs>();
        dialogs_ = dialogs.get();
        Platform::SetDialogs(std::move(dialogs));
        // The poll hold is set before Start.
        sim_.SetPollHoldMs(200);
        ASSERT_TRUE(sim_.Start());
        // Points the configured server at the simulator, so requests built from the current URL
        // reach it.
        AppConfig::ServerConfig::Instance().SetCurrentUrl(sim_.BaseUrl());
        agent_ = std::make_unique<BusinessAgent>();
        agent_->SetCompanyId("c1");
        // Each message posted to the main window runs here while Pump drains the target. Channel
        // calls are run first. Upload responses and server pushes then go to the agent's handlers,
        // and that is the path by which a pushed library replaces the session's.
        target_ = std::make_shared<Platform::ManualMessageTarget>([this](Platform::Message& m) {
            if (RunChannelCall(m)) return;
            if (m.id == Platform::Msg::kUpResponse)
                agent_->LMUpResponseHander(m.payload.Take<LMUpResponse>());
            else if (m.id == Platform::Msg::kDownMessage)
                agent_->LMDownMessageHandler(m.payload.Take<LMDownMessage>());
        });
        env_ = std::make_shared<ChannelEnvironment>();
        env_->mainWindow = std::make_shared<MainWindowLink>();
        // The controller reaches the main window only through this link, so it must hold the
        // target before the controller is created.
        env_->mainWindow->Set(target_);
        env_->SetHost(agent_.get());
        // The agent owns the controller; it is registered both for the simulator's URL and as the
        // main controller.
        auto* controller =
            agent_->AddController(std::make_unique<SRAgentController>("SID", sim_.BaseUrl(), env_));
        agent_->SetController(sim_.BaseUrl(), controller);
        agent_->SetMainController(controller);
        // The own operator gets ID op1, the oid used in the XML fixtures, plus online status and
        // both library rights. AddOperator receives shared_from_this, so the agent's list and
        // GetOwnOperator share one object.
        Operator* me = agent_->GetOwnOperator();
        me->OperatorID = "op1";
        me->Name = "我";
        me->Status = Operator::kStatusOnline;
        me->Permissions.Set(kLibraryRight);
        me->Permissions.Set(kFaqRight);
        agent_->AddOperator(me->shared_from_this());
        agent_->ActivateAgents();
    }
    void TearDown() override {
        // The chooser hook is cleared first because tests install lambdas that capture their
        // locals by reference, and those are gone once the test body returns.
        SetLibraryFileChooser(nullptr);
        // The agent and its controller go before the target is closed and the link reset. The
        // server is stopped after the channel is torn down, and the configuration is unloaded
        // before the temporary folder is deleted.
        agent_.reset();
        target_->Close();
        env_->mainWindow->Reset();
        sim_.Stop();
        Platform::SetDialogs(nullptr);
        AppConfig::ConfigModule::Unload();
        folder_.reset();
    }

    // Plays the GUI thread: the channel's messages and Qt's events.
    bool Pump(const std::function<bool()>& done,
              int timeoutMs = Kestrum::Test::WaitLimitMs(20000)) {
        // Returns false once the deadline passes, so callers wrap it in ASSERT_TRUE and a stuck
        // condition fails instead of hanging.
        const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
        while (!done()) {
            if (std::chrono::steady_clock::now() > end) return false;
            // Each round drains posted channel messages and then Qt events for up to 10 ms, so
            // network results and widget events interleave as they would on the GUI thread.
            target_->PumpFor(5);
            QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        }
        return true;
    }
    template <class Library>
    void Give(std::unique_ptr<Library>& slot, const std::string& xml) {
        slot = std::make_unique<Library>();
        slot->Restore(xml);
    }
    // Extracts the msgContent form field of a recorded request, which is the library XML an upload
    // carried.
    static std::string Body(const Sim::RecordedRequest& r) {
        return Sim::SimRecords::FormValue(r.body, "msgContent");
    }
    // Asked checks the questions and Shown checks the notices; both need the whole text to match
    // exactly.
    bool Asked(const std::string& text) const {
        for (const auto& a : dialogs_->asked)
            if (a.text == text) return true;
        return false;
    }
    bool Shown(const std::string& text) const {
        for (const auto& a : dialogs_->shown)
            if (a.text == text) return true;
        return false;
    }
    // Walks every item depth first, expanded or not, and returns the first whose column-0 text
    // matches, so the tests rely on unique titles.
    static QTreeWidgetItem* FindItem(QTreeWidget* tree, const char* text) {
        for (QTreeWidgetItemIterator it(tree); *it; ++it)
            if ((*it)->text(0) == U(text)) return *it;
        return nullptr;
    }

    std::unique_ptr<Kestrum::Test::TempProgramFolder> folder_;
    Platform::RecordingDialogs* dialogs_ = nullptr;
    Sim::SimChatServer sim_;
    std::unique_ptr<BusinessAgent> agent_;
    std::shared_ptr<Platform::ManualMessageTarget> target_;
    std::shared_ptr<ChannelEnvironment> env_;
};

// A tree read back in order, a level as a leading dot each.
std::string Shape(QTreeWidget* tree) {
    // Example: folder A holding entry a1 and folder A1, which holds A11, gives "A .a1 .A1 ..A11 ",
    // including the trailing space.
    std::string out;
    for (QTreeWidgetItemIterator it(tree); *it; ++it) {
        int depth = 0;
        // Depth is the number of parents, so top-level items get no dot.
        for (QTreeWidgetItem* p = (*it)->parent(); p; p = p->parent()) ++depth;
        out += std::string(static_cast<size_t>(depth), '.') + (*it)->text(0).toStdString() + " ";
    }
    return out;
}

// One folder with one entry per library, each owned by op1; the message tags mark which library
// the document is.
const char* kCompany =
    "<c><msg tp='816' tm='1' ver='3'><dir na='售前'><faq id='1' ft='价格' oid='op1'>十元</faq>"
    "</dir></msg></c>";
const char* kPersonal =
    "<c><msg tp='848' tm='1' ver='2'><dir na='我的'><faq id='7' ft='问候' oid='op1'>你好</faq>"
    "</dir></msg></c>";
const char* kLinks =
    "<c><msg tp='827' tm='1' ver='1'><dir na='站点'><url id='4' na='首页' oid='op1'>"
    "http://a.example/</url></dir></msg></c>";

}  // namespace

TEST_F(LibraryWindows, EditTheThreeLibrariesUploadEachResultAndThePushedLibrary) {
    Give(agent_->FAQLibrary, kCompany);
    Give(agent_->PersonFAQLibrary, kPersonal);
    Give(agent_->CannedUrlLibrary, kLinks);
    // Snapshot used to prove that the window edits its own working copy and that only the server's
    // push changes the session.
    const std::string sessionFaqBefore = agent_->FAQLibrary->GetXml();
    auto* form = new TFAQUrlMgrForm(*agent_, 0);
    // With WA_DeleteOnClose the window deletes itself when it closes, and the QPointer turns null
    // at that moment; the later waits rely on this.
    form->setAttribute(Qt::WA_DeleteOnClose);
    QPointer<TFAQUrlMgrForm> alive(form);
    form->show();
    // ExpectNamed runs while the form is shown.
    ExpectNamed(form);

    // Company FAQ: the entry's title and answer, with quotes, "&" and markup.
    LibraryPage<FAQ>* company = form->CompanyPage();
    // Selecting the entry loads its title into the edit. The new title is then typed through key
    // events, including quotes, ampersand and angle brackets.
    company->Tree()->setCurrentItem(FindItem(company->Tree(), "价格"));
    company->TitleEdit()->clear();
    QTest::keyClicks(company->TitleEdit(), U("A & <b>'q'\""));
    company->ContentEdit()->setPlainText(U("x < y & z"));
    // The tree item's text follows the title edit as it is typed.
    EXPECT_EQ(company->Tree()->currentItem()->text(0), U("A & <b>'q'\""));
    // Personal FAQ: a new entry in its folder.
    LibraryPage<PersonFAQ>* personal = form->PersonalPage();
    personal->Tree()->setCurrentItem(FindItem(personal->Tree(), "我的"));
    // NewEntry adds an entry under the selected folder with the default title and content, which
    // appear in the expected personal body below.
    personal->NewEntry();
    // Canned links: a new address, which the server refuses.
    LibraryPage<CannedUrl>* links = form->LinksPage();
    links->Tree()->setCurrentItem(FindItem(links->Tree(), "首页"));
    links->ContentEdit()->setPlainText(U("http://b.example/?a=1&b=2"));
    // The simulator answers command 407, the links upload, with "0", which the form reports as a
    // failure. The other two commands keep the server's normal answer.
    sim_.SetAnswer(407, "0");

    // One Upload sends every changed library, and the button stays disabled while any answer is
    // outstanding.
    form->Upload();
    EXPECT_FALSE(form->UploadButton()->isEnabled());
    // Waits for both conditions: no upload outstanding, and the combined report has been asked.
    ASSERT_TRUE(Pump([&] { return !form->Uploading() && !dialogs_->asked.empty(); }));
    const auto faqs = sim_.RequestsFor(406);
    const auto personals = sim_.RequestsFor(348);
    const auto urls = sim_.RequestsFor(407);
    // One request per library: the company FAQ goes to /OperatorManagerServer and the personal FAQ
    // to /OperatorServer.
    ASSERT_EQ(faqs.size(), 1u);
    ASSERT_EQ(personals.size(), 1u);
    ASSERT_EQ(urls.size(), 1u);
    EXPECT_EQ(faqs[0].path, "/OperatorManagerServer");
    EXPECT_EQ(personals[0].path, "/OperatorServer");
    // The body holds only the folder items, not the c and msg wrapper. XML specials are escaped: &
    // becomes &amp;, < becomes &lt;, ' becomes &apos; and " becomes &quot;.
    EXPECT_EQ(Body(faqs[0]),
              "<dir na='售前' ><faq id='1' ft='A &amp; &lt;b&gt;&apos;q&apos;&quot;' oid='op1' "
              ">x &lt; y &amp; z</faq></dir>");
    // The form value is percent-encoded once: "&" of the entities goes as %26.
    EXPECT_NE(faqs[0].body.find("%26amp;"), std::string::npos);
    // The new entry has empty id and oid and comes after the existing one.
    EXPECT_EQ(Body(personals[0]),
              "<dir na='我的' ><faq id='7' ft='问候' oid='op1' >你好</faq><faq id='' "
              "ft='新建常用语标题' oid='' >新建常用语内容</faq></dir>");
    // The ampersand in the link's query is escaped as well.
    EXPECT_EQ(Body(urls[0]),
              "<dir na='站点' ><url id='4' na='首页' oid='op1' >http://b.example/?a=1&amp;b=2</url>"
              "</dir>");
    // Each library's result, the failure included.
    EXPECT_TRUE(Asked("常用语设置成功\n个人常用语设置成功\n常用链接设置失败，请重试"));
    // Once every answer is in, the button comes back. Only a library whose upload succeeded loses
    // its changed mark, so the links remain pending.
    EXPECT_TRUE(form->UploadButton()->isEnabled());
    EXPECT_FALSE(company->GetEditor().Changed());
    EXPECT_FALSE(personal->GetEditor().Changed());
    EXPECT_TRUE(links->GetEditor().Changed());
    // The editing never touched the session's library; the server's push replaces it.
    ASSERT_TRUE(Pump([&] { return agent_->FAQLibrary->GetXml() != sessionFaqBefore; }));
    // The session's items now equal exactly what was sent, so the pushed library is the uploaded
    // one.
    EXPECT_EQ(agent_->FAQLibrary->GetItemsXml(), Body(faqs[0]));
    ASSERT_TRUE(
        Pump([&] { return agent_->PersonFAQLibrary->GetItemsXml() == Body(personals[0]); }));
    // Answers the report box that is still waiting.
    dialogs_->AnswerNext(Platform::Box::kIdOk);

    // Closing with the links still changed asks; "Yes" uploads them, a failure keeps the
    // window open.
    form->close();
    ASSERT_TRUE(alive);
    ASSERT_TRUE(Asked("您已经做了修改，是否保存设置？"));
    dialogs_->AnswerNext(Platform::Box::kIdYes);
    // The links answer is still set to "0", so the second 407 fails too; the wait ends when its
    // failure report is up.
    ASSERT_TRUE(Pump(
        [&] { return sim_.CountCmd(407) == 2 && !form->Uploading() && dialogs_->Waiting() > 0; }));
    // The company FAQ was already accepted, so the close upload sends only the links.
    EXPECT_EQ(sim_.CountCmd(406), 1u) << "only the changed library goes again";
    EXPECT_TRUE(Asked("常用链接设置失败，请重试"));
    dialogs_->AnswerNext(Platform::Box::kIdOk);
    // Lets the close path finish after the report is answered; the window must survive it.
    QCoreApplication::processEvents();
    ASSERT_TRUE(alive) << "a failed upload keeps the edits and the window";
    // Once the server takes it, the window closes after the report.
    sim_.ClearAnswer(407);
    form->close();
    dialogs_->AnswerNext(Platform::Box::kIdYes);
    // The third 407 succeeds, and its report waits for an answer.
    ASSERT_TRUE(Pump([&] { return sim_.CountCmd(407) == 3 && dialogs_->Waiting() > 0; }));
    EXPECT_TRUE(Asked("常用链接设置成功"));
    dialogs_->AnswerNext(Platform::Box::kIdOk);
    // The window deletes itself only after the success report has been answered.
    ASSERT_TRUE(Pump([&] { return alive.isNull(); }));
}

TEST_F(LibraryWindows, NoChangeNoUploadAnUnnamedFolderIsRefusedAndALateAnswerIsHarmless) {
    Give(agent_->FAQLibrary, kCompany);
    // The form is never shown; Upload and the edits work on it all the same.
    auto form = std::make_unique<TFAQUrlMgrForm>(*agent_, 0);
    // With no change, Upload shows a notice and sends nothing.
    form->Upload();
    EXPECT_TRUE(Shown("您未做任何修改！"));
    // A folder whose name was cleared would lose its element: nothing goes out.
    LibraryPage<FAQ>* company = form->CompanyPage();
    // Clearing the name and then typing a space and a backspace makes a keyed edit that leaves the
    // folder's name empty.
    company->Tree()->setCurrentItem(FindItem(company->Tree(), "售前"));
    company->TitleEdit()->clear();
    QTest::keyClick(company->TitleEdit(), Qt::Key_Space);
    QTest::keyClick(company->TitleEdit(), Qt::Key_Backspace);
    // roots[0]->subDirs[0] is the first folder of the working copy, which the tree's first item
    // shows.
    EXPECT_EQ(company->GetEditor().Working().roots[0]->subDirs[0]->na, "");
    // An empty folder name blocks the whole upload: a notice appears and no upload starts.
    form->Upload();
    EXPECT_TRUE(Shown("目录名不能为空！"));
    EXPECT_FALSE(form->Uploading());
    // The rule of leaving the node names it again; then it goes.
    company->Tree()->setCurrentItem(nullptr);
    EXPECT_TRUE(Shown("目录名不能为空！"));
    EXPECT_EQ(company->GetEditor().Working().roots[0]->subDirs[0]->na, "新建目录");
    // Holds back the server's answer to the next 406, so the upload is still outstanding when the
    // window is destroyed.
    sim_.AddFault({Sim::Fault::Delay, 406, 1, 500});
    form->Upload();
    EXPECT_TRUE(form->Uploading());
    // The window goes before the answer comes: the answer finds nobody.
    form.reset();
    ASSERT_TRUE(Pump(
        [&] { return agent_->FAQLibrary->GetItemsXml().find("新建目录") != std::string::npos; }));
    // Exactly one request went out, so destroying the form caused no resend.
    EXPECT_EQ(sim_.CountCmd(406), 1u);

    // An answer that is no number counts as a failure, reported as such.
    auto again = std::make_unique<TFAQUrlMgrForm>(*agent_, 0);
    // Selects the first top-level folder and adds an entry to it, which makes a change to upload.
    again->CompanyPage()->Tree()->setCurrentItem(again->CompanyPage()->Tree()->topLevelItem(0));
    again->CompanyPage()->NewEntry();
    // The next 406 gets an answer that is not a number, which must count as a failure.
    sim_.AddFault({Sim::Fault::Garbage, 406, 1, 0});
    again->Upload();
    ASSERT_TRUE(Pump([&] { return !again->Uploading() && Asked("常用语设置失败，请重试"); }));
    // A failed upload keeps the changed mark and re-enables the button for a retry.
    EXPECT_TRUE(again->CompanyPage()->GetEditor().Changed());
    EXPECT_TRUE(again->UploadButton()->isEnabled());
}

TEST_F(LibraryWindows, BackupRoundTripAndAFailedImportKeepsEveryWorkingCopy) {
    Give(agent_->FAQLibrary, kCompany);
    Give(agent_->PersonFAQLibrary, kPersonal);
    Give(agent_->CannedUrlLibrary, kLinks);
    const std::string sessionFaq = agent_->FAQLibrary->GetXml();
    TFAQUrlMgrForm form(*agent_, 0);
    std::string answer;
    std::vector<FileAsk> asks;
    // The hook records every file request and returns whatever answer holds at that moment, so
    // each step below sets answer first.
    SetLibraryFileChooser([&](QWidget*, const FileAsk& ask) {
        asks.push_back(ask);
        return answer;
    });
    LibraryPage<FAQ>* company = form.CompanyPage();
    company->Tree()->setCurrentItem(FindItem(company->Tree(), "售前"));
    company->NewEntry();
    answer = folder_->File("backup.xml");
    // SaveBackup asks for a save path with the title checked below and writes the working copy
    // there. As the next assertions show, it also makes that copy the session's library.
    company->SaveBackup();
    ASSERT_EQ(asks.size(), 1u);
    EXPECT_TRUE(asks[0].save);
    EXPECT_EQ(asks[0].title, "请指定常用语保存文件名");
    EXPECT_TRUE(Shown("保存常用语成功！"));
    EXPECT_EQ(folder_->Read("backup.xml"), company->GetEditor().Working().GetXml());
    // The session's library is the working copy now; the window still counts the edit as
    // unsent.
    EXPECT_NE(agent_->FAQLibrary->GetXml(), sessionFaq);
    EXPECT_EQ(agent_->FAQLibrary->GetXml(), company->GetEditor().Working().GetXml());
    EXPECT_TRUE(company->GetEditor().Changed());
    // BackupName keeps the path the operator chose.
    EXPECT_EQ(company->BackupName(), answer);

    // A file that is no library: an error, and the window closes; the edits made so far are
    // not dropped without the close prompt, and all three copies stay.
    const std::string companyText = company->GetEditor().Working().GetXml();
    const std::string personalText = form.PersonalPage()->GetEditor().Working().GetXml();
    const std::string linksText = form.LinksPage()->GetEditor().Working().GetXml();
    folder_->Write("garbage.xml", "<html><body>no library</body>");
    answer = folder_->File("garbage.xml");
    // A file that is no library brings up the error notice. Because edits exist, the close goes
    // through the save question instead of closing at once.
    form.LinksPage()->Import();
    EXPECT_TRUE(Shown("导入数据失败,请退出后重试！"));
    EXPECT_TRUE(Asked("您已经做了修改，是否保存设置？"));
    // A missing file brings up a notice naming its path, and nothing is read.
    answer = folder_->File("missing.xml");
    form.PersonalPage()->Import();
    EXPECT_TRUE(Shown("文件:" + answer + "不存在,请重新选择!"));
    EXPECT_EQ(company->GetEditor().Working().GetXml(), companyText);
    EXPECT_EQ(form.PersonalPage()->GetEditor().Working().GetXml(), personalText);
    EXPECT_EQ(form.LinksPage()->GetEditor().Working().GetXml(), linksText);

    // The backup read back: the working copy is the file's document again.
    company->Delete();
    answer = folder_->File("backup.xml");
    // Import replaces the working copy with the file's document and fills the tree again, so the
    // new entry reappears.
    company->Import();
    EXPECT_TRUE(Shown("导入常用语成功！"));
    EXPECT_EQ(company->GetEditor().Working().GetXml(), folder_->Read("backup.xml"));
    EXPECT_TRUE(company->GetEditor().Changed()) << "an import counts as a change";
    EXPECT_NE(FindItem(company->Tree(), "新建常用语标题"), nullptr);
}

// Without the library in the session there is nothing to save; a file that cannot be
// written is reported with its own text. Neither writes a file or changes the session.
TEST_F(LibraryWindows, ABackupNeedsTheSessionsLibraryAndAWritableFile) {
    Give(agent_->FAQLibrary, kCompany);
    Give(agent_->PersonFAQLibrary, kPersonal);
    // Session snapshots, compared after every case to show that no failed save changed them.
    const std::string company = agent_->FAQLibrary->GetXml();
    const std::string personal = agent_->PersonFAQLibrary->GetXml();
    TFAQUrlMgrForm form(*agent_, 0);
    std::string answer;
    SetLibraryFileChooser([&](QWidget*, const FileAsk&) { return answer; });
    // A path under directories that do not exist, so the write fails. The expected notice is the
    // write error text, quoting that path.
    const std::string unwritable = folder_->File("no/such/dir/backup.xml");
    const std::string writeError = "Cannot create file \"" + unwritable + "\".";
    // Each case saves one page and must produce exactly one notice, with the given text and
    // caption, and must leave no file at the path.
    struct Case {
        const char* name;
        std::function<void()> save;
        std::string path, text, caption;
    };
    const Case cases[] = {
        // The links' message names the library term too.
        {"links, none in the session", [&] { form.LinksPage()->SaveBackup(); },
         folder_->File("links.xml"), "无法保存常用语！", kLibraryCaption},
        {"company FAQ, unwritable", [&] { form.CompanyPage()->SaveBackup(); }, unwritable,
         writeError, "a"},
        {"personal FAQ, unwritable", [&] { form.PersonalPage()->SaveBackup(); }, unwritable,
         writeError, "Tarvo在线客服平台"},
    };
    for (const Case& c : cases) {
        answer = c.path;
        // Clearing shown in each round makes the count of 1 hold per case.
        dialogs_->shown.clear();
        c.save();
        ASSERT_EQ(dialogs_->shown.size(), 1u) << c.name;
        EXPECT_EQ(dialogs_->shown[0].text, c.text) << c.name;
        EXPECT_EQ(dialogs_->shown[0].caption, c.caption) << c.name;
        EXPECT_FALSE(std::filesystem::exists(c.path)) << c.name;
    }
    // The links library is still null, so the refused save did not create one.
    EXPECT_EQ(agent_->CannedUrlLibrary, nullptr);
    EXPECT_EQ(agent_->FAQLibrary->GetXml(), company);
    EXPECT_EQ(agent_->PersonFAQLibrary->GetXml(), personal);
}

// A new entry, and an entry dropped on a folder, go last under the folder, below its
// sub-folders; a new entry or sub-folder opens its folder with everything below it. A folder
// moved before another then still lands right before it.
TEST_F(LibraryWindows, NewAndDroppedEntriesGoLastAndOpenTheirFolder) {
    // A holds entry a1, folder A1 (with A11) and folder A2; B holds entry b1.
    Give(agent_->FAQLibrary,
         "<c><msg tp='816' tm='1' ver='3'><dir na='A'><faq id='1' ft='a1' oid='o'>x</faq>"
         "<dir na='A1'><dir na='A11'></dir></dir><dir na='A2'></dir></dir>"
         "<dir na='B'><faq id='2' ft='b1' oid='o'>y</faq></dir></msg></c>");
    TFAQUrlMgrForm form(*agent_, 0);
    form.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&form, Kestrum::Test::WaitLimitMs(5000)));
    LibraryPage<FAQ>* page = form.CompanyPage();
    QTreeWidget* tree = page->Tree();
    auto item = [&](const char* text) { return FindItem(tree, text); };
    struct Case {
        QPushButton* button;
        std::string shape;
    };
    const Case cases[] = {
        {page->NewEntryButton(), "A .a1 .A1 ..A11 .A2 .新建常用语标题 B .b1 "},
        {page->NewSubFolderButton(), "A .a1 .A1 ..A11 .A2 .新建常用语标题 .新建目录 B .b1 "},
    };
    for (const Case& c : cases) {
        // Both folders are collapsed before every round, so the expansion checks prove that the
        // click opened them.
        item("A1")->setExpanded(false);
        item("A")->setExpanded(false);
        tree->setCurrentItem(item("A"));
        // The buttons are clicked, not their methods called. Rounds run in order, so the second
        // shape builds on the first.
        QTest::mouseClick(c.button, Qt::LeftButton);
        // The new entry lands after A2, the last sub-folder; the new sub-folder then lands after
        // that entry.
        EXPECT_EQ(Shape(tree), c.shape);
        EXPECT_TRUE(item("A")->isExpanded()) << c.shape;
        // A1 opens too: a new node opens its folder with everything below it.
        EXPECT_TRUE(item("A1")->isExpanded()) << c.shape;
    }
    // An entry dropped on a folder is accepted and goes last under it.
    EXPECT_TRUE(page->DropOn(item("b1"), item("A"), {}));
    EXPECT_EQ(Shape(tree), "A .a1 .A1 ..A11 .A2 .新建常用语标题 .新建目录 .b1 B ");
    // A folder dropped on a folder is accepted but moves nothing yet. It opens the move menu,
    // which is closed here, and MoveFolderTo carries out the chosen move.
    EXPECT_TRUE(page->DropOn(item("A2"), item("A1"), {}));
    page->MoveMenu()->close();
    page->MoveFolderTo(LibraryPage<FAQ>::FolderMove::Before);
    EXPECT_EQ(Shape(tree), "A .a1 .A2 .A1 ..A11 .新建常用语标题 .新建目录 .b1 B ");
    // The working copy keeps a folder's entries before its sub-folders.
    EXPECT_EQ(page->GetEditor().Working().GetItemsXml(),
              "<dir na='A' ><faq id='1' ft='a1' oid='o' >x</faq><faq id='' ft='新建常用语标题' "
              "oid='' >新建常用语内容</faq><faq id='2' ft='b1' oid='o' >y</faq><dir na='A2' >"
              "</dir><dir na='A1' ><dir na='A11' ></dir></dir><dir na='新建目录' ></dir></dir>"
              "<dir na='B' ></dir>");
}

// Esc, "关闭" and the title bar's close leave the window alike: unedited at once, edited
// through the question, whose "Yes" uploads and closes on success.
TEST_F(LibraryWindows, EveryWayOutOfTheManagerAsksAboutTheEdits) {
    Give(agent_->FAQLibrary, kCompany);
    struct Way {
        const char* name;
        std::function<void(TFAQUrlMgrForm*)> leave;
    };
    // Three ways to leave the manager, each run first unedited and then edited.
    const Way ways[] = {
        {"Esc", [](TFAQUrlMgrForm* f) { QTest::keyClick(f, Qt::Key_Escape); }},
        {"关闭", [](TFAQUrlMgrForm* f) { QTest::mouseClick(f->CloseButton(), Qt::LeftButton); }},
        {"title bar", [](TFAQUrlMgrForm* f) { f->close(); }},
    };
    // OpenLibraryManager returns a shown window; the loop relies on it deleting itself when
    // closed.
    auto open = [&] {
        auto* form = KnowledgeDialogs::OpenLibraryManager(nullptr, *agent_, 0);
        EXPECT_TRUE(QTest::qWaitForWindowExposed(form, Kestrum::Test::WaitLimitMs(5000)));
        return QPointer<TFAQUrlMgrForm>(form);
    };
    for (const Way& way : ways) {
        // Cleared in each round, so the emptiness check covers only this round's closing.
        dialogs_->asked.clear();
        QPointer<TFAQUrlMgrForm> form = open();
        way.leave(form);
        ASSERT_TRUE(Pump([&] { return form.isNull(); })) << way.name;
        // An unedited window closes without a question.
        EXPECT_TRUE(dialogs_->asked.empty()) << way.name;

        form = open();
        LibraryPage<FAQ>* company = form->CompanyPage();
        // The entry in the first folder (each round renames it).
        company->Tree()->setCurrentItem(company->Tree()->topLevelItem(0)->child(0));
        company->TitleEdit()->setText(U(way.name));
        // Count before leaving, to show that the round sends exactly one upload.
        const size_t sent = sim_.CountCmd(406);
        way.leave(form);
        // Lets the close request run; the pending question keeps the window alive and visible.
        QCoreApplication::processEvents();
        ASSERT_TRUE(form) << way.name;
        EXPECT_TRUE(form->isVisible()) << way.name;
        ASSERT_TRUE(Asked("您已经做了修改，是否保存设置？")) << way.name;
        dialogs_->AnswerNext(Platform::Box::kIdYes);
        ASSERT_TRUE(Pump([&] { return Asked("常用语设置成功"); })) << way.name;
        EXPECT_EQ(sim_.CountCmd(406), sent + 1) << way.name;
        // The newest 406 carries this round's title.
        EXPECT_NE(Body(sim_.RequestsFor(406).back()).find(way.name), std::string::npos);
        dialogs_->AnswerNext(Platform::Box::kIdOk);
        // After the success report is answered, the window closes.
        ASSERT_TRUE(Pump([&] { return form.isNull(); })) << way.name;
    }
}

// While an upload waits, the window can still be left through the question. The company
// FAQ going locks the pages, and "No" leaves its answer to nobody; the personal FAQ alone
// leaves them open, and "Yes" sends what the page holds by then.
TEST_F(LibraryWindows, LeavingTheManagerWhileAnUploadWaits) {
    Give(agent_->FAQLibrary, kCompany);
    Give(agent_->PersonFAQLibrary, kPersonal);
    const char* question = "您已经做了修改，是否保存设置？";

    auto* form = KnowledgeDialogs::OpenLibraryManager(nullptr, *agent_, 0);
    QPointer<TFAQUrlMgrForm> alive(form);
    LibraryPage<FAQ>* company = form->CompanyPage();
    company->Tree()->setCurrentItem(FindItem(company->Tree(), "售前"));
    company->NewEntry();
    // Holds back the answer to the next 406, so the upload is still waiting when the window is
    // closed.
    sim_.AddFault({Sim::Fault::Delay, 406, 1, 800});
    QTest::mouseClick(form->UploadButton(), Qt::LeftButton);
    ASSERT_TRUE(form->Uploading());
    // While the company FAQ upload waits, the page tabs are disabled.
    EXPECT_FALSE(form->Pages()->isEnabled());
    QTest::mouseClick(form->CloseButton(), Qt::LeftButton);
    ASSERT_TRUE(Asked(question));
    // "No" closes at once, without waiting for the outstanding answer.
    dialogs_->AnswerNext(Platform::Box::kIdNo);
    ASSERT_TRUE(Pump([&] { return alive.isNull(); }));
    // The answer comes to a window that is gone; the server takes the upload all the same.
    ASSERT_TRUE(Pump([&] {
        return agent_->FAQLibrary->GetItemsXml().find("新建常用语标题") != std::string::npos;
    }));
    // Only one request: closing with "No" did not resend.
    EXPECT_EQ(sim_.CountCmd(406), 1u);

    dialogs_->asked.clear();
    form = KnowledgeDialogs::OpenLibraryManager(nullptr, *agent_, 0);
    alive = form;
    LibraryPage<PersonFAQ>* personal = form->PersonalPage();
    personal->Tree()->setCurrentItem(FindItem(personal->Tree(), "问候"));
    personal->TitleEdit()->setText(U("早上好"));
    // Holds back the personal upload the same way.
    sim_.AddFault({Sim::Fault::Delay, 348, 1, 800});
    QTest::mouseClick(form->UploadButton(), Qt::LeftButton);
    ASSERT_TRUE(form->Uploading());
    // The personal upload leaves the pages enabled and disables only the upload button, so the
    // title can still be edited.
    EXPECT_TRUE(form->Pages()->isEnabled());
    EXPECT_FALSE(form->UploadButton()->isEnabled());
    // An edit made meanwhile, then the title bar's close.
    personal->TitleEdit()->setText(U("晚上好"));
    form->close();
    ASSERT_TRUE(Asked(question));
    // "Yes" sends the page as it stands now, so the second request carries the later title.
    dialogs_->AnswerNext(Platform::Box::kIdYes);
    ASSERT_TRUE(Pump([&] { return Asked("个人常用语设置成功"); }));
    const auto sent = sim_.RequestsFor(348);
    ASSERT_EQ(sent.size(), 2u);
    EXPECT_NE(Body(sent[0]).find("早上好"), std::string::npos);
    EXPECT_NE(Body(sent[1]).find("晚上好"), std::string::npos);
    dialogs_->AnswerNext(Platform::Box::kIdOk);
    // The window closes only after the success report is answered.
    ASSERT_TRUE(Pump([&] { return alive.isNull(); }));
}

// A title set without key presses (as assistive technology sets it) is stored like a typed
// one; selecting a node only shows its title and changes nothing.
TEST_F(LibraryWindows, ATitleSetWithoutKeysIsStored) {
    Give(agent_->FAQLibrary, kCompany);
    TFAQUrlMgrForm form(*agent_, 0);
    LibraryPage<FAQ>* company = form.CompanyPage();
    company->Tree()->setCurrentItem(FindItem(company->Tree(), "价格"));
    // Selecting the entry fills the title edit, and that fill must not count as a change.
    EXPECT_FALSE(company->GetEditor().Changed()) << "showing a title is no edit";
    // setText produces no key events, yet the tree item and the working copy both take the new
    // title.
    company->TitleEdit()->setText(U("报价"));
    EXPECT_TRUE(company->GetEditor().Changed());
    EXPECT_EQ(company->Tree()->currentItem()->text(0), U("报价"));
    EXPECT_NE(company->GetEditor().Working().GetXml().find("报价"), std::string::npos);
}

// Without edits a failed import closes the window at once.
TEST_F(LibraryWindows, AFailedImportClosesAnUneditedWindow) {
    Give(agent_->FAQLibrary, kCompany);
    auto* form = new TFAQUrlMgrForm(*agent_, 0);
    form->setAttribute(Qt::WA_DeleteOnClose);
    QPointer<TFAQUrlMgrForm> alive(form);
    form->show();
    folder_->Write("garbage.xml", "<html><body>no library</body>");
    // The chooser returns a file that is no library.
    SetLibraryFileChooser([&](QWidget*, const FileAsk&) { return folder_->File("garbage.xml"); });
    form->CompanyPage()->Import();
    EXPECT_TRUE(Shown("导入数据失败,请退出后重试！"));
    // With nothing edited, no save question is asked and the window deletes itself.
    EXPECT_TRUE(dialogs_->asked.empty()) << "nothing to save, nothing asked";
    ASSERT_TRUE(Pump([&] { return alive.isNull(); }));
}

TEST_F(LibraryWindows, DragAndDropMovesKeepTreeAndWorkingCopyAlike) {
    Give(agent_->FAQLibrary,
         "<c><msg tp='816' tm='1' ver='3'><dir na='A'><faq id='1' ft='a1' oid='o'>x</faq>"
         "<dir na='A1'></dir></dir><dir na='B'><faq id='2' ft='b1' oid='o'>y</faq></dir>"
         "</msg></c>");
    TFAQUrlMgrForm form(*agent_, 0);
    LibraryPage<FAQ>* page = form.CompanyPage();
    QTreeWidget* tree = page->Tree();
    auto shape = [&] { return Shape(tree); };
    auto item = [&](const char* text) { return FindItem(tree, text); };
    // An entry onto a folder, then onto an entry of another folder.
    EXPECT_TRUE(page->DropOn(item("a1"), item("B"), {}));
    EXPECT_EQ(shape(), "A .A1 B .b1 .a1 ");
    // An entry dropped on another entry goes just before it, here in a different folder.
    EXPECT_TRUE(page->DropOn(item("a1"), item("b1"), {}));
    EXPECT_EQ(shape(), "A .A1 B .a1 .b1 ");
    // A folder: the move menu's choices.
    EXPECT_FALSE(page->DropOn(item("B"), item("a1"), {})) << "a folder onto an entry";
    // The drop opens the move menu. The menu is closed, and AsChild moves B with its entries under
    // A1.
    EXPECT_TRUE(page->DropOn(item("B"), item("A1"), {}));
    page->MoveMenu()->close();
    page->MoveFolderTo(LibraryPage<FAQ>::FolderMove::AsChild);
    EXPECT_EQ(shape(), "A .A1 ..B ...a1 ...b1 ");
    // Onto its own descendant: nothing moves, neither tree nor copy.
    const std::string before = page->GetEditor().Working().GetXml();
    // Dropping A on its own descendant B still opens the menu, but AsChild changes neither the
    // tree nor the working copy.
    EXPECT_TRUE(page->DropOn(item("A"), item("B"), {}));
    page->MoveMenu()->close();
    page->MoveFolderTo(LibraryPage<FAQ>::FolderMove::AsChild);
    EXPECT_EQ(shape(), "A .A1 ..B ...a1 ...b1 ");
    EXPECT_EQ(page->GetEditor().Working().GetXml(), before);
    // ToTop moves B out to the top level, ahead of A.
    EXPECT_TRUE(page->DropOn(item("B"), item("A"), {}));
    page->MoveMenu()->close();
    page->MoveFolderTo(LibraryPage<FAQ>::FolderMove::ToTop);
    EXPECT_EQ(shape(), "B .a1 .b1 A .A1 ");
    // The tree matches a fresh fill of the working copy.
    const std::string moved = shape();
    // Fill rebuilds the tree from the working copy. An equal shape shows that the drops kept the
    // tree and the copy in step.
    page->Fill();
    EXPECT_EQ(shape(), moved);
}

// An entry's tip shows only while the pointer is on its text: on its picture, beside its
// text and on a folder's text the tip goes.
TEST_F(LibraryWindows, TipsShowOnlyOverAnEntrysText) {
    Give(agent_->FAQLibrary, kCompany);
    TFAQUrlMgrForm form(*agent_, 0);
    form.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&form, Kestrum::Test::WaitLimitMs(5000)));
    QTreeWidget* tree = form.CompanyPage()->Tree();
    // Expanded so that the entry row is visible and has a rectangle.
    tree->expandAll();
    QTreeWidgetItem* entry = FindItem(tree, "价格");
    QTreeWidgetItem* folder = FindItem(tree, "售前");
    ASSERT_TRUE(entry && folder);
    // Guard: the point beside the text must lie past the text's end, otherwise that case would
    // hover the text itself.
    ASSERT_LT(Kestrum::Test::OnText(tree, entry).x() +
                  tree->fontMetrics().horizontalAdvance(entry->text(0)),
              Kestrum::Test::BesideText(tree, entry).x())
        << "the row is wider than its text";
    // Sends a tooltip help event at a viewport position, with the matching global position, as a
    // hovering pointer would.
    auto hover = [&](QPoint at) {
        QHelpEvent help(QEvent::ToolTip, at, tree->viewport()->mapToGlobal(at));
        QApplication::sendEvent(tree->viewport(), &help);
    };
    const QRect entryRow = tree->visualItemRect(entry);
    struct Row {
        const char* where;
        QPoint at;
    };
    // Each round first shows the entry's tip, then moves to a spot where the tip must go.
    for (const Row& row :
         {Row{"entry's picture", {entryRow.left() + 4, entryRow.center().y()}},
          Row{"beside the entry's text", Kestrum::Test::BesideText(tree, entry)},
          Row{"folder's text", Kestrum::Test::OnText(tree, folder)},
          Row{"below every node", {entryRow.left() + 4, tree->viewport()->height() - 2}}}) {
        SCOPED_TRACE(row.where);
        hover(Kestrum::Test::OnText(tree, entry));
        ASSERT_TRUE(QToolTip::isVisible());
        // The entry's tip carries the entry's content, not only its title.
        EXPECT_TRUE(QToolTip::text().contains(U("十元")));
        hover(row.at);
        // A tip that goes fades out after a moment.
        EXPECT_TRUE(Pump([] { return !QToolTip::isVisible(); }, Kestrum::Test::WaitLimitMs(3000)));
    }
}

TEST_F(LibraryWindows, RightsAndEditionShapeThePagesAndTheBrowseRunsOnAWorker) {
    {
        Operator* me = agent_->GetOwnOperator();
        // With every permission cleared, only tab 2 stays visible and it becomes current. The
        // company page's save button is hidden, while the personal page keeps its own.
        me->Permissions = PermissionFlags();
        TFAQUrlMgrForm form(*agent_, 0);
        EXPECT_FALSE(form.Pages()->isTabVisible(0));
        EXPECT_FALSE(form.Pages()->isTabVisible(1));
        EXPECT_TRUE(form.Pages()->isTabVisible(2));
        EXPECT_FALSE(form.Pages()->isTabVisible(3));
        EXPECT_EQ(form.Pages()->currentIndex(), 2);
        EXPECT_FALSE(form.CompanyPage()->SaveButton()->isVisibleTo(&form));
        EXPECT_TRUE(form.PersonalPage()->SaveButton()->isVisibleTo(&form));
    }
    Operator* me = agent_->GetOwnOperator();
    // Administrator role for the edition rounds and the browse page that follows.
    me->Role = Operator::kRoleAdministrator;
    // The edition decides the word of the FAQ pages and the browse page (edition 1 only).
    struct Edition {
        const char* token;
        bool browse;
        const char* term;
    };
    // Each round writes an edition token to Config.ini, reloads the configuration and opens a new
    // form. Only the first token shows the browse tab, and the second changes the FAQ word on the
    // tabs and buttons.
    for (const Edition& e : {Edition{"SELDRA", true, "常用语"}, Edition{"BRAXTOL", false, "知识库"},
                             Edition{"QUARVEN", false, "常用语"}}) {
        AppConfig::ConfigModule::Unload();
        folder_->Write("Config.ini", std::string("[General]\r\nCurProgameVer=") + e.token + "\r\n");
        AppConfig::ConfigModule::Load();
        TFAQUrlMgrForm form(*agent_, 0);
        EXPECT_EQ(form.Pages()->isTabVisible(3), e.browse) << e.token;
        EXPECT_EQ(form.Pages()->tabText(0), U(e.term)) << e.token;
        EXPECT_EQ(form.Pages()->tabText(2), U("个人") + U(e.term)) << e.token;
        EXPECT_EQ(form.CompanyPage()->NewEntryButton()->text(), U("新建") + U(e.term));
    }
    // Back to the first edition, so the browse tab exists. The simulator URL is set again after
    // the reload, as in SetUp.
    AppConfig::ConfigModule::Unload();
    folder_->Write("Config.ini", "[General]\r\nCurProgameVer=SELDRA\r\n");
    AppConfig::ConfigModule::Load();
    AppConfig::ServerConfig::Instance().SetCurrentUrl(sim_.BaseUrl());
    // A second operator, hidden, with empty skills, whose personal FAQ the browse page fetches.
    auto other = std::make_shared<Operator>("op2");
    other->Name = "王芳";
    other->Status = Operator::kStatusHidden;
    other->Skills = "";
    agent_->AddOperator(other);
    // The browse fetch is built from this URL with company id c1; the request path checked below
    // is /faq/c1/op2.xml.
    SetOqsUrl(sim_.BaseUrl() + "/oqs.jsp?companyid=c1");
    sim_.Libraries().SetPersonFaq(
        "op2", "<dir na='常用'><faq id='9' ft='再见' oid='op2'>慢走</faq></dir>");

    TFAQUrlMgrForm form(*agent_, 1);
    ExpectNamed(&form);
    EXPECT_TRUE(form.Pages()->isTabVisible(3));
    form.Pages()->setCurrentIndex(3);
    EXPECT_FALSE(form.UploadButton()->isVisibleTo(&form));
    // Hidden operators are listed with two spaces and a status suffix after the name.
    QTreeWidgetItem* wang = FindItem(form.OperatorTree(), "王芳  (隐身)");
    ASSERT_NE(wang, nullptr);
    // Grouping by skills puts both operators, neither of which has skills set, under the ungrouped
    // node.
    form.BySkills()->setChecked(true);
    QTreeWidgetItem* ungrouped = FindItem(form.OperatorTree(), "未分组");
    ASSERT_NE(ungrouped, nullptr);
    ASSERT_EQ(ungrouped->childCount(), 2);

    // BrowseOperatorFAQ returns before the fetch completes: the label shows the loading text, and
    // the tree fills later, when Pump delivers the worker's result.
    form.BrowseOperatorFAQ("op2");
    // The call returns at once; the label says the file is on its way.
    EXPECT_EQ(form.BrowseLabel()->text(), U("正在加载个人常用语,请稍等..."));
    ASSERT_TRUE(Pump([&] { return form.BrowseTree()->topLevelItemCount() > 0; }));
    EXPECT_FALSE(form.BrowseLabel()->isVisibleTo(&form));
    EXPECT_NE(FindItem(form.BrowseTree(), "再见"), nullptr);
    bool asked = false;
    for (const auto& r : sim_.Requests()) asked = asked || r.path == "/faq/c1/op2.xml";
    EXPECT_TRUE(asked);

    // An ID that names a folder, not a file, fetches nothing and shows at once what a
    // failed browse shows.
    const auto faqRequests = [&] {
        size_t n = 0;
        for (const auto& r : sim_.Requests()) n += r.path.rfind("/faq/", 0) == 0;
        return n;
    };
    const size_t fetched = faqRequests();
    // IDs that name a directory are refused at once, with the failed-browse text, which is also
    // the label's accessible name. Nothing is fetched.
    for (const char* id : {"..", "."}) {
        form.BrowseOperatorFAQ(id);
        EXPECT_EQ(form.BrowseLabel()->text(), U("该用户还没有创建个人常用语.")) << id;
        EXPECT_TRUE(form.BrowseLabel()->isVisibleTo(&form)) << id;
        EXPECT_EQ(form.BrowseLabel()->accessibleName(), form.BrowseLabel()->text()) << id;
        EXPECT_EQ(form.BrowseTree()->topLevelItemCount(), 0) << id;
    }
    // After a short wait, the request count is still unchanged, so no fetch started late.
    QTest::qWait(200);
    EXPECT_EQ(faqRequests(), fetched);

    // An unknown operator is fetched and fails, which ends in the same label and an empty tree.
    form.BrowseOperatorFAQ("nobody");
    ASSERT_TRUE(
        Pump([&] { return form.BrowseLabel()->text() == U("该用户还没有创建个人常用语."); }));
    EXPECT_EQ(form.BrowseTree()->topLevelItemCount(), 0);
}

TEST_F(LibraryWindows, AddAFavouriteOnceAcrossAFailedUpload) {
    Give(agent_->FavorLibrary,
         "<c><msg tp='834' tm='1'><dir na='工作'></dir><favor id='1' na='首页' url='http://h' "
         "oid='op1'/></msg></c>");
    auto* form = KnowledgeDialogs::OpenAddFavor(nullptr, *agent_);
    QPointer<TAddFavorForm> alive(form);
    ExpectNamed(form);
    form->Tree()->setCurrentItem(FindItem(form->Tree(), "工作"));
    // A name of only spaces is refused with a notice.
    form->NameEdit()->setText(U("  "));
    form->Ok();
    EXPECT_TRUE(Shown("请输入名称！"));
    form->NameEdit()->setText(U("新闻 & 'x'"));
    form->UrlEdit()->setText(U("http://n.example/?a=1&b=2"));
    // The next favourites upload, command 410, is answered "0", which is a failure.
    sim_.SetAnswer(410, "0");
    form->Ok();
    ASSERT_TRUE(Pump([&] { return Asked("向服务器保存数据失败，请重试"); }));
    // After the failure, the form stays enabled for a retry.
    EXPECT_TRUE(form->isEnabled());
    sim_.ClearAnswer(410);
    // With the normal answer back, OK uploads, and the window deletes itself.
    form->Ok();
    ASSERT_TRUE(Pump([&] { return alive.isNull(); }));
    const auto uploads = sim_.RequestsFor(410);
    ASSERT_EQ(uploads.size(), 2u);
    // The new favourite sits in the selected folder with empty id and oid, name and link escaped;
    // the top-level favourite follows.
    const std::string expected =
        "<dir na='工作' ><favor id='' na='新闻 &amp; &apos;x&apos;' "
        "url='http://n.example/?a=1&amp;b=2' oid='' ></favor></dir>"
        "<favor id='1' na='首页' url='http://h' oid='op1' ></favor>";
    EXPECT_EQ(Body(uploads[0]), expected);
    // Both uploads are identical, so the failed attempt did not leave the favourite added twice in
    // the working copy.
    EXPECT_EQ(Body(uploads[1]), expected) << "the retry sends the same favourite once";
    ASSERT_TRUE(Pump([&] { return agent_->FavorLibrary->GetItemsXml() == expected; }));
}

TEST_F(LibraryWindows, OrganiseFavouritesAndAlwaysUpload) {
    Give(agent_->FavorLibrary,
         "<c><msg tp='834' tm='1'><dir na='A'><dir na='A1'></dir><favor id='1' na='a' "
         "url='http://a' oid='o'/></dir><dir na='B'></dir><favor id='2' na='t' url='http://t' "
         "oid='o'/></msg></c>");
    TFavorMgrForm* form = KnowledgeDialogs::OpenFavorOrganiser(nullptr, *agent_);
    // A second open returns the same window, not a new one.
    EXPECT_EQ(KnowledgeDialogs::OpenFavorOrganiser(nullptr, *agent_), form) << "one organiser";
    QPointer<TFavorMgrForm> alive(form);
    ExpectNamed(form);
    EXPECT_FALSE(form->DeleteButton()->isVisibleTo(form)) << "no \"13_1\"";
    QTreeWidget* tree = form->Tree();
    auto item = [&](const char* text) { return FindItem(tree, text); };

    // Move a folder into its own sub-folder: refused; to another folder: moved.
    Util::Node* pick = nullptr;
    // The folder chooser is replaced with a hook that returns whatever pick holds.
    form->pickFolder = [&](FavorEditor&) { return pick; };
    tree->setCurrentItem(item("A"));
    // NodeOf maps a tree item to the node of the working copy behind it.
    pick = FavorTreeItems::NodeOf(item("A1"));
    // Moving A into its own sub-folder A1 is refused with a notice.
    form->MoveToFolder();
    EXPECT_TRUE(Shown("目标文件夹不能被移动到源文件夹内部"));
    tree->setCurrentItem(item("t"));
    pick = FavorTreeItems::NodeOf(item("B"));
    // Moving t into B works, and the labels show the selected favourite's name and link.
    form->MoveToFolder();
    EXPECT_EQ(item("t")->parent(), item("B"));
    EXPECT_EQ(form->NameLabel()->text(), U("t"));
    EXPECT_EQ(form->UrlLabel()->accessibleName(), U("http://t"));
    // Reorder among siblings only.
    EXPECT_FALSE(form->DropOn(item("a"), item("B")));
    EXPECT_TRUE(form->DropOn(item("B"), item("A")));
    EXPECT_EQ(tree->topLevelItem(0), item("B"));
    // A new folder beside the selection, renamed in place.
    tree->setCurrentItem(item("A1"));
    // The new folder goes beside the selected A1, which places it under A.
    form->NewFolder();
    QTreeWidgetItem* added = item("新建文件夹");
    ASSERT_NE(added, nullptr);
    EXPECT_EQ(added->parent(), item("A"));
    // Renaming the item text alone is enough for the upload to carry the new name, escaped.
    added->setText(0, U("<新>"));

    // OK uploads once and closes the window.
    form->Ok();
    ASSERT_TRUE(Pump([&] { return alive.isNull(); }));
    ASSERT_EQ(sim_.CountCmd(410), 1u);
    EXPECT_EQ(Body(sim_.RequestsFor(410)[0]),
              "<dir na='B' ><favor id='2' na='t' url='http://t' oid='o' ></favor></dir>"
              "<dir na='A' ><dir na='A1' ></dir><favor id='1' na='a' url='http://a' oid='o' "
              "></favor><dir na='&lt;新&gt;' ></dir></dir>");

    // Unchanged, with the right to delete: OK still uploads.
    agent_->GetOwnOperator()->Permissions.Set(kDeleteFavorites);
    form = KnowledgeDialogs::OpenFavorOrganiser(nullptr, *agent_);
    alive = form;
    EXPECT_TRUE(form->DeleteButton()->isVisibleTo(form));
    form->Ok();
    ASSERT_TRUE(Pump([&] { return alive.isNull(); }));
    EXPECT_EQ(sim_.CountCmd(410), 2u);
}

// In the organiser a folder opens when it is selected, and a click on the selected node's
// name starts editing it in place; the new name goes up with OK.
TEST_F(LibraryWindows, TheOrganiserOpensASelectedFolderAndRenamesInPlace) {
    Give(agent_->FavorLibrary,
         "<c><msg tp='834' tm='1'><dir na='A'><favor id='1' na='a' url='http://a' oid='o'/>"
         "</dir><dir na='B'><dir na='B1'></dir></dir></msg></c>");
    TFavorMgrForm* form = KnowledgeDialogs::OpenFavorOrganiser(nullptr, *agent_);
    QPointer<TFavorMgrForm> alive(form);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(form, Kestrum::Test::WaitLimitMs(5000)));
    QTreeWidget* tree = form->Tree();
    auto item = [&](const char* text) { return FindItem(tree, text); };
    // Clicks an item's centre, then waits past the double-click interval, so two clicks in a row
    // are never read as a double click.
    auto click = [&](const char* text) {
        const QPoint at = tree->visualItemRect(item(text)).center();
        QTest::mouseClick(tree->viewport(), Qt::LeftButton, {}, at);
        // Apart from the next click by more than a double click's time.
        QTest::qWait(QApplication::doubleClickInterval() + 100);
    };
    EXPECT_FALSE(item("B")->isExpanded());
    // The first click selects B and expands it; the name label follows the selection.
    click("B");
    EXPECT_EQ(tree->currentItem(), item("B"));
    EXPECT_TRUE(item("B")->isExpanded());
    EXPECT_EQ(form->NameLabel()->text(), U("B"));

    // A click on the node that is already selected opens an in-place line editor in the viewport,
    // which the test waits for.
    click("B");
    QLineEdit* editor = nullptr;
    ASSERT_TRUE(Pump(
        [&] {
            editor = tree->viewport()->findChild<QLineEdit*>();
            return editor && editor->isVisible();
        },
        Kestrum::Test::WaitLimitMs(3000)));
    // Replaces the whole name with Z; Return commits it to the item.
    editor->selectAll();
    QTest::keyClicks(editor, "Z");
    QTest::keyClick(editor, Qt::Key_Return);
    ASSERT_TRUE(Pump([&] { return item("Z") != nullptr; }, Kestrum::Test::WaitLimitMs(3000)));
    EXPECT_EQ(item("Z"), tree->currentItem());
    EXPECT_EQ(form->NameLabel()->text(), "Z");
    form->Ok();
    ASSERT_TRUE(Pump([&] { return alive.isNull(); }));
    ASSERT_EQ(sim_.CountCmd(410), 1u);
    EXPECT_EQ(Body(sim_.RequestsFor(410)[0]),
              "<dir na='A' ><favor id='1' na='a' url='http://a' oid='o' ></favor></dir>"
              "<dir na='Z' ><dir na='B1' ></dir></dir>");
}

TEST_F(LibraryWindows, SharedFilesLimitNameSizeUploadAndDelete) {
    // Nine files of 10 bytes owned by op1. The simulator is given the same list, so its answers
    // agree with the session.
    auto files = std::make_unique<FUF>();
    std::vector<Sim::SimLibraries::SharedFile> listed;
    for (int i = 0; i < 9; ++i) {
        auto f = std::make_unique<FUFItem>();
        f->fid = std::to_string(i + 1);
        f->fna = "f" + std::to_string(i + 1) + ".doc";
        f->fsz = 10;
        f->oid = "op1";
        listed.push_back({f->fid, f->fna, f->oid, 10});
        files->List().Add(std::move(f));
    }
    agent_->FUFLibrary = std::move(files);
    sim_.Libraries().SetSharedFiles(listed);
    std::string answer;
    int chooserCalls = 0;
    SetLibraryFileChooser([&](QWidget*, const FileAsk&) {
        ++chooserCalls;
        return answer;
    });
    auto* form = KnowledgeDialogs::OpenSharedFiles(nullptr, *agent_, 1);
    QPointer<TFFile_Manage> alive(form);
    ExpectNamed(form);
    EXPECT_EQ(form->Tree()->topLevelItemCount(), 9);
    // Every file shows the shared file's picture.
    const QImage filePicture =
        QApplication::style()->standardIcon(QStyle::SP_FileIcon).pixmap(16).toImage();
    for (int i = 0; i < form->Tree()->topLevelItemCount(); ++i)
        EXPECT_EQ(form->Tree()->topLevelItem(i)->icon(0).pixmap(16).toImage(), filePicture) << i;

    // The name checks inform with the notice caption; the size refusal is a plain box with
    // the application's title.
    struct Row {
        std::string name;
        size_t size;
        const char* refusal;
        const char* caption;
    };
    // A duplicate name, a name containing &, and a size one byte over 1048576. Each must be
    // refused with its own text and caption.
    const std::vector<Row> rows = {
        {"f1.doc", 1, "已经存在f1.doc文件名，请换名重试", "Tarvo在线客服平台通知"},
        {"a&b.txt", 1, "上传的文件名含有不允许的字符,请检查!", "Tarvo在线客服平台通知"},
        {"big.bin", 1048577, "对不起，上传文件大小超过1M,不能被上传，请重新选择一个文件，谢谢",
         "Tarvo在线客服平台"},
    };
    for (const Row& row : rows) {
        folder_->Write(row.name, std::string(row.size, 'x'));
        answer = folder_->File(row.name);
        dialogs_->shown.clear();
        form->AddFile();
        // Exactly one box per refusal.
        ASSERT_EQ(dialogs_->shown.size(), 1u) << row.name;
        EXPECT_EQ(dialogs_->shown[0].text, row.refusal) << row.name;
        EXPECT_EQ(dialogs_->shown[0].caption, row.caption) << row.name;
    }
    // None of the refused files produced an upload.
    EXPECT_EQ(sim_.CountCmd(331), 0u);

    // An upload and a delete the server refuses: plain boxes with the application's title,
    // and the list as the server last sent it.
    sim_.SetAnswer(331, "0");
    sim_.SetAnswer(346, "0");
    folder_->Write("refused.txt", "r");
    answer = folder_->File("refused.txt");
    form->AddFile();
    // The add button comes back once the refused upload has ended.
    ASSERT_TRUE(Pump([&] { return form->AddButton()->isEnabled(); }));
    form->Tree()->setCurrentItem(form->Tree()->topLevelItem(0));
    form->DeleteFile();
    ASSERT_TRUE(Pump([&] { return form->DeleteButton()->isEnabled(); }));
    // Both failures are reported as boxes that wait for an answer, each with only an OK button.
    ASSERT_EQ(dialogs_->asked.size(), 2u);
    EXPECT_EQ(dialogs_->asked[0].text, "上传文件失败");
    EXPECT_EQ(dialogs_->asked[1].text, "删除文件失败");
    for (const auto& box : dialogs_->asked) {
        EXPECT_EQ(box.caption, "Tarvo在线客服平台") << box.text;
        EXPECT_EQ(box.type, Platform::Box::kOk) << box.text;
    }
    // After both failures the list still has nine rows.
    EXPECT_EQ(form->Tree()->topLevelItemCount(), 9);
    // AnswerNext returns false once no box is waiting, which ends the loop.
    while (dialogs_->AnswerNext(Platform::Box::kIdOk)) {
    }
    sim_.ClearAnswer(331);
    sim_.ClearAnswer(346);

    // Exactly at the limit, with no visitor current: the main channel takes it.
    folder_->Write("exact.bin", std::string(1048576, 'e'));
    answer = folder_->File("exact.bin");
    form->AddFile();
    // During the upload the add button is off and the status bar names the file.
    EXPECT_FALSE(form->AddButton()->isEnabled());
    EXPECT_EQ(form->StatusText(), U("exact.bin文件正在上传..."));
    EXPECT_TRUE(form->findChild<QStatusBar*>()->isVisible());
    ASSERT_TRUE(Pump([&] { return form->Tree()->topLevelItemCount() == 10; }));
    const auto pushes = sim_.RequestsFor(331);
    ASSERT_EQ(pushes.size(), 2u);  // the refused one, then this one
    // The upload's parameters: the shared-file flag, the file name and the own operator's ID. The
    // body is the file's raw bytes.
    EXPECT_EQ(pushes[1].Param("isFreUFile"), "1");
    EXPECT_EQ(pushes[1].Param("fna"), "exact.bin");
    EXPECT_EQ(pushes[1].Param("pid"), "op1");
    EXPECT_EQ(pushes[1].body.size(), 1048576u);
    EXPECT_TRUE(form->AddButton()->isEnabled());
    EXPECT_TRUE(form->StatusText().isEmpty());
    EXPECT_TRUE(form->findChild<QStatusBar*>()->isVisible()) << "the status bar stays";

    // Ten files: refused before the file dialog opens.
    const int calls = chooserCalls;
    form->AddFile();
    EXPECT_TRUE(Shown("最多只能有10个常用文件,现在不能继续上传"));
    EXPECT_EQ(chooserCalls, calls);

    // Delete the second: 346 names the nine that remain.
    form->Tree()->setCurrentItem(form->Tree()->topLevelItem(1));
    // Deleting the second row, f2.doc, disables the delete button until the answer arrives.
    form->DeleteFile();
    EXPECT_FALSE(form->DeleteButton()->isEnabled());
    ASSERT_TRUE(Pump([&] {
        return form->Tree()->topLevelItemCount() == 9 && form->DeleteButton()->isEnabled();
    }));
    const auto deletes = sim_.RequestsFor(346);
    ASSERT_EQ(deletes.size(), 2u);  // the refused one, then this one
    // The delete request lists the nine files that remain, in list order.
    const std::string remaining = Body(deletes[1]);
    EXPECT_EQ(remaining.find("fna='f2.doc'"), std::string::npos);
    // rfind with position 0 tests a prefix: the list starts with f1 followed directly by f3.
    EXPECT_EQ(
        remaining.rfind("<fuf fid='1' fna='f1.doc' fsz='10' oid='op1' ></fuf><fuf fid='3' ", 0),
        0u);
    EXPECT_NE(remaining.find("fna='exact.bin' fsz='1048576' oid='op1' ></fuf>"), std::string::npos);
    EXPECT_EQ(FindItem(form->Tree(), "f2.doc"), nullptr);
    form->close();
    ASSERT_TRUE(Pump([&] { return alive.isNull(); }));
}

// From the main window: "常用链接管理" opens the manager, an FAQ entry edited there reaches
// the server, the server pushes the library back, and the next opening shows the new
// text; "常用文件管理" opens the shared-file manager.
TEST_F(LibraryWindows, FromTheMainWindowAnEditedEntryGoesUpAndComesBack) {
    Give(agent_->FAQLibrary, kCompany);
    agent_->GetOwnOperator()->Role = Operator::kRoleAdministrator;
    TMainForm::Parts parts;
    // No tray, so the main window is built without one.
    parts.trayAvailable = [] { return false; };
    auto form = std::make_unique<TMainForm>(agent_.get(), parts);
    form->show();
    // Triggers the action and takes the newest manager among the main window's children.
    auto openManager = [&]() -> TFAQUrlMgrForm* {
        form->Action("s1")->trigger();
        auto managers = form->findChildren<TFAQUrlMgrForm*>();
        return managers.isEmpty() ? nullptr : managers.last();
    };

    QPointer<TFAQUrlMgrForm> manager = openManager();
    ASSERT_TRUE(manager);
    EXPECT_EQ(manager->Pages()->currentIndex(), 1) << "opened on the canned links";
    EXPECT_TRUE(manager->isVisible());
    manager->Pages()->setCurrentIndex(0);
    LibraryPage<FAQ>* page = manager->CompanyPage();
    QTreeWidgetItem* entry = nullptr;
    // Searches every item; if several match, the last one is kept.
    for (QTreeWidgetItemIterator it(page->Tree()); *it; ++it)
        if ((*it)->text(0) == U("价格")) entry = *it;
    ASSERT_NE(entry, nullptr);
    page->Tree()->setCurrentItem(entry);
    page->ContentEdit()->setPlainText(U("八元 & 包邮"));
    manager->Upload();
    // Waits for the report box to the upload.
    ASSERT_TRUE(Pump([&] { return dialogs_->Waiting() > 0; }));
    EXPECT_EQ(dialogs_->asked.back().text, "常用语设置成功");
    ASSERT_EQ(sim_.CountCmd(406), 1u);
    // The upload carries the new content, escaped.
    EXPECT_NE(Sim::SimRecords::FormValue(sim_.RequestsFor(406)[0].body, "msgContent")
                  .find("八元 &amp; 包邮"),
              std::string::npos);
    dialogs_->AnswerNext(Platform::Box::kIdOk);
    // The server pushes the library back; the session takes it and writes its cache.
    ASSERT_TRUE(Pump([&] {
        return agent_->FAQLibrary->GetItemsXml().find("八元 &amp; 包邮") != std::string::npos;
    }));
    manager->close();
    // Nothing is left to save, so the manager closes without a question.
    ASSERT_TRUE(Pump([&] { return manager.isNull(); }))
        << "nothing left to save; asked: " << dialogs_->asked.back().text;

    // The next opening starts from the session's new library.
    QPointer<TFAQUrlMgrForm> again = openManager();
    ASSERT_TRUE(again);
    LibraryPage<FAQ>* fresh = again->CompanyPage();
    for (QTreeWidgetItemIterator it(fresh->Tree()); *it; ++it)
        if ((*it)->text(0) == U("价格")) fresh->Tree()->setCurrentItem(*it);
    EXPECT_EQ(fresh->ContentEdit()->toPlainText(), U("八元 & 包邮"));
    again->close();
    ASSERT_TRUE(Pump([&] { return again.isNull(); }));

    // The shared-file action opens its manager as a child of the main window.
    form->Action("Menu_FFreUFileManger")->trigger();
    QPointer<TFFile_Manage> files = form->findChild<TFFile_Manage*>();
    ASSERT_TRUE(files);
    EXPECT_TRUE(files->isVisible());
    files->close();
    ASSERT_TRUE(Pump([&] { return files.isNull(); }));
    // The main window goes before the fixture tears down the agent.
    form.reset();
}
