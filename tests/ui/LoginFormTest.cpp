// The login window driven as the operator and the workers drive it: boxes filled from
// the settings, the password mask, input checks, worker results delivered as window
// message 1924, the verification picture, the proxy test and the automatic logins.
#include <gtest/gtest.h>

#include <QBuffer>
#include <QCheckBox>
#include <QComboBox>
#include <QImage>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <optional>
#include <string>
#include <vector>

#include "LoginTestSupport.h"
#include "config/ConfigModule.h"
#include "net/LoginDoneEventArgs.h"
#include "net/Loginer.h"
#include "platform/AsyDelegate.h"
#include "platform/Dialogs.h"
#include "session/BusinessAgent.h"
#include "support/WaitLimit.h"
#include "ui/login/TVelquinLoginForm.h"

using namespace Kestrum;
namespace T = Kestrum::Test;
using Kestrum::Velquin::LoginDoneEventArgs;
using Kestrum::Velquin::TVelquinLoginForm;
using Kestrum::Velquin::AppConfig::LoginConfig;
using Kestrum::Velquin::AppConfig::ServerConfig;
namespace Box = Kestrum::Platform::Box;

namespace {

// Caption of the window's own boxes, those for input checks and the proxy test; boxes carrying a
// server's refusal use a shorter caption.
const char* kCaption = "Tarvo在线客服平台通知";

// Encodes a small solid 40 by 16 picture as PNG bytes so the test HTTP server can serve a real
// decodable image for the verification code.
std::string PngBytes() {
    QImage image(40, 16, QImage::Format_RGB32);
    image.fill(Qt::darkGreen);
    QByteArray data;
    QBuffer buffer(&data);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return data.toStdString();
}

// Load, Boxes, LastBox, Shown, dialogs_, store_ and opened_ come from LoginFixture. This class
// adds a window factory that records logins instead of sending them, delivery of worker results,
// and lookups of the window's children by object name.
class LoginForm : public T::LoginFixture {
protected:
    // A window whose logins are recorded instead of sent.
    std::unique_ptr<TVelquinLoginForm> Make(std::optional<std::string> commandLine = std::string(),
                                            std::optional<Velquin::DomainJoinInfo> domain = {}) {
        // commandLine defaults to an empty string, not to no value; in edition 6 an empty string
        // is refused as a way of logging in.
        TVelquinLoginForm::Options options;
        options.commandLine = std::move(commandLine);
        // Each press that passes the checks appends its Arguments here, so tests count logins by
        // the size of logins_ and then answer them with Deliver.
        options.loginStarter = [this](const Velquin::Loginer::Arguments& args) {
            logins_.push_back(args);
        };
        // The probe is set only when a join state is passed. It answers at once by calling done
        // inside the probe call, so no worker is involved.
        if (domain)
            options.domainProbe = [domain](std::function<void(Velquin::DomainJoinInfo)> done) {
                done(*domain);
            };
        // No parent: the window is top-level and owned only by the returned unique_ptr.
        return std::make_unique<TVelquinLoginForm>(nullptr, std::move(options));
    }

    // A worker's result as it reaches the window: window message 1924.
    void Deliver(TVelquinLoginForm& form, std::unique_ptr<LoginDoneEventArgs> result) {
        // ASSERT_TRUE in this void helper returns from Deliver only, so the calling test keeps
        // running after a failure here.
        ASSERT_TRUE(Platform::PostAsyDelegate(form.Target(), "OnLoginDoneImpl", 0,
                                              Platform::Payload(std::move(result))));
        // The count of boxes is taken before pumping, so any box the result brings counts as the
        // window's reaction.
        const size_t before = Boxes().size();
        const bool wasLoggingIn = form.IsLoggingIn();
        // Either reaction ends the wait: a new box, or the end of a login that was running. A
        // success shows no box, and a refusal after no login can only be seen by its box.
        ASSERT_TRUE(T::PumpUntil(
            [&] { return Boxes().size() > before || (wasLoggingIn && !form.IsLoggingIn()); }));
    }

    // Only message is set; every other field keeps the default of LoginDoneEventArgs.
    static std::unique_ptr<LoginDoneEventArgs> Refused(const std::string& message) {
        auto r = std::make_unique<LoginDoneEventArgs>();
        r->message = message;
        return r;
    }

    template <class T = QWidget>
    static T* Child(TVelquinLoginForm& form, const char* name) {
        // Looks the child up by its object name; EXPECT_NE records the missing name as a failure
        // without stopping the test.
        T* child = form.findChild<T*>(QString::fromLatin1(name));
        EXPECT_NE(child, nullptr) << name;
        return child;
    }
    static QComboBox* Company(TVelquinLoginForm& f) {
        return Child<QComboBox>(f, "ComboBox_CompanyID");
    }
    static QComboBox* Operator(TVelquinLoginForm& f) {
        return Child<QComboBox>(f, "ComboBox_OperatorID");
    }
    static QLineEdit* Password(TVelquinLoginForm& f) {
        return Child<QLineEdit>(f, "MaskEdit_Password");
    }
    static QCheckBox* Remember(TVelquinLoginForm& f) {
        return Child<QCheckBox>(f, "CheckBox_SavePassword");
    }
    static std::string Text(QComboBox* box) { return box->currentText().toStdString(); }

    // Kept across every window made in one test, so a second window's login makes the count 2.
    std::vector<Velquin::Loginer::Arguments> logins_;
};

// Two companies, two operators; the current operator op2 has a remembered password.
const char* kRemembered =
    "[Login]\r\nCorpIDsCount=2\r\nCorpIDs.0=alpha\r\nCorpIDs.1=beta\r\nCurCorpIDIndex=1\r\n"
    "OpIDsCount=2\r\nOpIDs.0=op1\r\nOpIDs.1=op2\r\nCurOpIDIndex=1\r\nSavePassword=1\r\n";

}  // namespace

TEST_F(LoginForm, RememberedEntriesFillTheBoxes) {
    // The Cur*Index values of 1 make beta and op2 current, and SavePassword=1 checks the remember
    // box.
    Load(kRemembered);
    // Passwords are stored per company and operator pair, so only beta/op2 has one here.
    ASSERT_TRUE(LoginConfig::Instance().SetPassword("beta", "op2", "secret2"));
    auto form = Make();
    EXPECT_EQ(Company(*form)->count(), 2);
    EXPECT_EQ(Company(*form)->itemText(0).toStdString(), "alpha");
    EXPECT_EQ(Text(Company(*form)), "beta");
    EXPECT_EQ(Operator(*form)->count(), 2);
    EXPECT_EQ(Text(Operator(*form)), "op2");
    EXPECT_EQ(Password(*form)->text().toStdString(), TVelquinLoginForm::kMask);
    EXPECT_TRUE(form->IsMaskShown());
    EXPECT_TRUE(Remember(*form)->isChecked());
    // Mode 0 means the network panel is closed.
    EXPECT_EQ(form->NetworkMode(), 0);

    // Another operator without a remembered password empties the box.
    Operator(*form)->setCurrentIndex(0);
    EXPECT_EQ(Password(*form)->text().toStdString(), "");
    EXPECT_FALSE(form->IsMaskShown());
    Operator(*form)->setCurrentIndex(1);
    EXPECT_TRUE(form->IsMaskShown());

    // Entering the password box removes the mask; leaving it empty puts it back.
    form->MaskEditPasswordEnter();
    EXPECT_EQ(Password(*form)->text().toStdString(), "");
    form->MaskEditPasswordExit();
    EXPECT_EQ(Password(*form)->text().toStdString(), TVelquinLoginForm::kMask);

    // The password is the company's: another company typed in drops the mask, the
    // remembered one brings it back; a password typed by the operator stays.
    QLineEdit* company = Company(*form)->lineEdit();
    // selectAll followed by keyClicks replaces the company by typing, so the window reacts to the
    // edited text as it would to a user.
    company->selectAll();
    QTest::keyClicks(company, "alpha");
    EXPECT_FALSE(form->IsMaskShown());
    EXPECT_EQ(Password(*form)->text().toStdString(), "");
    company->selectAll();
    QTest::keyClicks(company, "beta");
    EXPECT_TRUE(form->IsMaskShown());
    Password(*form)->clear();
    QTest::keyClicks(Password(*form), "typed");
    company->selectAll();
    QTest::keyClicks(company, "alpha");
    EXPECT_EQ(Password(*form)->text().toStdString(), "typed");
}

TEST_F(LoginForm, TheMaskNeverGoesOutAsAPassword) {
    Load(kRemembered);
    ASSERT_TRUE(LoginConfig::Instance().SetPassword("beta", "op2", "secret2"));
    auto form = Make();

    // The untouched mask sends the remembered password, freshly scrambled.
    form->Button_LoginClick();
    ASSERT_EQ(logins_.size(), 1u);
    EXPECT_EQ(LoginConfig::UnscramblePassword(logins_[0].password), "secret2");
    EXPECT_EQ(logins_[0].companyId, "beta");
    EXPECT_EQ(logins_[0].operatorId, "op2");
    EXPECT_EQ(logins_[0].status, "1");
    EXPECT_EQ(logins_[0].onir, "0");
    EXPECT_FALSE(logins_[0].ssoLogin);
    // The refusal ends the running login; without it the next press would be ignored.
    Deliver(*form, Refused("密码错误"));

    // An operator whose real password is the mask text sends exactly that.
    Operator(*form)->setCurrentIndex(0);
    // op1 has no stored password, so the mask text typed for it is an ordinary password.
    Password(*form)->setText(TVelquinLoginForm::kMask);
    form->Button_LoginClick();
    ASSERT_EQ(logins_.size(), 2u);
    EXPECT_EQ(LoginConfig::UnscramblePassword(logins_[1].password), "********");
    // The scrambled form of this 8-character password is 11 bytes long.
    EXPECT_EQ(logins_[1].password.size(), 11u);
    Deliver(*form, Refused("密码错误"));

    // A mask whose password has vanished from the store is no password at all.
    Operator(*form)->setCurrentIndex(1);
    ASSERT_TRUE(form->IsMaskShown());
    LoginConfig::Instance().RemovePassword("beta", "op2");
    form->Button_LoginClick();
    EXPECT_EQ(logins_.size(), 2u);
    EXPECT_EQ(LastBox(), "请输入密码！");
}

// Checks run company, operator and password first, then, only for proxy type 1, host and port. The
// port is trimmed, then must be a number within range: " 3128" passes, "80a" and "99999" fail. A
// failing row shows one box with kCaption, an OK button and the information icon, and starts no
// login. A failed proxy check leaves mode 2, the HTTP panel, open, although it was closed before
// the press. Type 0 skips the proxy checks, even with the port "x".
TEST_F(LoginForm, InputChecksStopTheLogin) {
    Load();
    struct Row {
        const char* name;
        const char* company;
        const char* op;
        const char* password;
        int proxyType;
        const char* host;
        const char* port;
        const char* box;  // "" when the login starts
        int mode;         // network mode afterwards
    };
    const Row rows[] = {
        {"no company", "", "op", "pw", 2, "", "", "请输入公司ID！", 0},
        {"no operator", "c", "", "pw", 2, "", "", "请输入客服ID ！", 0},
        {"no password", "c", "op", "", 2, "", "", "请输入密码！", 0},
        {"HTTP proxy without host", "c", "op", "pw", 1, " ", "8080", "请输入代理服务器地址！", 2},
        {"HTTP proxy without port", "c", "op", "pw", 1, "proxy", " ", "请输入代理服务器端口！", 2},
        {"HTTP proxy, port no number", "c", "op", "pw", 1, "proxy", "80a", "无效的代理服务器端口！",
         2},
        {"HTTP proxy, port out of range", "c", "op", "pw", 1, "proxy", "99999",
         "无效的代理服务器端口！", 2},
        {"HTTP proxy, port with blanks", "c", "op", "pw", 1, "proxy", " 3128", "", 0},
        {"system proxy skips the proxy checks", "c", "op", "pw", 0, "", "x", "", 0},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        logins_.clear();
        // Each row makes a fresh window but the fixture persists, so both records are emptied for
        // the size checks of this row.
        dialogs_->shown.clear();
        auto form = Make();
        Child<QComboBox>(*form, "ComboBox_ProxyType")->setCurrentIndex(row.proxyType);
        Child<QLineEdit>(*form, "Edit_ProxyServer")->setText(row.host);
        Child<QLineEdit>(*form, "Edit_ProxyPort")->setText(row.port);
        // Closes the panel after filling it, so the mode afterwards shows whether the press
        // reopened it.
        form->ShowNetworkSettings(0);
        Company(*form)->setEditText(QString::fromUtf8(row.company));
        Operator(*form)->setEditText(QString::fromUtf8(row.op));
        Password(*form)->setText(QString::fromUtf8(row.password));
        form->Button_LoginClick();
        if (*row.box) {
            EXPECT_TRUE(logins_.empty());
            ASSERT_EQ(Boxes().size(), 1u);
            EXPECT_EQ(Boxes()[0].text, row.box);
            EXPECT_EQ(Boxes()[0].caption, kCaption);
            EXPECT_EQ(Boxes()[0].type, Box::kOk | Box::kIconInformation);
            EXPECT_FALSE(form->IsLoggingIn());
        } else {
            EXPECT_EQ(logins_.size(), 1u);
            EXPECT_TRUE(form->IsLoggingIn());
        }
        EXPECT_EQ(form->NetworkMode(), row.mode);
    }
}

// Blanks around company, operator, password and port are all trimmed before the login. Menu item 2
// gives status "3".
TEST_F(LoginForm, StatusAndProxyGoIntoTheLogin) {
    Load();
    auto form = Make();
    Company(*form)->setEditText(" corp ");
    Operator(*form)->setEditText(" op9 ");
    Password(*form)->setText(" pass ");
    form->MenuItem_MyStateOnline2Click(2);
    Child<QComboBox>(*form, "ComboBox_ProxyType")->setCurrentIndex(1);
    Child<QLineEdit>(*form, "Edit_ProxyServer")->setText("proxy.local");
    Child<QLineEdit>(*form, "Edit_ProxyPort")->setText(" 3128 ");
    Child<QLineEdit>(*form, "Edit_ProxyUser")->setText("pu");
    Child<QLineEdit>(*form, "Edit_ProxyPassword")->setText("pp");
    form->Button_LoginClick();
    ASSERT_EQ(logins_.size(), 1u);
    const auto& a = logins_[0];
    EXPECT_EQ(a.companyId, "corp");
    EXPECT_EQ(a.operatorId, "op9");
    EXPECT_EQ(LoginConfig::UnscramblePassword(a.password), "pass");
    EXPECT_EQ(a.status, "3");
    EXPECT_EQ(a.proxyHost, "proxy.local");
    EXPECT_EQ(a.proxyPort, 3128);
    EXPECT_EQ(a.proxyUser, "pu");
    EXPECT_EQ(a.proxyPassword, "pp");
    // While the login runs its controls wait; a second press does nothing.
    EXPECT_FALSE(Child<QPushButton>(*form, "Button_Login")->isEnabled());
    form->Button_LoginClick();
    EXPECT_EQ(logins_.size(), 1u);
}

// A refusal shows the server's text under the short caption, with only an OK button and no icon.
// The window stays Rejected, and its button and input panel are enabled again.
TEST_F(LoginForm, ARefusedLoginShowsTheServersTextAndStaysUsable) {
    Load();
    auto form = Make();
    Company(*form)->setEditText("corp");
    Operator(*form)->setEditText("op1");
    Password(*form)->setText("wrong");
    form->Button_LoginClick();
    Deliver(*form, Refused("密码错误，请重新输入"));
    ASSERT_EQ(Boxes().size(), 1u);
    EXPECT_EQ(Boxes()[0].text, "密码错误，请重新输入");
    EXPECT_EQ(Boxes()[0].caption, "Tarvo在线客服平台");
    EXPECT_EQ(Boxes()[0].type, Box::kOk);
    EXPECT_EQ(form->result(), QDialog::Rejected);
    EXPECT_FALSE(form->IsLoggingIn());
    EXPECT_TRUE(Child<QPushButton>(*form, "Button_Login")->isEnabled());
    EXPECT_TRUE(Child<QWidget>(*form, "Panel_Input")->isEnabled());

    // A refusal without a text (an answer that was no receipt) still says something.
    form->Button_LoginClick();
    // An empty refusal message is replaced with the unknown-error text.
    Deliver(*form, Refused(""));
    EXPECT_EQ(LastBox(), "在登录时遇到了未知错误，请重试！");

    // An old client is offered the download page.
    form->Button_LoginClick();
    auto old = Refused("版本太旧");
    old->oldClient = true;
    Deliver(*form, std::move(old));
    // The question is polled with PumpUntil, and opened_ records the download page that was opened
    // after it was shown.
    EXPECT_TRUE(T::PumpUntil(
        [&] { return Shown("必须下载最新的软件才能登录到Tarvo在线客服平台，是否立即下载？"); }));
    ASSERT_EQ(opened_.size(), 1u);
    EXPECT_EQ(opened_[0], "http://www.tarvo.example//product_download.htm");
}

TEST_F(LoginForm, VerificationPanelAppearsWithThePicture) {
    T::TinyHttpServer server(T::TinyHttpServer::Ok(PngBytes(), "image/png"));
    Load();
    auto form = Make();
    form->show();
    // Client height before the verification panel, used to check how much the panel adds.
    const int height = form->ComputedClientHeight();
    Company(*form)->setEditText("corp");
    Operator(*form)->setEditText("op1");
    Password(*form)->setText("pw");
    form->Button_LoginClick();

    auto result = Refused("请输入验证码");
    result->needVerifyCode = true;
    result->success = true;  // the flag wins: the window stays open
    result->impt = server.BaseUrl() + "/vcode.bmp";
    result->sessionID = "SID7";
    Deliver(*form, std::move(result));
    EXPECT_EQ(LastBox(), "请输入验证码");
    EXPECT_EQ(form->result(), QDialog::Rejected);
    EXPECT_TRUE(form->IsVerifyPanelShown());
    EXPECT_TRUE(Child<QWidget>(*form, "Panel_Verify")->isVisible());
    // The panel adds exactly kVerifyPanelHeight, and the window itself is resized to the new
    // client height.
    EXPECT_EQ(form->ComputedClientHeight(), height + TVelquinLoginForm::kVerifyPanelHeight);
    EXPECT_EQ(form->height(), form->ComputedClientHeight());
    // The picture URL is impt with ";jsessionid=" and the session ID appended: ".../vcode.bmp"
    // with "SID7" gives ".../vcode.bmp;jsessionid=SID7". The server sees that path in its request
    // line.
    EXPECT_EQ(form->VerifyPictureUrl(), server.BaseUrl() + "/vcode.bmp;jsessionid=SID7");
    ASSERT_TRUE(T::PumpUntil([&] { return form->HasVerifyPicture(); }));
    ASSERT_FALSE(server.RequestLines().empty());
    EXPECT_EQ(server.RequestLines()[0], "GET /vcode.bmp;jsessionid=SID7 HTTP/1.1");

    // The next login carries the typed code.
    Child<QLineEdit>(*form, "Edit_VerifyCode")->setText("4k7x");
    form->Button_LoginClick();
    // Two logins, because the first press was also recorded.
    ASSERT_EQ(logins_.size(), 2u);
    EXPECT_EQ(logins_[1].vcode, "4k7x");

    // A body that is no picture is reported, and the window goes on.
    server.SetResponse(T::TinyHttpServer::Ok("<html>error</html>", "text/html"));
    dialogs_->shown.clear();
    // The refresh fetches the picture again; an HTML body does not decode, a box is shown and the
    // earlier picture is dropped.
    form->Label_ShowCodeClick();
    ASSERT_TRUE(T::PumpUntil([&] { return !Boxes().empty(); }));
    EXPECT_EQ(LastBox(), "验证码图片无法显示，请点击“刷新”重新获取。");
    EXPECT_FALSE(form->HasVerifyPicture());

    // A receipt that asks for the code without a text of its own still gets its box, with
    // the receipt's (empty) text rather than the unknown-error text of a refusal.
    server.SetResponse(T::TinyHttpServer::Ok(PngBytes(), "image/png"));
    form->Button_LoginClick();
    auto silent = Refused("");
    silent->needVerifyCode = true;
    silent->impt = server.BaseUrl() + "/vcode.bmp";
    silent->sessionID = "SID8";
    dialogs_->shown.clear();
    Deliver(*form, std::move(silent));
    ASSERT_EQ(Boxes().size(), 1u);
    EXPECT_EQ(LastBox(), "");
    ASSERT_TRUE(T::PumpUntil([&] { return form->HasVerifyPicture(); }));
    // Loading the picture adds no box of its own.
    EXPECT_EQ(Boxes().size(), 1u);
}

TEST_F(LoginForm, VerificationPictureOfAnHttpsServerIsNeverFetchedOverHttp) {
    T::TinyHttpServer server(T::TinyHttpServer::Ok(PngBytes(), "image/png"));
    Load();
    // With an https server, the picture that the test server offers over plain http must not be
    // fetched.
    ServerConfig::Instance().SetCurrentUrl("https://chat.example");
    auto form = Make();
    Company(*form)->setEditText("corp");
    Operator(*form)->setEditText("op1");
    Password(*form)->setText("pw");
    form->Button_LoginClick();
    auto result = Refused("请输入验证码");
    result->needVerifyCode = true;
    result->impt = server.BaseUrl() + "/vcode.bmp";
    result->sessionID = "SID8";
    Deliver(*form, std::move(result));
    EXPECT_TRUE(form->IsVerifyPanelShown());
    // The condition never holds, so this only runs events for 300 ms, long enough for a request to
    // show up; the result is ignored.
    T::PumpUntil([] { return false; }, 300);
    EXPECT_TRUE(server.RequestLines().empty());
    EXPECT_FALSE(form->HasVerifyPicture());
}

TEST_F(LoginForm, ASuccessfulLoginRecordsSavesAndCloses) {
    Load(kRemembered);
    // A business agent is installed so that the success can be recorded in it; it is removed again
    // once the window is gone.
    Velquin::SetBusinessAgent(std::make_unique<Velquin::BusinessAgent>());
    auto form = Make();
    Company(*form)->setEditText("gamma");
    Operator(*form)->setEditText("op3");
    Password(*form)->setText("newpass");
    Remember(*form)->setChecked(true);
    form->Button_LoginClick();
    ASSERT_EQ(logins_.size(), 1u);

    auto result = std::make_unique<LoginDoneEventArgs>();
    result->success = true;
    result->companyID = "gamma";
    result->operatorID = "op3";
    result->oid = "9001";
    result->password = logins_[0].password;
    result->isAdmin = true;
    // A success that gave no server a channel is a failure: the window stays.
    auto channelless = std::make_unique<LoginDoneEventArgs>(*result);
    Deliver(*form, std::move(channelless));
    EXPECT_EQ(LastBox(), Velquin::Loginer::kUnknownErrorText);
    EXPECT_EQ(form->result(), QDialog::Rejected);
    dialogs_->shown.clear();
    form->Button_LoginClick();
    ASSERT_EQ(logins_.size(), 2u);

    // With a server accepted the success closes the window as Accepted, with no box.
    result->changes.push_back(
        {LoginDoneEventArgs::Change::Kind::ServerAccepted, "http://srv.example", "SID-9"});
    Deliver(*form, std::move(result));
    EXPECT_TRUE(Boxes().empty());
    EXPECT_EQ(form->result(), QDialog::Accepted);

    auto& server = ServerConfig::Instance();
    // The update URL is derived from the current server URL with a fixed path appended.
    EXPECT_EQ(server.GetUpdateUrl(),
              server.GetVelquinUrl() + "/product/VelquinUpdate/VelquinUpdate.inf");
    auto& login = LoginConfig::Instance();
    // The new company and operator are appended after the remembered ones and become current.
    // Because remember was checked, the typed password is stored for gamma/op3.
    EXPECT_EQ(login.GetCorpIDs(), (std::vector<std::string>{"alpha", "beta", "gamma"}));
    EXPECT_EQ(login.GetCurCorpID(), "gamma");
    EXPECT_EQ(login.GetOpIDs(), (std::vector<std::string>{"op1", "op2", "op3"}));
    EXPECT_EQ(login.GetCurOpID(), "op3");
    EXPECT_EQ(login.GetPassword("gamma", "op3"), "newpass");

    Velquin::BusinessAgent* agent = Velquin::GetBusinessAgent();
    EXPECT_EQ(agent->GetCompanyId(), "gamma");
    EXPECT_EQ(agent->GetOwnOperator()->OperatorID, "9001");
    // With isAdmin set, the own operator's Role is 5, and oid "9001" becomes its OperatorID.
    EXPECT_EQ(agent->GetOwnOperator()->Role, 5);
    EXPECT_NE(agent->FindOperator("9001"), nullptr);
    form.reset();
    Velquin::SetBusinessAgent(nullptr);

    // Without remember-password a remembered password is forgotten.
    auto again = Make();
    Company(*again)->setEditText("gamma");
    Operator(*again)->setEditText("op3");
    ASSERT_TRUE(again->IsMaskShown());
    Remember(*again)->setChecked(false);
    again->Button_LoginClick();
    auto ok = std::make_unique<LoginDoneEventArgs>();
    ok->success = true;
    Deliver(*again, std::move(ok));
    EXPECT_EQ(again->result(), QDialog::Accepted);
    EXPECT_FALSE(login.GetPassword("gamma", "op3"));
}

// With the secret store unavailable, the remember box is disabled and unchecked and carries a
// tooltip, although the settings say SavePassword=1; no mask is shown either.
TEST_F(LoginForm, WithoutASecretStoreNothingIsRemembered) {
    Load(kRemembered);
    store_->SetAvailable(false);
    auto form = Make();
    EXPECT_FALSE(Remember(*form)->isEnabled());
    EXPECT_FALSE(Remember(*form)->isChecked());
    EXPECT_FALSE(Remember(*form)->toolTip().isEmpty());
    EXPECT_FALSE(form->IsMaskShown());
}

// Clear removes the operator list, the current operator and the stored password of beta/op2, and
// empties the password box, but keeps both companies.
TEST_F(LoginForm, ClearingForgetsOperatorsButKeepsCompanies) {
    Load(kRemembered);
    ASSERT_TRUE(LoginConfig::Instance().SetPassword("beta", "op2", "secret2"));
    auto form = Make();
    form->Button_ClearClick();
    EXPECT_EQ(Operator(*form)->count(), 0);
    EXPECT_EQ(Text(Operator(*form)), "");
    EXPECT_EQ(Password(*form)->text().toStdString(), "");
    auto& login = LoginConfig::Instance();
    EXPECT_TRUE(login.GetOpIDs().empty());
    EXPECT_EQ(login.GetCurOpID(), "");
    EXPECT_EQ(login.GetCorpIDs().size(), 2u);
    EXPECT_FALSE(login.GetPassword("beta", "op2"));
}

TEST_F(LoginForm, NetworkPanelModesSetTheHeight) {
    Load();
    auto form = Make();
    form->show();
    // The +2 is part of the expected closed height. Each open mode adds 30 for the proxy type row;
    // mode 1 adds 38 more for the browser panel, mode 2 adds 88 more for the HTTP panel, and mode
    // 3 adds only the row.
    constexpr int base = TVelquinLoginForm::kBannerHeight + TVelquinLoginForm::kInputPanelHeight +
                         TVelquinLoginForm::kOptionsRowHeight +
                         TVelquinLoginForm::kButtonRowHeight + 2;
    struct Row {
        int mode;
        const char* caption;
        bool browser, http;
        int height;
    };
    const Row rows[] = {
        {0, "网络设置>>", false, false, base},
        {1, "网络设置<<", true, false, base + 30 + 38},
        {2, "网络设置<<", false, true, base + 30 + 88},
        {3, "网络设置<<", false, false, base + 30},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.mode);
        form->ShowNetworkSettings(row.mode);
        EXPECT_EQ(Child<QPushButton>(*form, "Button_Proxy")->text().toStdString(), row.caption);
        EXPECT_EQ(Child<QWidget>(*form, "Panel_ProxyType")->isVisible(), row.mode != 0);
        EXPECT_EQ(Child<QWidget>(*form, "Panel_Browser")->isVisible(), row.browser);
        EXPECT_EQ(Child<QWidget>(*form, "Panel_Http")->isVisible(), row.http);
        EXPECT_EQ(form->height(), row.height);
    }
    // The button opens the panel for the chosen type and closes it again.
    form->ShowNetworkSettings(0);
    // Choosing proxy type 1 while the panel is closed opens it in mode 2. The button then toggles
    // between closed and the mode of the chosen type.
    Child<QComboBox>(*form, "ComboBox_ProxyType")->setCurrentIndex(1);
    EXPECT_EQ(form->NetworkMode(), 2);
    form->Button_ProxyClick();
    EXPECT_EQ(form->NetworkMode(), 0);
    form->Button_ProxyClick();
    EXPECT_EQ(form->NetworkMode(), 2);
}

TEST_F(LoginForm, ProxyTestReportsItsResult) {
    // The test server plays the proxy, so it receives the request meant for the chat server.
    T::TinyHttpServer proxy;
    Load();
    auto form = Make();
    auto* host = Child<QLineEdit>(*form, "Edit_ProxyServer");
    auto* port = Child<QLineEdit>(*form, "Edit_ProxyPort");

    host->setText("127.0.0.1");
    port->setText(QString::number(proxy.Port()));
    form->Button_TestClick();
    // While the test runs, the Test button is disabled; both buttons are enabled again once the
    // result box appears.
    EXPECT_TRUE(form->IsTestingProxy());
    EXPECT_FALSE(Child<QPushButton>(*form, "Button_Test")->isEnabled());
    ASSERT_TRUE(T::PumpUntil([&] { return !Boxes().empty(); }, T::WaitLimitMs(15000)));
    EXPECT_EQ(LastBox(), "代理服务器工作正常！");
    EXPECT_EQ(Boxes().back().caption, kCaption);
    ASSERT_EQ(proxy.RequestLines().size(), 1u);
    // rfind(prefix, 0) can only match at position 0, so comparing it with 0 checks that the
    // request line starts with this absolute-form GET. The tm value that follows changes from run
    // to run.
    EXPECT_EQ(
        proxy.RequestLines()[0].rfind("GET http://127.0.0.1:9/chat/OperatorServer?cmd=327&tm=", 0),
        0u);
    EXPECT_FALSE(form->IsTestingProxy());
    EXPECT_TRUE(Child<QPushButton>(*form, "Button_Test")->isEnabled());
    EXPECT_TRUE(Child<QPushButton>(*form, "Button_Login")->isEnabled());

    // A loopback port with nothing listening makes the test fail, and the failure box follows the
    // success box.
    port->setText(QString::number(T::ClosedLoopbackPort()));
    form->Button_TestClick();
    ASSERT_TRUE(T::PumpUntil([&] { return Boxes().size() == 2; }, T::WaitLimitMs(15000)));
    EXPECT_EQ(LastBox(), "无法通过代理服务器连接到Velquin服务器！");

    // Inputs that cannot be tested never start a test.
    host->setText("");
    form->Button_TestClick();
    EXPECT_EQ(LastBox(), "请输入代理服务器地址！");
    host->setText("h");
    port->setText("x1");
    form->Button_TestClick();
    EXPECT_EQ(LastBox(), "无效的代理服务器端口！");
    EXPECT_FALSE(form->IsTestingProxy());
}

TEST_F(LoginForm, ProtocolUrlLogsInAnOperatorWhoIsNotRemembered) {
    Load(kRemembered);
    // An operator missing from the list turns on Fun_WebLogin and the compact layout, whose height
    // is the picture alone. Both boxes are filled from the argument, and the password box gets the
    // placeholder "580794" because the settings give no WebLoginPassword. The remember box is
    // hidden and unchecked.
    auto form = Make("velquin://operatorID=web1/companyID=webcorp");
    EXPECT_TRUE(Velquin::AppConfig::FunctionConfig::Instance().Fun_WebLogin);
    EXPECT_TRUE(form->IsCompactLayout());
    EXPECT_EQ(form->ComputedClientHeight(), TVelquinLoginForm::kPictureHeight);
    EXPECT_EQ(Text(Operator(*form)), "web1");
    EXPECT_EQ(Text(Company(*form)), "webcorp");
    EXPECT_EQ(Password(*form)->text().toStdString(), "580794");
    EXPECT_FALSE(Remember(*form)->isChecked());
    EXPECT_TRUE(Remember(*form)->isHidden());

    // Calling the timer handler directly starts the automatic login at once, marked ssoLogin.
    form->Timer_WebLoginTimer();
    ASSERT_EQ(logins_.size(), 1u);
    EXPECT_TRUE(logins_[0].ssoLogin);
    EXPECT_EQ(LoginConfig::UnscramblePassword(logins_[0].password), "580794");
    EXPECT_EQ(logins_[0].companyId, "webcorp");
    auto ok = std::make_unique<LoginDoneEventArgs>();
    ok->success = true;
    Deliver(*form, std::move(ok));
    EXPECT_EQ(form->result(), QDialog::Accepted);
    // The placeholder is never remembered.
    EXPECT_FALSE(LoginConfig::Instance().GetPassword("webcorp", "web1"));
}

TEST_F(LoginForm, ProtocolUrlUsesARememberedOperator) {
    Load(kRemembered + std::string("WebLoginPassword=000111\r\n"));
    ASSERT_TRUE(LoginConfig::Instance().SetPassword("beta", "op2", "secret2"));
    // The operator matches the remembered op2 in any letter case. The company box keeps beta
    // rather than the argument's "other", and the stored password is sent instead of a
    // placeholder.
    auto form = Make("VELQUIN://OPERATORID=OP2/companyID=other");
    EXPECT_EQ(Text(Operator(*form)), "op2");
    EXPECT_EQ(Text(Company(*form)), "beta");
    EXPECT_TRUE(form->IsMaskShown());
    form->Timer_WebLoginTimer();
    ASSERT_EQ(logins_.size(), 1u);
    EXPECT_EQ(LoginConfig::UnscramblePassword(logins_[0].password), "secret2");

    // An operator without a remembered password gets the placeholder of the settings.
    auto second = Make("velquin://operatorID=op1");
    // The WebLoginPassword setting replaces the built-in placeholder.
    EXPECT_EQ(Password(*second)->text().toStdString(), "000111");
}

TEST_F(LoginForm, EditionSixTakesOperatorAndTokenFromTheThirdPiece) {
    // This CurProgameVer setting gives the edition 6 behaviour. Operator and token come from the
    // third piece; the argument's companyID is ignored, so the company box keeps the current beta.
    Load(kRemembered + std::string("[General]\r\nCurProgameVer=VER_LUMBREX\r\n"));
    auto form = Make("velquin://operatorID=sso7&token=tk-55/companyID=ignored");
    EXPECT_EQ(Text(Operator(*form)), "sso7");
    EXPECT_EQ(Text(Company(*form)), "beta");
    EXPECT_EQ(form->SingleSignOnToken(), "tk-55");
    form->Timer_WebLoginTimer();
    ASSERT_EQ(logins_.size(), 1u);
    EXPECT_EQ(logins_[0].token, "tk-55");
    EXPECT_TRUE(logins_[0].ssoLogin);

    // A remembered operator of the "&" parts logs in with the token and the placeholder,
    // not with the remembered password.
    ASSERT_TRUE(LoginConfig::Instance().SetPassword("beta", "op2", "secret2"));
    // op2 has a stored password, yet this login sends the token and the placeholder, shows no mask
    // and leaves remember unchecked.
    auto remembered = Make("velquin://operatorID=op2&token=tk-56");
    EXPECT_EQ(Text(Operator(*remembered)), "op2");
    EXPECT_FALSE(remembered->IsMaskShown());
    EXPECT_FALSE(Remember(*remembered)->isChecked());
    remembered->Timer_WebLoginTimer();
    ASSERT_EQ(logins_.size(), 2u);
    EXPECT_EQ(logins_[1].token, "tk-56");
    EXPECT_EQ(LoginConfig::UnscramblePassword(logins_[1].password), "580794");

    // Edition 6 accepts no other way of logging in.
    dialogs_->shown.clear();
    // An empty command line asks for the program to end and shows a box saying that only the
    // protocol way is accepted.
    auto plain = Make(std::string());
    EXPECT_TRUE(plain->TerminateRequested());
    EXPECT_EQ(LastBox(), "登录方式错误，请您使用协议方式登录");
}

TEST_F(LoginForm, ProtocolUrlThatCannotBeUsed) {
    Load(kRemembered);
    // No operator: the automatic login gives up with the window.
    auto empty = Make("velquin://companyID=c");
    EXPECT_TRUE(empty->IsCompactLayout());
    empty->Timer_WebLoginTimer();
    EXPECT_EQ(LastBox(), "信息不完整，登录失败!");
    EXPECT_EQ(empty->result(), QDialog::Rejected);
    EXPECT_TRUE(logins_.empty());

    // No company: the inputs come back so the operator can type it.
    auto noCompany = Make("velquin://operatorID=web2");
    // Without a company the login stops at the ordinary input check and the full layout returns.
    noCompany->Timer_WebLoginTimer();
    EXPECT_EQ(LastBox(), "请输入公司ID！");
    EXPECT_FALSE(noCompany->IsCompactLayout());
    EXPECT_TRUE(logins_.empty());

    // A duplicated item: the link is refused and the window is an ordinary one.
    auto duplicated = Make("velquin://operatorID=a/operatorID=b/companyID=c");
    EXPECT_EQ(LastBox(), "登录链接无效，无法自动登录。\n登录链接中的项目重复: operatorID");
    EXPECT_FALSE(duplicated->IsCompactLayout());
    EXPECT_FALSE(Velquin::AppConfig::FunctionConfig::Instance().Fun_WebLogin);
    EXPECT_EQ(Text(Operator(*duplicated)), "op2");

    // A refused automatic login returns to the ordinary layout.
    auto refused = Make("velquin://operatorID=web3/companyID=c");
    refused->Timer_WebLoginTimer();
    ASSERT_EQ(logins_.size(), 1u);
    Deliver(*refused, Refused("无此客服"));
    EXPECT_EQ(LastBox(), "无此客服");
    EXPECT_FALSE(refused->IsCompactLayout());
}

TEST_F(LoginForm, TheOpenWindowStaysOpenWhenItsLayoutChanges) {
    // The window runs modally as at start; a refused automatic login brings the inputs back
    // while it is open, and the window (and the program) must go on.
    Load(kRemembered);
    // The timers are queued before exec, so their lambdas run inside the modal loop, and Deliver
    // pumps events nested in it. The reference captures stay valid because exec returns only after
    // the inner lambda's reject.
    auto form = Make("velquin://operatorID=web3/companyID=c");
    bool stillOpen = false;
    QTimer::singleShot(0, form.get(), [&] {
        form->Timer_WebLoginTimer();
        Deliver(*form, Refused("无此客服"));
        QTimer::singleShot(50, form.get(), [&] {
            // Read 50 ms after the refusal, when the layout change has already taken place, and
            // before reject hides the window.
            stillOpen = form->isVisible();
            form->reject();
        });
    });
    form->exec();
    EXPECT_TRUE(stillOpen);
    EXPECT_FALSE(form->IsCompactLayout());
    EXPECT_EQ(LastBox(), "无此客服");
}

TEST_F(LoginForm, DomainLoginInEditionFive) {
    using State = Velquin::DomainJoinInfo::State;
    const std::string edition5 = "[General]\r\nCurProgameVer=VER_DRAVESH\r\n";
    Load(kRemembered + edition5);

    // With the domain joined in this edition the window is compact even without an argument to
    // use. The company and the password take the domain login text "kex", and the operator takes
    // the domain user's name.
    auto joined = Make(std::string("velquin://operatorID=x"),
                       Velquin::DomainJoinInfo{State::Joined, "corp.example", "alice"});
    EXPECT_TRUE(joined->IsCompactLayout());
    EXPECT_EQ(Text(Company(*joined)), "kex");
    EXPECT_EQ(Text(Operator(*joined)), "alice");
    EXPECT_EQ(Password(*joined)->text().toStdString(), "kex");
    joined->Timer_WebLoginTimer();
    ASSERT_EQ(logins_.size(), 1u);
    EXPECT_EQ(LoginConfig::UnscramblePassword(logins_[0].password), "kex");
    // A refused domain login ends the window.
    Deliver(*joined, Refused("拒绝"));
    EXPECT_TRUE(Shown("系统登录失败,错误信息:拒绝"));
    EXPECT_EQ(joined->result(), QDialog::Rejected);

    dialogs_->shown.clear();
    // Joined but with no user name, or not joined, asks for the program to end and shows the
    // matching box.
    auto noUser =
        Make(std::string(), Velquin::DomainJoinInfo{State::Joined, "corp.example", std::nullopt});
    EXPECT_TRUE(noUser->TerminateRequested());
    EXPECT_EQ(LastBox(), "系统登录失败,错误信息:获取用户名失败,请登录到域后重试!");

    auto notJoined = Make(std::string(), Velquin::DomainJoinInfo{State::NotJoined, "", "alice"});
    EXPECT_TRUE(notJoined->TerminateRequested());
    EXPECT_EQ(LastBox(), "系统登录失败,错误信息:您还没有登录到域,请登录到域后重试!");

    dialogs_->shown.clear();
    // A default-constructed join state starts no domain login: no box, the ordinary layout with
    // the remembered op2, and an enabled login button.
    auto unknown = Make(std::string(), Velquin::DomainJoinInfo{});
    EXPECT_FALSE(unknown->TerminateRequested());
    EXPECT_FALSE(unknown->IsCompactLayout());
    EXPECT_TRUE(Boxes().empty());
    EXPECT_EQ(Text(Operator(*unknown)), "op2");
    EXPECT_TRUE(Child<QPushButton>(*unknown, "Button_Login")->isEnabled());
}

TEST_F(LoginForm, DomainLoginTextIsASetting) {
    // DomainLoginText replaces "kex" in both the company box and the password box.
    Load("[General]\r\nCurProgameVer=VER_DRAVESH\r\n[Login]\r\nDomainLoginText=acme\r\n");
    auto form = Make(std::string(), Velquin::DomainJoinInfo{Velquin::DomainJoinInfo::State::Joined,
                                                            "corp.example", "bob"});
    EXPECT_EQ(Text(Company(*form)), "acme");
    EXPECT_EQ(Password(*form)->text().toStdString(), "acme");
}
