// Files, screen captures and their results; remote assistance and the remote-help program.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "SessionTestSupport.h"
#include "config/ConfigModule.h"
#include "config/RemoteHelpConfig.h"
#include "net/TFastServerDetector.h"
#include "platform/RemoteHelpLauncher.h"
#include "protocol/up/HalvexRemoteHelpForOperator.h"
#include "protocol/up/LMUpResponse.h"
#include "protocol/up/PushFile.h"
#include "protocol/up/RemoteStep.h"
#include "session/BusinessAgent.h"
#include "support/JpegPicture.h"
#include "util/Md5.h"
#include "util/SecretMask.h"

using namespace Kestrum;
using namespace Kestrum::Velquin;
using Kestrum::Test::EventRecorder;
using Strings = std::vector<std::string>;

namespace {

// One mebibyte in bytes, the unit of ActionPushFile's limit argument: a limit of 1 accepts a file
// of exactly 1048576 bytes.
constexpr int64_t kMiB = 1048576;

// Each case logs in as "me", has an online administrator op2 and a visitor v1 whose open chat is
// current. It installs a recording launcher, so no program is ever actually run.
class FilesRemote : public Kestrum::Test::SessionFixture {
protected:
    void SetUp() override {
        SessionFixture::SetUp();
        // Loaded before LogIn. TearDown unloads it only after the agent has been reset.
        AppConfig::ConfigModule::Load();  // the login and server settings
        LogIn("me", true);
        op2 = MakeOperator("op2", Operator::kStatusOnline);
        op2->Role = Operator::kRoleAdministrator;
        v1 = MakeVisitor("v1", 2);
        OpenChat(*v1);
        agent->SetCurVisitor(v1);
        // Ownership moves to Platform while the fixture keeps a raw pointer for checks. TearDown
        // replaces the launcher with null, after which that pointer must not be used.
        auto launcher = std::make_unique<Platform::RecordingRemoteHelpLauncher>();
        this->launcher = launcher.get();
        Platform::SetRemoteHelpLauncher(std::move(launcher));
    }
    void TearDown() override {
        Platform::SetRemoteHelpLauncher(nullptr);
        // The agent goes before the config module is unloaded and before the base fixture tears
        // down.
        agent.reset();
        AppConfig::ConfigModule::Unload();
        SessionFixture::TearDown();
    }

    // Writes exactly size bytes of 'x' into the test folder and returns the file's full path, so
    // size limits can be probed to the byte.
    std::string FileOf(const std::string& name, int64_t size) {
        folder->Write(name, std::string(static_cast<size_t>(size), 'x'));
        return folder->File(name);
    }
    // The text of each item of the visitor's current chat, in order.
    Strings ChatLines(const Visitor& v) const {
        Strings lines;
        for (const auto& item : v.CurChat->Items) lines.push_back(item.Text);
        return lines;
    }

    Operator* op2 = nullptr;
    Visitor* v1 = nullptr;
    Platform::RecordingRemoteHelpLauncher* launcher = nullptr;
};

TEST_F(FilesRemote, AFileUpToTheLimitIsSentAndOneByteMoreRefused) {
    const std::string exact = FileOf("exact.bin", kMiB);
    const std::string over = FileOf("over.bin", kMiB + 1);
    // Only these two events are recorded. One sent file queues one command, and each of the two
    // chat lines raises one chat change.
    EventRecorder events(agent->Events(), {"UpCommandQueued", "CurChatChanged"});
    agent->ActionPushFile(exact, 1, 0);
    // One byte over the limit posts nothing and writes only the refusal line.
    agent->ActionPushFile(over, 1, 0);
    ASSERT_EQ(channel->posted.size(), 1u);
    // posted holds base commands; the cast holds because the only command posted is the push.
    const auto& push = static_cast<const PushFile&>(*channel->posted[0]);
    EXPECT_EQ(push.GetReceiverID(), "v1");
    EXPECT_EQ(push.GetReceiverType(), 2);
    EXPECT_EQ(push.GetAct(), 0);
    // With a visitor current, the push carries kServer as its server URL.
    EXPECT_EQ(push.GetServerUrl(), kServer);
    EXPECT_EQ(ChatLines(*v1),
              (Strings{"<font size='3' color='#999999'>正在传送文件<a target='_blank' href='" +
                           exact + "'>\"" + exact + "\"</a> ...</font>",
                       "<font size='3' color='#999999'>您不能传送超过1M的文件！</font>"}));
    EXPECT_EQ(events.calls,
              (Strings{"UpCommandQueued(obj)", "CurChatChanged()", "CurChatChanged()"}));

    // A file that cannot be opened sends nothing and reaches the caller.
    EXPECT_THROW(agent->ActionPushFile(folder->File("missing.bin"), 1, 0), PushFileError);
    // The failed open adds no command.
    EXPECT_EQ(channel->posted.size(), 1u);
    // Any other flag does nothing.
    agent->ActionPushFile(exact, 1, 2);
    // With flag 2 there is no command and no exception.
    EXPECT_EQ(channel->posted.size(), 1u);
}

TEST_F(FilesRemote, AFileOf2GiBIsRefusedOrCannotBePushed) {
    const std::string huge = folder->File("huge.bin");
    {
        std::FILE* file = std::fopen(huge.c_str(), "wb");
        ASSERT_NE(file, nullptr);
        // Makes a sparse 2 GiB file without writing its data. The size is computed in 64 bits,
        // since 2048 * 1048576 does not fit a 32-bit int.
        ASSERT_EQ(::ftruncate(::fileno(file), int64_t{2048} * kMiB), 0);  // sparse
        std::fclose(file);
    }
    // Against a limit of 5, the 2 GiB file is refused and only the refusal line is written.
    agent->ActionPushFile(huge, 5, 0);
    EXPECT_EQ(v1->CurChat->Items.back().Text,
              "<font size='3' color='#999999'>您不能传送超过5M的文件！</font>");
    // Within the limit but too large for a push: nothing goes out, the caller hears of it.
    EXPECT_THROW(agent->ActionPushFile(huge, 4096, 0), PushFileError);
    // Flag 1 skips the size check, as the upload case shows, yet a 2 GiB file still cannot be
    // pushed.
    EXPECT_THROW(agent->ActionPushFile(huge, 0, 1), PushFileError);
    EXPECT_TRUE(channel->posted.empty());
    // The only line is the refusal from the first call.
    EXPECT_EQ(v1->CurChat->Items.size(), 1u);
}

TEST_F(FilesRemote, AFileToAnOperatorGoesToTheMainServerAndItsLinesToTheOperatorChat) {
    // The URL set here is the one the operator push must carry as its server URL.
    TFastServerDetector::GetInstance().SetFastUrl("http://fast.example/velquin");
    const std::string over = FileOf("big.bin", kMiB + 1);
    const std::string small = FileOf("a<b>.txt", 10);
    // The oversized file is refused with the 1M line even though 0 is passed here, so pushes to an
    // operator get a 1 MiB limit regardless.
    agent->ActionPushFileToOperator("op2", over, 0, 1);
    agent->ActionPushFileToOperator("op2", small, 0, 1);
    // An operator ID that matches no one posts nothing and writes no line.
    agent->ActionPushFileToOperator("nobody", small, 0, 1);
    ASSERT_EQ(channel->posted.size(), 1u);
    const auto& push = static_cast<const PushFile&>(*channel->posted[0]);
    // The receiver type is op2's role.
    EXPECT_EQ(push.GetReceiverType(), Operator::kRoleAdministrator);
    EXPECT_EQ(push.GetServerUrl(), "http://fast.example/velquin");
    const auto& items = agent->OperatorChat->Items;
    ASSERT_EQ(items.size(), 2u);
    EXPECT_EQ(items[0].Text, "<font size='3' color='#999999'>您不能传送超过1M的文件！</font>");
    // The refusal line is addressed to op2 through a weak reference.
    EXPECT_EQ(items[0].To.lock().get(), op2);
    // The second line, of kind 1, is the transfer line for the small file; its file name contains
    // markup.
    EXPECT_EQ(items[1].Kind, 1);
    EXPECT_EQ(items[1].Text.find("<b>"), std::string::npos) << "the name is escaped";
    // Operator transfers leave the visitor's chat untouched.
    EXPECT_TRUE(v1->CurChat->Items.empty());
}

TEST_F(FilesRemote, AnUploadWritesNothingAndRaisesNothing) {
    const std::string file = FileOf("shared.doc", 10);
    EventRecorder events(agent->Events(), {"UpCommandQueued", "CurChatChanged"});
    agent->ActionPushFile(file, 0, 1);  // no size check
    agent->SetCurVisitor(nullptr);
    agent->ActionPushFile(file, 0, 1);  // no visitor current: the main server
    ASSERT_EQ(channel->posted.size(), 2u);
    for (const auto& command : channel->posted) {
        const auto& push = static_cast<const PushFile&>(*command);
        // Both uploads are addressed to the logged-in operator "me" and flagged as uploads.
        EXPECT_EQ(push.GetReceiverID(), "me");
        EXPECT_EQ(push.GetIsFreUFile(), 1);
    }
    // Uploads raise neither event and write no chat line.
    EXPECT_TRUE(events.calls.empty());
    EXPECT_TRUE(v1->CurChat->Items.empty());
}

TEST_F(FilesRemote, ACaptureIsShownAtMost380BySideFromItsJpegHeader) {
    struct Row {
        int width, height;
        const char* shown;
    };
    // Each side is capped on its own: the preview does not keep the proportions.
    for (const Row& row :
         {Row{300, 200, "width='300' height='200'"}, Row{800, 600, "width='380' height='380'"},
          Row{1000, 50, "width='380' height='50'"}, Row{600, 1200, "width='380' height='380'"},
          Row{3000, 2, "width='380' height='2'"}}) {
        // The names differ by width, so each capture is a new file; the 300-wide one is looked up
        // again below.
        const std::string name = "cap" + std::to_string(row.width) + ".jpg";
        folder->Write(name, Kestrum::Test::GreyJpeg(row.width, row.height));
        const std::string path = folder->File(name);
        // The size is read from the JPEG header. Each side over 380 becomes 380: 800x600 shows as
        // 380x380 and 1000x50 as 380x50.
        agent->ActionPushScreenCapture(path);
        const std::string& line = v1->CurChat->Items.back().Text;
        EXPECT_NE(line.find(row.shown), std::string::npos) << line;
    }
    const std::string path = folder->File("cap300.jpg");
    // The full first line: a transfer notice linking the file, then a linked image of the capture
    // at its shown size.
    EXPECT_EQ(v1->CurChat->Items[0].Text,
              "<font size='3' color='#999999'>正在传送截屏图片<a target='_blank' href='" + path +
                  "'>\"cap300.jpg\"</a> ...</font><br/><a href='" + path +
                  "' target='_blank'><img src='" + path +
                  "' border='0' width='300' height='200'/></a>");
    ASSERT_EQ(channel->posted.size(), 5u);
    // Captures go out with act 1; plain files use act 0.
    EXPECT_EQ(static_cast<const PushFile&>(*channel->posted[0]).GetAct(), 1);

    // A capture that is no JPEG still goes out, without a picture size.
    const std::string bad = FileOf("bad.jpg", 100);
    // A header that cannot be read gives width and height 0.
    agent->ActionPushScreenCapture(bad);
    EXPECT_EQ(channel->posted.size(), 6u);
    EXPECT_NE(v1->CurChat->Items.back().Text.find("width='0' height='0'"), std::string::npos);
}

TEST_F(FilesRemote, FilePushResultsWriteTheirLineWhereTheFileWent) {
    const std::string file = FileOf("r.txt", 3);
    // Builds a PushFile with the given receiver, type, act and flag. It wraps it in an
    // LMUpResponse with the result code and hands it to the agent as the server's answer.
    auto answer = [&](std::string receiver, int32_t type, int32_t act, int32_t flag,
                      int32_t result) {
        auto push = std::make_unique<PushFile>(receiver, type, file, act, flag);
        agent->LMUpResponseHander(std::make_unique<LMUpResponse>(std::move(push), result));
    };
    EventRecorder events(agent->Events(),
                         {"UploadFreUFileDone", "CurChatChanged", "OperatorChatChanged"});
    // Act 0 with result 1 writes the file-done line in the visitor's chat.
    answer("v1", 2, 0, 0, 1);
    // Act 1 with result 0 writes the capture-failed line, so 1 means done and 0 failed.
    answer("v1", 2, 1, 0, 0);
    answer("v1", 2, 0, 0, 2);  // neither result: no line
    // A push addressed to op2 writes its failure line in the operator chat, not in the visitor's.
    answer("op2", 5, 0, 0, 0);
    answer("me", 2, 0, 1, 1);  // an upload: its manager hears of it, no line
    EXPECT_EQ(ChatLines(*v1),
              (Strings{"<font size='3' color='#999999'>传送文件\"r.txt\"完成。</font>",
                       "<font size='3' color='#999999'>传送截屏图片文件\"r.txt\"失败。</font>"}));
    ASSERT_EQ(agent->OperatorChat->Items.size(), 1u);
    EXPECT_EQ(agent->OperatorChat->Items[0].Text,
              "<font size='3' color='#999999'>传送文件\"r.txt\"失败。</font>");
    // Events come in the order of the answers. The upload event carries result 1 and the command.
    EXPECT_EQ(events.calls, (Strings{"CurChatChanged()", "CurChatChanged()",
                                     "OperatorChatChanged()", "UploadFreUFileDone(1, obj)"}));
}

TEST_F(FilesRemote, TwoRemoteStepsGiveDifferentOneTimeCredentials) {
    // A company ID containing a colon, to check it passes through the ID and the command.
    agent->SetCompanyId("12:34");
    agent->PcHelpUrl = "help.example";
    // Each step generates a fresh ID and sum and stores them in the visitor's details.
    agent->ActionRemoteStep(2, 1);
    const std::string firstId = v1->Details().RemoteHelpID;
    const std::string firstSum = v1->Details().RemoteHelpSum;
    agent->ActionRemoteStep(2, 1);
    ASSERT_EQ(channel->posted.size(), 2u) << "a company ID with \":\" works";
    EXPECT_NE(v1->Details().RemoteHelpSum, firstSum);
    // The ID starts with the operator ID and then the company ID, "me12:34".
    EXPECT_EQ(v1->Details().RemoteHelpID.rfind("me12:34", 0), 0u);
    EXPECT_EQ(firstId.rfind("me12:34", 0), 0u);
    EXPECT_GE(v1->Details().RemoteHelpSum.size(), 20u) << "a 128-bit number";
    // The ID ends in a random number below 1000; the sum is a decimal number.
    const std::string tail = v1->Details().RemoteHelpID.substr(7);
    EXPECT_TRUE(!tail.empty() && tail.size() <= 3 &&
                tail.find_first_not_of("0123456789") == std::string::npos)
        << v1->Details().RemoteHelpID;
    EXPECT_EQ(v1->Details().RemoteHelpSum.find_first_not_of("0123456789"), std::string::npos);
    EXPECT_LE(v1->Details().RemoteHelpSum.size(), 39u) << "at most 2^128 - 1";
    const auto& step = static_cast<const RemoteStep&>(*channel->posted[1]);
    // The step text carries the ID and the MD5 of the sum, never the sum itself, with port 8080.
    EXPECT_EQ(step.GetText(), "&server=help.example&port=8080&id=" + v1->Details().RemoteHelpID +
                                  "&pass=" + CMd5A().MD5String(v1->Details().RemoteHelpSum));
    EXPECT_EQ(step.GetStep(), 2);
    // The credentials never reach the log.
    const std::string logged = MaskSecrets(step.GetUrl() + "&next=1");
    // The value after the key is masked as *** and the following parameter is kept.
    EXPECT_NE(logged.find("&remotoid***&next=1"), std::string::npos) << logged;
    EXPECT_EQ(MaskSecrets("a=1&remotoid=QUJD"), "a=1&remotoid=***");
    EXPECT_EQ(MaskSecrets("xremotoidQUJD"), "xremotoidQUJD") << "only the key itself";
    // The session ID of the visitor's channel goes with the remote-help answer.
    agent->ActionHalvexRemoteHelpForOperator("me", "v1", "2");
    const auto& help = static_cast<const HalvexRemoteHelpForOperator&>(*channel->posted[2]);
    EXPECT_EQ(help.GetSessionID(), channel->GetSessionId());
}

TEST_F(FilesRemote, AnOfferStartsNothingAndTheAcceptStartsTheProgram) {
    EventRecorder events(agent->Events(), {"CurChatChanged"});
    // Code 0 writes the refusal line and 1 the acceptance line. Code 2 writes an invitation with
    // accept and refuse links. None of them starts the program.
    agent->ProcessRemoteForOperator("v1", 0);
    agent->ProcessRemoteForOperator("v1", 1);
    agent->ProcessRemoteForOperator("v1", 2);
    EXPECT_TRUE(launcher->starts.empty());
    const auto& items = v1->CurChat->Items;
    ASSERT_EQ(items.size(), 3u);
    EXPECT_EQ(items[0].Text,
              "<font size='3' color='#999999'>访客已经拒绝了您的远程控制请求</font>");
    EXPECT_EQ(items[1].Text,
              "<font size='3' color='#999999'>访客已经接受了您的远程控制请求</font>");
    ASSERT_EQ(items[2].Links.size(), 2u);
    const DecisionLink& accept = items[2].Links[0];
    EXPECT_EQ(accept.LinkKind, DecisionLink::Kind::RemoteAccept);
    // The accept link carries step "33" and the visitor ID. Its token is registered, so
    // FindDecisionLink resolves it.
    EXPECT_EQ(accept.Step, "33");
    EXPECT_EQ(accept.VisitorID, "v1");
    EXPECT_EQ(items[2].Text,
              "<font size='3' color='#000000'>访客 v1 邀请您连接至其计算机进行远程协助，请选择" +
                  accept.Anchor("接受") + "或" + items[2].Links[1].Anchor("拒绝") +
                  "该邀请。</font>");
    EXPECT_NE(agent->FindDecisionLink(accept.Token), nullptr);
    // One chat-change event per line written.
    EXPECT_EQ(events.calls.size(), 3u);

    // The accept: login ID, ticks and token as the program's one argument.
    folder->Write("Config.ini",
                  "[RemoteHelp]\r\nInstallDir= /opt/halvex \r\nTokenSalt=0123456789ABCDEF\r\n");
    // Only the part before the comma becomes the login ID.
    AppConfig::LoginConfig::Instance().SetCurOpID("agent7,remembered");
    // The clock tick is the second field of the argument and part of the token.
    clock->tick = 123456;
    agent->AcceptRemoteHelpOffer("v1");
    // MD5 of "agent7" + "123456" + "0123456789ABCDEF".
    const std::string token = CMd5A().MD5String("agent71234560123456789ABCDEF");
    // An MD5 hex digest is 32 characters.
    EXPECT_EQ(token.size(), 32u);
    ASSERT_EQ(launcher->starts.size(), 1u);
    // The program path is InstallDir followed by bin and the program file.
    EXPECT_EQ(launcher->starts[0],
              (Platform::RecordingRemoteHelpLauncher::Start_{
                  "/opt/halvex/bin/Halvex.exe", {"-login_no_reg|agent7|123456|" + token}}));
}

TEST_F(FilesRemote, WithoutTheProgramTheAcceptWritesTheDownloadLine) {
    // Message boxes are recorded instead of shown.
    Kestrum::Test::ScopedRecordingDialogs dialogs;
    Visitor* other = MakeVisitor("v2", 2);
    OpenChat(*other);
    // The download link in the line below is built from this URL.
    AppConfig::ServerConfig::Instance().SetCurrentUrl("https://srv.example/velquin");
    agent->AcceptRemoteHelpOffer("v2");  // no InstallDir
    EXPECT_TRUE(launcher->starts.empty());
    ASSERT_EQ(other->CurChat->Items.size(), 1u) << "in the offering visitor's chat";
    EXPECT_TRUE(v1->CurChat->Items.empty());
    EXPECT_EQ(other->CurChat->Items[0].Text,
              "<font size='3' color='#000000'>访客向您发起远程协助请求,您还没有安装Halvex,"
              "请下载安装后点击接受。</font><a "
              "href='https://srv.example/velquin/chatClient/plugins/halvex/client/"
              "HalvexSetup_server.exe'>下载</a>");
    // A program that does not start: one box, nothing else.
    folder->Write("Config.ini", "[RemoteHelp]\r\nInstallDir=/opt/halvex\r\n");
    // The launcher reports that the program did not start.
    launcher->started = false;
    agent->AcceptRemoteHelpOffer("v2");
    ASSERT_EQ(dialogs->asked.size(), 1u);
    // The box text starts with the installation error message.
    EXPECT_EQ(dialogs->asked[0].text.rfind("您安装Halvex远程协助软件出错", 0), 0u);
}

TEST_F(FilesRemote, TheRemoteHelpButtonAsksTheVisitorOnlyOnceTheProgramRuns) {
    Kestrum::Test::ScopedRecordingDialogs dialogs;
    AppConfig::ServerConfig::Instance().SetCurrentUrl("https://srv.example");
    AppConfig::LoginConfig::Instance().SetCurOpID("agent7");
    clock->tick = 42;
    // An install directory with no TokenSalt, so the default salt applies.
    const std::string installed = "[RemoteHelp]\r\nInstallDir=/opt/halvex\r\n";
    struct Row {
        const char* name;
        std::string config;
        bool starts;
        BusinessAgent::RemoteHelpStart result;
        std::vector<int32_t> codes;
        size_t boxes;
        const char* line;  // the start of the chat line added, or ""
    };
    // A blank InstallDir counts as not installed: a download line and no box. Installed but not
    // starting gives Failed, one box and no command. Started sends the operator's remote-help
    // command.
    const Row rows[] = {
        {"not installed",
         "[RemoteHelp]\r\nInstallDir=   \r\n",
         true,
         BusinessAgent::RemoteHelpStart::NotInstalled,
         {},
         0,
         "<font size='3' color='#000000'>您还没有安装Halvex,请下载安装后使用此功能。</font><a "
         "href='https://srv.example/chatClient/plugins/halvex/client/HalvexSetup_server.exe'>"},
        {"missing program", installed, false, BusinessAgent::RemoteHelpStart::Failed, {}, 1, ""},
        {"started",
         installed,
         true,
         BusinessAgent::RemoteHelpStart::Started,
         {HalvexRemoteHelpForOperator::kCode},
         0,
         ""},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // Each row rewrites the config and clears every recorder, so counts hold per row.
        folder->Write("Config.ini", row.config);
        launcher->starts.clear();
        launcher->started = row.starts;
        channel->posted.clear();
        dialogs->asked.clear();
        // Lines are compared with the count before the call, because all rows share one chat.
        const size_t lines = v1->CurChat->Items.size();
        EXPECT_EQ(agent->ActionStartRemoteHelp(), row.result);
        std::vector<int32_t> codes;
        for (const auto& c : channel->posted) codes.push_back(c->GetCode());
        EXPECT_EQ(codes, row.codes);
        EXPECT_EQ(dialogs->asked.size(), row.boxes);
        // An empty line string means no line may be added.
        if (*row.line) {
            ASSERT_EQ(v1->CurChat->Items.size(), lines + 1);
            EXPECT_EQ(v1->CurChat->Items.back().Text.rfind(row.line, 0), 0u)
                << v1->CurChat->Items.back().Text;
        } else {
            EXPECT_EQ(v1->CurChat->Items.size(), lines);
        }
    }
    // The program got the login line; the server the operator, the visitor and type 2.
    ASSERT_EQ(launcher->starts.size(), 1u);
    EXPECT_EQ(launcher->starts[0].program, "/opt/halvex/bin/Halvex.exe");
    EXPECT_EQ(launcher->starts[0].arguments,
              std::vector<std::string>{
                  "-login_no_reg|agent7|42|" +
                  CMd5A().MD5String("agent742" +
                                    std::string(AppConfig::RemoteHelpConfig::kDefaultTokenSalt))});
    const auto& help = static_cast<const HalvexRemoteHelpForOperator&>(*channel->posted[0]);
    EXPECT_EQ(help.GetVisitorID(), "v1");
    EXPECT_EQ(help.GetOperatorID(), "me");
    EXPECT_EQ(help.GetType(), "2");
    // Without a current chat nothing starts.
    agent->SetCurVisitor(nullptr);
    launcher->starts.clear();
    // Failed, and the launcher is not called.
    EXPECT_EQ(agent->ActionStartRemoteHelp(), BusinessAgent::RemoteHelpStart::Failed);
    EXPECT_TRUE(launcher->starts.empty());
}

// The login ID handed to the remote-help program is the first item of the remembered
// operator entry read as comma text: commas, blanks and control characters end an item, a
// double-quoted part is one item.
TEST_F(FilesRemote, TheRemoteHelpLoginIdIsTheFirstItemOfTheOperatorEntry) {
    folder->Write("Config.ini", "[RemoteHelp]\r\nInstallDir=/opt/halvex\r\n");
    clock->tick = 7;
    // Blanks and tabs end the item, and leading blanks are skipped. A quoted part keeps its
    // blanks, and a doubled quote inside stands for one quote. An empty entry gives an empty login
    // ID.
    const std::pair<const char*, const char*> rows[] = {
        {"agent7", "agent7"},          {"agent7,remembered", "agent7"},
        {"agent 7,x", "agent"},        {"agent\t7", "agent"},
        {"  agent7", "agent7"},         {"\"agent 7\",x", "agent 7"},
        {"\"a\"\"b\"", "a\"b"},        {"", ""},
    };
    for (const auto& [entry, loginId] : rows) {
        SCOPED_TRACE(entry);
        AppConfig::LoginConfig::Instance().SetCurOpID(entry);
        launcher->starts.clear();
        agent->ActionStartRemoteHelp();
        // Even an empty login ID starts the program with exactly one argument.
        ASSERT_EQ(launcher->starts.size(), 1u);
        ASSERT_EQ(launcher->starts[0].arguments.size(), 1u);
        EXPECT_EQ(launcher->starts[0].arguments[0].rfind(
                      "-login_no_reg|" + std::string(loginId) + "|7|", 0),
                  0u)
            << launcher->starts[0].arguments[0];
    }
}

TEST_F(FilesRemote, CoBrowsingSendsThePageAndEndsById) {
    agent->ActionStartupCB("http://shop.example/");
    agent->ActionEndCB("cb7", "v1");
    ASSERT_EQ(channel->posted.size(), 2u);
    // Starting co-browsing posts a command with code 550; ending it by ID and visitor posts code
    // 555.
    EXPECT_EQ(channel->posted[0]->GetCode(), 550);
    EXPECT_EQ(channel->posted[1]->GetCode(), 555);
}

}  // namespace
