// The library windows from the main window, over a session on a real channel to the
// simulated server: "常用链接管理" opens the FAQ and link manager, an FAQ entry edited
// there reaches the server, the server pushes the library back, and the next opening
// shows the new text; "常用文件管理" opens the shared-file manager.
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QElapsedTimer>
#include <QPlainTextEdit>
#include <QPointer>
#include <QTabWidget>
#include <QTreeWidgetItemIterator>
#include <functional>
#include <memory>

#include "config/ConfigModule.h"
#include "knowledge/FAQ.h"
#include "net/ChannelEnvironment.h"
#include "net/MainWindowLink.h"
#include "net/SRAgentController.h"
#include "platform/Dialogs.h"
#include "platform/SecretStore.h"
#include "platform/SecretStoreMemory.h"
#include "session/BusinessAgent.h"
#include "sim/SimChatServer.h"
#include "sim/SimRecords.h"
#include "support/TestSupport.h"
#include "ui/knowledge/TFAQUrlMgrForm.h"
#include "ui/knowledge/TFFile_Manage.h"
#include "ui/main/TMainForm.h"

using namespace Kestrum;
using namespace Kestrum::Velquin;

namespace {

// Fixture for a session whose main controller talks over a real channel to the simulated server.
// The own operator is an online administrator, and the FAQ library holds one entry, "价格" under
// "售前". TearDown undoes SetUp in roughly the opposite order: form, agent, server, dialogs, config,
// folder.
class LibraryManagersFromMainWindow : public ::testing::Test {
protected:
    void SetUp() override {
        Platform::SecretStore::Set(std::make_unique<Platform::SecretStoreMemory>());
        folder_ = std::make_unique<Kestrum::Test::TempProgramFolder>();
        AppConfig::ConfigModule::Load();
        // Ownership of the recording dialogs passes to Platform; dialogs_ keeps a raw pointer so
        // tests can read the asked boxes and answer the waiting ones.
        auto dialogs = std::make_unique<Platform::RecordingDialogs>();
        dialogs_ = dialogs.get();
        Platform::SetDialogs(std::move(dialogs));
        sim_.SetPollHoldMs(500);
        ASSERT_TRUE(sim_.Start());
        agent_ = std::make_unique<BusinessAgent>();
        agent_->SetCompanyId("demo");
        env_ = std::make_shared<ChannelEnvironment>();
        env_->mainWindow = MainWindowLink::Global();
        env_->SetHost(agent_.get());
        // The agent owns the controller; the same pointer is then registered for the server's base
        // URL and as the main controller.
        auto* controller =
            agent_->AddController(std::make_unique<SRAgentController>("SID", sim_.BaseUrl(), env_));
        agent_->SetController(sim_.BaseUrl(), controller);
        agent_->SetMainController(controller);
        Operator* me = agent_->GetOwnOperator();
        // "op1" matches the oid of the restored FAQ entry below.
        me->OperatorID = "op1";
        me->Role = Operator::kRoleAdministrator;
        me->Status = Operator::kStatusOnline;
        agent_->AddOperator(me->shared_from_this());
        agent_->FAQLibrary = std::make_unique<FAQ>();
        // One directory with one entry whose text "十元" is what the test replaces.
        agent_->FAQLibrary->Restore(
            "<c><msg tp='816' tm='1' ver='3'><dir na='售前'><faq id='1' ft='价格' oid='op1'>"
            "十元</faq></dir></msg></c>");
    }
    void TearDown() override {
        // form_ is a QPointer, so this deletes nothing if the form is already gone. It must go
        // before agent_, which the form was built on.
        delete form_.data();
        agent_.reset();
        sim_.Stop();
        Platform::SetDialogs(nullptr);
        AppConfig::ConfigModule::Unload();
        folder_.reset();
    }
    // Checks done before each round of events and gives up with false after 30 seconds.
    static bool PumpUntil(const std::function<bool()>& done) {
        QElapsedTimer guard;
        guard.start();
        while (!done()) {
            if (guard.elapsed() > 30000) return false;
            QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        }
        return true;
    }
    // Triggers the main window's "s1" action and takes the newest manager child, or nullptr when
    // none was made.
    TFAQUrlMgrForm* OpenManager() {
        form_->Action("s1")->trigger();
        auto managers = form_->findChildren<TFAQUrlMgrForm*>();
        return managers.isEmpty() ? nullptr : managers.last();
    }

    std::unique_ptr<Kestrum::Test::TempProgramFolder> folder_;
    Platform::RecordingDialogs* dialogs_ = nullptr;
    Sim::SimChatServer sim_;
    std::unique_ptr<BusinessAgent> agent_;
    std::shared_ptr<ChannelEnvironment> env_;
    QPointer<TMainForm> form_;
};

}  // namespace

TEST_F(LibraryManagersFromMainWindow, AnEditedEntryGoesUpAndComesBackFromTheServer) {
    TMainForm::Parts parts;
    parts.trayAvailable = [] { return false; };
    form_ = new TMainForm(agent_.get(), parts);
    form_->show();

    QPointer<TFAQUrlMgrForm> manager = OpenManager();
    ASSERT_TRUE(manager);
    // The manager opens on its second page, so the test switches to the company FAQ page itself.
    EXPECT_EQ(manager->Pages()->currentIndex(), 1) << "opened on the canned links";
    EXPECT_TRUE(manager->isVisible());
    manager->Pages()->setCurrentIndex(0);
    LibraryPage<FAQ>* page = manager->CompanyPage();
    QTreeWidgetItem* entry = nullptr;
    for (QTreeWidgetItemIterator it(page->Tree()); *it; ++it)
        if ((*it)->text(0) == QString::fromUtf8("价格")) entry = *it;
    ASSERT_NE(entry, nullptr);
    page->Tree()->setCurrentItem(entry);
    page->ContentEdit()->setPlainText(QString::fromUtf8("八元 & 包邮"));
    manager->Upload();
    // Upload ends in a box; waiting for it means the server answered the upload.
    ASSERT_TRUE(PumpUntil([&] { return dialogs_->Waiting() > 0; }));
    EXPECT_EQ(dialogs_->asked.back().text, "常用语设置成功");
    // Exactly one command 406 went up, and its msgContent carries the text with "&" escaped as
    // "&amp;".
    ASSERT_EQ(sim_.CountCmd(406), 1u);
    EXPECT_NE(Sim::SimRecords::FormValue(sim_.RequestsFor(406)[0].body, "msgContent")
                  .find("八元 &amp; 包邮"),
              std::string::npos);
    // Only after the box is answered is the server's push of the library expected in the session.
    dialogs_->AnswerNext(Platform::Box::kIdOk);
    // The server pushes the library back; the session takes it and writes its cache.
    ASSERT_TRUE(PumpUntil([&] {
        return agent_->FAQLibrary->GetItemsXml().find("八元 &amp; 包邮") != std::string::npos;
    }));
    manager->close();
    // Closing deletes the manager, so a null pointer means it closed without asking anything;
    // otherwise the last box asked is reported.
    ASSERT_TRUE(PumpUntil([&] { return manager.isNull(); }))
        << "nothing left to save; asked: " << dialogs_->asked.back().text;

    // The next opening starts from the session's new library.
    QPointer<TFAQUrlMgrForm> again = OpenManager();
    ASSERT_TRUE(again);
    LibraryPage<FAQ>* fresh = again->CompanyPage();
    for (QTreeWidgetItemIterator it(fresh->Tree()); *it; ++it)
        if ((*it)->text(0) == QString::fromUtf8("价格")) fresh->Tree()->setCurrentItem(*it);
    EXPECT_EQ(fresh->ContentEdit()->toPlainText(), QString::fromUtf8("八元 & 包邮"));
    again->close();
    ASSERT_TRUE(PumpUntil([&] { return again.isNull(); }));

    // The shared-file manager is found as the form's only TFFile_Manage child.
    form_->Action("Menu_FFreUFileManger")->trigger();
    QPointer<TFFile_Manage> files = form_->findChild<TFFile_Manage*>();
    ASSERT_TRUE(files);
    EXPECT_TRUE(files->isVisible());
    files->close();
    ASSERT_TRUE(PumpUntil([&] { return files.isNull(); }));
}
