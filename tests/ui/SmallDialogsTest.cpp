/*
 * Tests the password-change dialog, the end-of-session dialog and the notice window. The password
 * dialog checks its input in a fixed order and then waits for the session's answer.
 * FakePasswordService stands in for the session: it records each request and owns the done event
 * that the test raises to deliver the answer. The end-of-session dialog is driven through its
 * modes, buttons and questionnaire option. The notice window must show text exactly as given.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <string>
#include <vector>

#include "LoginTestSupport.h"
#include "ui/main/dialogs/TChangePasswordForm.h"
#include "ui/chat/dialogs/TEndDialog.h"
#include "ui/chat/dialogs/TFrmUpdateHint.h"

namespace Kestrum::Velquin {
namespace {

namespace T = Kestrum::Test;

// The session's side of a password change: records the requests; the test raises the
// answer.
class FakePasswordService : public PasswordChangeService {
public:
    // Only records the pair; no answer comes until the test raises done.
    void ActionChangePassword(const std::string& oldPassword,
                              const std::string& newPassword) override {
        requests.emplace_back(oldPassword, newPassword);
    }
    // The dialog attaches to this event while it is shown; tests read IsSet to see whether it
    // still listens.
    Util::Event<bool>& ChangePasswordDone() override { return done; }
    std::vector<std::pair<std::string, std::string>> requests;
    Util::Event<bool> done;
};

// Each row fails at the first check it breaks, so each message proves the order of checks; a null
// message means the input passes.
TEST(ChangePassword, ChecksInOrder) {
    struct Row {
        const char *oldPw, *newPw, *confirm, *message;  // null: passes
    };
    const std::vector<Row> rows = {
        {"", "", "", "请输入密码！"},
        {"o", "", "x", "请输入新密码！"},
        {"o", "abc123", "", "请输入确认新密码！"},
        {"o", "ab123", "ab123", "至少输入6位密码，请修改重试"},
        {"o", "abc123", "abC123", "两次输入的新密码不一致！"},
        {"o", "123456", "123456", "密码为数字和字母的组合，请重新设置！"},
        {"o", "abcdef", "abcdef", "密码为数字和字母的组合，请重新设置！"},
        {"o", "abc123", "abc123", nullptr},
        {"o", "12345.", "12345.", nullptr},
        // Three Chinese characters are six bytes: long enough, but no digit.
        {"o", "密码好", "密码好", "密码为数字和字母的组合，请重新设置！"},
        {"o", "密码1", "密码1", "至少输入6位密码，请修改重试"},
        {"o", "密码好1", "密码好1", nullptr},
        // Characters GBK lacks count two bytes each.
        {"o", "😀😀1", "😀😀1", "至少输入6位密码，请修改重试"},
        {"o", "😀😀😀1", "😀😀😀1", nullptr},
    };
    for (const Row& row : rows) {
        // CheckInput returns null when all checks pass, otherwise the message for the first
        // failure.
        const char* got = TChangePasswordForm::CheckInput(row.oldPw, row.newPw, row.confirm);
        EXPECT_EQ(std::string(got ? got : "(passes)"),
                  std::string(row.message ? row.message : "(passes)"))
            << row.newPw;
    }
    // Counted in GBK bytes: "a" is one byte, the Chinese character two, and the emoji, which GBK
    // lacks, two, giving 5.
    EXPECT_EQ(TChangePasswordForm::GbkLength("a密😀"), 5u);
}

class SmallDialogs : public T::LoginFixture {
protected:
    void SetUp() override {
        T::LoginFixture::SetUp();
        // The questionnaire choice carries over from one dialog to the next, so it is reset before
        // each test.
        TEndDialog::ResetQuestionnaireChoice();
    }
};

TEST_F(SmallDialogs, ChangePasswordWaitsForTheAnswer) {
    FakePasswordService service;
    auto form = std::make_unique<TChangePasswordForm>(service);
    form->show();
    EXPECT_EQ(form->windowTitle().toStdString(), "修改密码");
    // Showing the form is enough to attach it to the done event.
    EXPECT_TRUE(service.done.IsSet());
    EXPECT_EQ(form->NewPassword()->echoMode(), QLineEdit::Password);

    form->OldPassword()->setText("old");
    form->NewPassword()->setText("abc12");
    form->Confirmation()->setText("abc12");
    // Five characters fail the length check before any request is sent, and the edits keep their
    // text.
    form->ActionOkExecute();
    EXPECT_EQ(LastBox(), "至少输入6位密码，请修改重试");
    EXPECT_EQ(form->NewPassword()->text(), QStringLiteral("abc12"));  // input kept
    EXPECT_TRUE(service.requests.empty());

    // Three Chinese characters plus "abc1" make ten GBK bytes with letters and a digit, so this
    // input passes and is sent.
    form->NewPassword()->setText("新密码abc1");
    form->Confirmation()->setText("新密码abc1");
    form->ActionOkExecute();
    ASSERT_EQ(service.requests.size(), 1u);
    EXPECT_EQ(service.requests[0], (std::pair<std::string, std::string>{"old", "新密码abc1"}));
    EXPECT_TRUE(form->IsWaiting());
    EXPECT_FALSE(form->OkButton()->isEnabled());
    // While waiting, OK is disabled and a wait cursor is set for the whole application.
    EXPECT_EQ(QApplication::overrideCursor()->shape(), Qt::WaitCursor);

    // Refused: a box once the event has run, the input stays.
    service.done.Raise(false);
    EXPECT_FALSE(form->IsWaiting());
    EXPECT_TRUE(form->OkButton()->isEnabled());
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);
    // The failure box appears only once the event loop runs, so the test pumps events until it
    // shows up.
    ASSERT_TRUE(T::PumpUntil([&] { return LastBox() == "修改密码失败，请重新输入！"; }));
    EXPECT_EQ(Boxes().back().caption, "Tarvo在线客服平台通知");
    EXPECT_TRUE(form->isVisible());
    EXPECT_EQ(form->Confirmation()->text(), QString::fromUtf8("新密码abc1"));

    // Accepted: the dialog closes and listens no more.
    form->ActionOkExecute();
    service.done.Raise(true);
    EXPECT_EQ(form->result(), QDialog::Accepted);
    EXPECT_FALSE(form->isVisible());
    EXPECT_FALSE(service.done.IsSet());
}

TEST_F(SmallDialogs, ChangePasswordClosedWhileWaitingDropsTheAnswer) {
    FakePasswordService service;
    auto form = std::make_unique<TChangePasswordForm>(service);
    form->show();
    form->OldPassword()->setText("old");
    form->NewPassword()->setText("abc123");
    form->Confirmation()->setText("abc123");
    form->ActionOkExecute();
    form->reject();  // "取消" works while waiting
    EXPECT_FALSE(service.done.IsSet());
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);
    // An answer arriving after the cancel must produce no box.
    service.done.Raise(false);
    QCoreApplication::processEvents();
    EXPECT_TRUE(Boxes().empty());
    // Shown again: empty edits, listening again.
    form->show();
    EXPECT_TRUE(form->OldPassword()->text().isEmpty());
    EXPECT_TRUE(service.done.IsSet());
    // Destroying the form detaches it from the event.
    form.reset();
    EXPECT_FALSE(service.done.IsSet());
}

TEST_F(SmallDialogs, EndDialogModes) {
    struct Row {
        int mode;
        bool pushed;
        bool evaluate;
        std::string enter;
        bool questionnaire;
        int panelLeft;
        int height;
    };
    // Mode 0 adds the evaluate button and pushes the OK/Cancel panel to x 128. Mode 2 shows the
    // questionnaire line, making the dialog 142 high instead of 110.
    const std::vector<Row> rows = {
        {0, false, true, "立即退出", false, 128, 110},
        {1, false, false, "立即退出", false, 48, 110},
        {2, false, false, "确定", true, 48, 142},
    };
    for (const Row& row : rows) {
        TEndDialog dialog;
        dialog.Prepare(QString::fromUtf8("还有访客在等待评估"), QString::fromUtf8("请选择"),
                       row.mode, row.pushed);
        SCOPED_TRACE("mode " + std::to_string(row.mode));
        EXPECT_EQ(dialog.windowTitle().toStdString(), "请选择");
        EXPECT_EQ(dialog.Text()->text().toStdString(), "还有访客在等待评估");
        EXPECT_EQ(dialog.EvaluateButton()->isVisibleTo(&dialog), row.evaluate);
        EXPECT_EQ(dialog.EnterButton()->text().toStdString(), row.enter);
        EXPECT_EQ(dialog.QuestionnairePanel()->isVisibleTo(&dialog), row.questionnaire);
        EXPECT_EQ(dialog.OkCancelPanel()->x(), row.panelLeft);
        EXPECT_EQ(dialog.height(), row.height);
        // Cancel is the default button in every mode.
        EXPECT_TRUE(dialog.CancelButton()->isDefault());
    }
    // Each button's result.
    for (auto [button, expected] : {std::pair{0, 0}, std::pair{1, 1}, std::pair{2, 2}}) {
        TEndDialog dialog;
        dialog.Prepare("t", "c", 0, false);
        dialog.show();
        QPushButton* b[] = {dialog.CancelButton(), dialog.EnterButton(), dialog.EvaluateButton()};
        b[button]->click();
        EXPECT_EQ(dialog.result(), expected);
    }
}

TEST_F(SmallDialogs, EndDialogQuestionnaireChoiceCarriesOver) {
    {
        TEndDialog dialog;
        dialog.Prepare("t", "c", 2, false);
        dialog.show();
        EXPECT_TRUE(dialog.Questionnaire()->isChecked());
        // Unchecking here is remembered, so the next dialog starts unchecked.
        dialog.Questionnaire()->click();
        EXPECT_FALSE(dialog.QuestionnaireChecked());
    }
    {
        TEndDialog dialog;
        dialog.Prepare("t", "c", 2, false);
        EXPECT_FALSE(dialog.Questionnaire()->isChecked());
    }
    // Already pushed: visible, disabled, unchecked, says so.
    TEndDialog pushed;
    pushed.Prepare("t", "c", 2, true);
    EXPECT_TRUE(pushed.Questionnaire()->isVisibleTo(&pushed));
    EXPECT_FALSE(pushed.Questionnaire()->isEnabled());
    EXPECT_FALSE(pushed.Questionnaire()->isChecked());
    EXPECT_EQ(pushed.Questionnaire()->text().toStdString(), "您已推送过调查表了！");
    // Without the questionnaire tool button: no questionnaire line at all.
    TEndDialog none;
    // Hiding must happen before Prepare; the dialog then keeps the 110 height with a zero-high
    // questionnaire panel.
    none.HideQuestionnaire();
    none.Prepare("t", "c", 2, true);
    EXPECT_FALSE(none.Questionnaire()->isVisibleTo(&none));
    EXPECT_EQ(none.height(), 110);
    EXPECT_EQ(none.QuestionnairePanel()->height(), 0);
}

TEST_F(SmallDialogs, NoticeWindowShowsTheTextAsItIs) {
    TFrmUpdateHint hint;
    // Markup and script must reach the read-only memo unchanged, as plain text.
    hint.Prepare(QStringLiteral("<b>x</b>\n<script>alert(1)</script>"));
    EXPECT_EQ(hint.Memo()->toPlainText(), QStringLiteral("<b>x</b>\n<script>alert(1)</script>"));
    EXPECT_TRUE(hint.Memo()->isReadOnly());
    EXPECT_EQ(hint.windowTitle().toStdString(), "Tarvo在线客服平台通知消息");
    EXPECT_FALSE(hint.Picture()->isVisibleTo(&hint));
    EXPECT_FALSE(hint.DontShowAgain()->isVisibleTo(&hint));
    EXPECT_EQ(hint.size(), QSize(438, 310));
    EXPECT_EQ(hint.Memo()->y(), 20);
    EXPECT_TRUE(hint.windowFlags() & Qt::WindowStaysOnTopHint);
    // The screenshot is saved only when this environment variable is set; otherwise nothing is
    // written.
    const char* dir = std::getenv("VELQUIN_SHOT_DIR");
    if (dir) hint.grab().save(QString::fromUtf8(dir) + "/updatehint.png");
}

}  // namespace
}  // namespace Kestrum::Velquin
