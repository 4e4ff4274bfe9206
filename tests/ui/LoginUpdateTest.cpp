// The start-up update check as the entry runs it: two checks of the control file of the
// settings, the version type's prompt, and the download page instead of the program.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>

#include "LoginTestSupport.h"
#include "platform/Dialogs.h"
#include "platform/QuitRequest.h"
#include "ui/update/TWebUpdateModule.h"

using namespace Kestrum;
namespace T = Kestrum::Test;
using Kestrum::Velquin::TWebUpdateModule;
namespace Box = Kestrum::Platform::Box;

namespace {

class LoginUpdate : public T::LoginFixture {
protected:
    // Settings whose update file is on the test server; the program is version 6.6.0.0.
    void LoadWith(const std::string& controlFile) {
        server_.SetResponse(T::TinyHttpServer::Ok(controlFile));
        Load("", "UpdateUrl=" + server_.BaseUrl() +
                     "/product/VelquinUpdate/VelquinUpdate.inf\r\nWebSiteUrl=https://"
                     "www.tarvo.example\r\n");
    }
    static std::string File(const std::string& version, const std::string& type,
                            const std::string& extra = "") {
        return "[update]\nversion=" + version + "\nnewversiontype=" + type + "\n" + extra;
    }

    T::TinyHttpServer server_;
};

}  // namespace

TEST_F(LoginUpdate, VersionTypeDecidesBetweenPromptUpdateAndStart) {
    const char* kRelease = "现在有最新的Tarvo在线客服平台正式版，您必须下载升级后才能登录！";
    struct Row {
        const char* name;
        std::string file;
        int answer;       // the operator's button
        bool updates;     // the update runs instead of the program
        const char* box;  // "" for none
        int boxType;
        const char* page;  // the page opened, "" for none
    };
    const std::vector<Row> rows = {
        {"beta answered No", File("6.7", "beta"), Box::kIdNo, false,
         "现在有最新的Tarvo在线客服平台测试版，是否下载？", Box::kYesNo | Box::kIconQuestion, ""},
        {"beta answered Yes", File("6.7", "beta"), Box::kIdYes, true,
         "现在有最新的Tarvo在线客服平台测试版，是否下载？", Box::kYesNo | Box::kIconQuestion,
         "https://www.tarvo.example/product_download.htm"},
        {"pause: no prompt, normal start", File("6.7", "pause"), Box::kIdYes, false, "", 0, ""},
        {"Release with a blank forces the update", File("6.7", "Release "), Box::kIdOk, true,
         kRelease, Box::kOk | Box::kIconInformation,
         "https://www.tarvo.example/product_download.htm"},
        {"unknown type forces the update without icon", File("7.0", "nightly"), Box::kIdOk, true,
         kRelease, Box::kOk, "https://www.tarvo.example/product_download.htm"},
        {"the control file does not choose the page",
         File("6.6.1", "patch", "download=https://dl.example/v.htm\n"), Box::kIdOk, true,
         "现在有最新的Tarvo在线客服平台升级补丁，您必须下载升级后才能登录！",
         Box::kOk | Box::kIconInformation, "https://www.tarvo.example/product_download.htm"},
        {"same version", File("6.6.0.0", "release"), Box::kIdOk, false, "", 0, ""},
        {"garbage", "\x01\x02 not a control file", Box::kIdOk, false, "", 0, ""},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        LoadWith(row.file);
        dialogs_->shown.clear();
        dialogs_->answer = row.answer;
        opened_.clear();
        TWebUpdateModule module;
        EXPECT_EQ(module.Run(), row.updates);
        if (*row.box) {
            ASSERT_EQ(Boxes().size(), 1u);
            EXPECT_EQ(Boxes()[0].text, row.box);
            EXPECT_EQ(Boxes()[0].caption, "Tarvo在线客服平台通知");
            EXPECT_EQ(Boxes()[0].type, row.boxType);
        } else {
            EXPECT_TRUE(Boxes().empty());
        }
        if (*row.page) {
            ASSERT_EQ(opened_.size(), 1u);
            EXPECT_EQ(opened_[0], row.page);
        } else {
            EXPECT_TRUE(opened_.empty());
        }
        Unload();
    }
}

TEST_F(LoginUpdate, SecondCheckIsAskedOnlyAfterTheFirstFoundAVersion) {
    LoadWith(File("6.6", "release"));
    TWebUpdateModule upToDate;
    EXPECT_FALSE(upToDate.Run());
    EXPECT_EQ(server_.RequestLines().size(), 1u);

    server_.SetResponse(T::TinyHttpServer::Ok(File("6.7", "pause")));
    TWebUpdateModule newer;
    EXPECT_FALSE(newer.Run());
    ASSERT_EQ(server_.RequestLines().size(), 3u);
    for (const std::string& line : server_.RequestLines())
        EXPECT_EQ(line, "GET /product/VelquinUpdate/VelquinUpdate.inf HTTP/1.1");
}

// A request to end the program (a signal) that came during the check ends it without the
// update: no page is opened. Run in a child process, since the request cannot be taken back.
TEST_F(LoginUpdate, AQuitRequestDuringTheCheckMeansNoUpdate) {
    LoadWith(File("9.0", "release"));
    const pid_t pid = ::fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
        Kestrum::Platform::MarkQuitRequested();
        TWebUpdateModule module;
        const bool updated = module.Run();
        ::_exit(!updated && opened_.empty() ? 0 : 1);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(pid, &status, 0), pid);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
}

TEST_F(LoginUpdate, AnUnreachableServerOrAFailedPageNeverStopsTheStart) {
    Load("",
         "UpdateUrl=http://127.0.0.1:" + std::to_string(T::ClosedLoopbackPort()) + "/x.inf\r\n");
    TWebUpdateModule unreachable;
    EXPECT_FALSE(unreachable.Run());
    EXPECT_TRUE(Boxes().empty());
    Unload();

    // A forced update whose page cannot be opened says so, and the program still ends.
    LoadWith(File("9.0", "release", "download=javascript:alert(1)\n"));
    openResult_ = false;
    TWebUpdateModule module;
    EXPECT_TRUE(module.Run());
    ASSERT_EQ(opened_.size(), 1u);
    EXPECT_EQ(opened_[0], "https://www.tarvo.example/product_download.htm");
    EXPECT_EQ(LastBox(), "无法打开指定的页面！");
}

TEST_F(LoginUpdate, OtherValidationMessagesLeaveTheDecision) {
    LoadWith(File("6.7", "beta"));
    TWebUpdateModule module;
    for (bool before : {true, false}) {
        bool allow = before;
        module.WebUpdate2CustomValidate("otherkey", allow, "release");
        EXPECT_EQ(allow, before);
    }
    bool allow = true;
    module.WebUpdate2CustomValidate(" NEWVERSIONTYPE", allow, "pause");
    EXPECT_FALSE(allow);
    EXPECT_TRUE(Boxes().empty());
}
