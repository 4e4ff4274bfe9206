// Every dialog of the console opened on a 1366x768 screen: it is as large as its layout
// needs, lies on the screen, shows its whole title beside the frame's buttons, and no
// caption inside it (label, button, group title) is cut, on any of its tab pages.
// The screen comes from the offscreen platform's configuration (the "dialog.sizes" test
// sets it); on another screen the tests skip.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QAbstractScrollArea>
#include <QApplication>
#include <QDialog>
#include <QFontMetrics>
#include <QGroupBox>
#include <QLabel>
#include <QLayout>
#include <QScreen>
#include <QStatusBar>
#include <QTabWidget>
#include <QTimer>
#include <functional>
#include <memory>
#include <ostream>
#include <set>
#include <string>
#include <vector>

#include "LoginTestSupport.h"
#include "SimSessionFixture.h"
#include "config/AutoResponseConfigurator.h"
#include "config/InputFontStyle.h"
#include "crm/TCRMManager.h"
#include "knowledge/FavorEditor.h"
#include "net/ChannelCall.h"
#include "net/LoginDoneEventArgs.h"
#include "net/MainWindowLink.h"
#include "platform/AsyDelegate.h"
#include "platform/Dialogs.h"
#include "platform/IniFile.h"
#include "platform/MessageTarget.h"
#include "protocol/up/LMUpResponse.h"
#include "session/ReplyRules.h"
#include "session/SessionRecordView.h"
#include "session/VisitorLayout.h"
#include "support/RecordingNotices.h"
#include "ui/chat/dialogs/TAcceptTransferChatForm.h"
#include "ui/chat/dialogs/TAutoResponseForm.h"
#include "ui/chat/dialogs/TEndDialog.h"
#include "ui/chat/dialogs/TFrmUpdateHint.h"
#include "ui/chat/dialogs/TInviteChatOptionForm.h"
#include "ui/chat/dialogs/TPreventForm.h"
#include "ui/chat/dialogs/TTransferChatForm.h"
#include "ui/cobrowse/SelectUrlDialog.h"
#include "ui/evaluation/EvaluationWindow.h"
#include "ui/evaluation/SubjectManagerDialog.h"
#include "ui/knowledge/TAddFavorForm.h"
#include "ui/knowledge/TDirBrowserForm.h"
#include "ui/knowledge/TFAQUrlMgrForm.h"
#include "ui/knowledge/TFFile_Manage.h"
#include "ui/knowledge/TFavorMgrForm.h"
#include "ui/login/TVelquinLoginForm.h"
#include "ui/main/InputFontControl.h"
#include "ui/main/dialogs/PasswordChangeService.h"
#include "ui/main/dialogs/TChangePasswordForm.h"
#include "ui/main/options/TOptionForm.h"
#include "ui/main/shell/QuitFlow.h"
#include "ui/main/visitors/TFilterForm.h"
#include "ui/main/visitors/TFrmConfigGridCols.h"
#include "ui/main/visitors/TFrm_MulSortConfig.h"
#include "ui/platform/QtMessageTarget.h"
#include "ui/records/TAddVisitorCard.h"
#include "ui/records/TCardCategoryManagerForm.h"
#include "ui/records/TCardCategoryViewForm.h"
#include "ui/records/TSearchCardForm.h"
#include "ui/records/TSearchChatForm.h"
#include "ui/sms/TSendSmsMsgForm.h"

namespace Kestrum::Velquin {
namespace {

constexpr int kScreenWidth = 1366;
constexpr int kScreenHeight = 768;
// Room the window manager's frame takes beside the title: icon and three buttons.
constexpr int kTitleFrame = 120;
constexpr int kPanel = 32;     // a desktop panel at the bottom of the screen
constexpr int kTitleBar = 28;  // the window manager's title bar

class NoPasswordChanges : public PasswordChangeService {
public:
    void ActionChangePassword(const std::string&, const std::string&) override {}
    Util::Event<bool>& ChangePasswordDone() override { return done_; }

private:
    Util::Event<bool> done_;
};

// Whether `w` lies inside each of its parents up to `top`, as far as the first scrolled
// viewport (whose content is meant to be larger than it).
bool InsideParents(QWidget* w, QWidget* top) {
    for (QWidget* p = w->parentWidget(); p; p = p->parentWidget()) {
        if (!p->rect().contains(QRect(w->mapTo(p, QPoint(0, 0)), w->size()))) return false;
        auto* area = qobject_cast<QAbstractScrollArea*>(p->parentWidget());
        if (p == top || (area && area->viewport() == p)) break;
    }
    return true;
}

// The captions of `dialog` that show cut as it is now laid out: a label or button smaller
// than its text needs (a word-wrapping label: too low for its lines), a group box narrower
// than its title, or any of them reaching past the edge of a widget it lies in.
std::vector<std::string> CutCaptions(QDialog& dialog) {
    std::vector<std::string> cut;
    for (QWidget* w : dialog.findChildren<QWidget*>()) {
        if (!w->isVisible() || w->objectName().startsWith(QLatin1String("qt_"))) continue;
        QString text;
        QSize needed;
        if (auto* label = qobject_cast<QLabel*>(w)) {
            text = label->text();
            needed = label->wordWrap()
                         ? QSize(0, label->heightForWidth(label->width()))
                         : QSize(label->sizeHint().width(), label->minimumSizeHint().height());
        } else if (auto* button = qobject_cast<QAbstractButton*>(w)) {
            text = button->text();
            needed = QSize(button->sizeHint().width(), button->fontMetrics().height());
        } else if (auto* group = qobject_cast<QGroupBox*>(w)) {
            // A group box's smallest size holds its title beside the frame.
            text = group->title();
            needed = QSize(group->minimumSizeHint().width(), 0);
        }
        if (text.isEmpty()) continue;
        const bool small = w->width() < needed.width() || w->height() < needed.height();
        const bool clipped = !InsideParents(w, &dialog);
        if (!small && !clipped) continue;
        cut.push_back(
            std::string(w->metaObject()->className()) + " " + w->objectName().toStdString() +
            " \"" + text.toStdString() + "\": " + std::to_string(w->width()) + "x" +
            std::to_string(w->height()) +
            (small ? " < " + std::to_string(needed.width()) + "x" + std::to_string(needed.height())
                   : " past its parent's edge"));
    }
    return cut;
}

// The faults of `dialog` as it is shown, on every page of its tab widgets in turn.
std::vector<std::string> SizeFaults(QDialog& dialog) {
    std::vector<std::string> faults;
    QCoreApplication::processEvents();
    if (QLayout* layout = dialog.layout()) {
        const QSize least = layout->totalMinimumSize();
        if (dialog.width() < least.width() || dialog.height() < least.height())
            faults.push_back("smaller than its layout: " + std::to_string(dialog.width()) + "x" +
                             std::to_string(dialog.height()) + " < " +
                             std::to_string(least.width()) + "x" + std::to_string(least.height()));
    }
    const QRect area = dialog.screen()->availableGeometry();
    const QRect frame = dialog.frameGeometry();
    if (!area.contains(frame))
        faults.push_back("off the screen: " + std::to_string(frame.x()) + "," +
                         std::to_string(frame.y()) + " " + std::to_string(frame.width()) + "x" +
                         std::to_string(frame.height()));
    // The same screen with a desktop panel holds less, and the window manager's title bar
    // comes on top of the frame.
    if (frame.height() + kTitleBar > area.height() - kPanel)
        faults.push_back("too high for the screen with a panel: " + std::to_string(frame.height()) +
                         " + " + std::to_string(kTitleBar) + " > " +
                         std::to_string(area.height() - kPanel));
    const QFontMetrics title(QApplication::font("QMdiSubWindowTitleBar"));
    const int titleNeeds = title.horizontalAdvance(dialog.windowTitle()) + kTitleFrame;
    if (dialog.width() < titleNeeds)
        faults.push_back("title \"" + dialog.windowTitle().toStdString() + "\" cut: " +
                         std::to_string(dialog.width()) + " < " + std::to_string(titleNeeds));
    std::set<std::string> cut;
    auto collect = [&] {
        QCoreApplication::processEvents();
        for (std::string& c : CutCaptions(dialog)) cut.insert(std::move(c));
    };
    collect();
    for (QTabWidget* tabs : dialog.findChildren<QTabWidget*>()) {
        if (!tabs->isVisible()) continue;
        const int shown = tabs->currentIndex();
        for (int i = 0; i < tabs->count(); ++i) {
            if (!tabs->isTabVisible(i) || i == shown) continue;
            tabs->setCurrentIndex(i);
            collect();
        }
        tabs->setCurrentIndex(shown);
    }
    for (const std::string& c : cut) faults.push_back("caption cut: " + c);
    return faults;
}

// The dialogs over one session object on the simulated server, whose own operator may do
// everything (so every control a right hides shows), with a record manager on it.
class DialogSize : public Test::SimSessionFixture {
public:
    // The rows of the table build their dialogs over these.
    using SimSessionFixture::agent_;
    using SimSessionFixture::folder_;

    struct Results : Platform::MessageHandler {
        explicit Results(TCRMManager& m) : manager(m) {}
        void HandleMessage(Platform::Message& message) override {
            manager.HandleRecordDone(message);
        }
        TCRMManager& manager;
    };

    void SetUp() override {
        Kestrum::Test::LoginTestApp();
        const QScreen* screen = QGuiApplication::primaryScreen();
        if (!screen || screen->geometry().size() != QSize(kScreenWidth, kScreenHeight))
            GTEST_SKIP() << "needs a 1366x768 screen (the dialog.sizes test gives one)";
        started_ = true;
        Platform::SetDialogs(std::make_unique<Platform::RecordingDialogs>());
        target_ = std::make_shared<Platform::ManualMessageTarget>([this](Platform::Message& m) {
            if (RunChannelCall(m)) return;
            if (m.id == Platform::Msg::kUpResponse)
                agent_->LMUpResponseHander(m.payload.Take<LMUpResponse>());
        });
        MainWindowLink::Global()->Set(target_);
        SimSessionFixture::SetUp();
        if (HasFatalFailure()) return;
        Operator* me = agent_->GetOwnOperator();
        me->Name = "演示客服";
        me->Role = Operator::kRoleAdministrator;
        Visitor* v = agent_->AddVisitor("v1");
        v->ServerUrl = sim_.BaseUrl();
        v->Ckid = "ck1";
        agent_->SetCurVisitor(v);
        view_ = std::make_unique<SessionRecordView>(*agent_);
        manager_.SetSession(view_.get());
        manager_.SetResultWindow(&window_);
    }
    void TearDown() override {
        if (!started_) return;
        manager_.Stop();
        manager_.SetSession(nullptr);
        view_.reset();
        autoResponse_.reset();
        SimSessionFixture::TearDown();
        target_->Close();
        MainWindowLink::Global()->Reset();
        Platform::SetDialogs(nullptr);
    }

    bool started_ = false;  // not skipped
    std::shared_ptr<Platform::ManualMessageTarget> target_;
    TCRMManager manager_;
    std::unique_ptr<SessionRecordView> view_;
    Results results_{manager_};
    QObject owner_;
    Ui::QtMessageTarget window_{&owner_, &results_};
    // What some dialogs edit in place; it outlives them.
    NoPasswordChanges passwords_;
    Kestrum::Test::RecordingSoundPlayer player_;
    std::unique_ptr<AutoResponseConfigurator> autoResponse_;
    FavorEditor favourites_{nullptr};
    ColumnLayout columns_ = ParseColumnLayout("访客ID=60,次数=30");
};

// One dialog as the console opens it: `make` builds it and the test shows it; `ready`,
// when set, puts it into the state the row is about once it shows. A dialog that exists
// only while it runs modally is opened by `run` instead and measured inside its loop.
struct DialogCase {
    const char* name;
    std::function<std::unique_ptr<QDialog>(DialogSize&)> make;
    std::function<void(QDialog&)> ready;
    std::function<void()> run;
};

using Make = std::unique_ptr<QDialog>;

void PrintTo(const DialogCase& row, std::ostream* out) {
    *out << row.name;
}

// Clicks the dialog's button named `name`, as the operator would to change its state.
std::function<void(QDialog&)> Click(const char* name) {
    return [name](QDialog& dialog) {
        auto* button = dialog.findChild<QAbstractButton*>(QString::fromLatin1(name));
        ASSERT_NE(button, nullptr) << name;
        button->click();
    };
}

// The end dialog as the chat pane prepares it.
Make EndChatDialog(bool questionnaireSent) {
    auto dialog = std::make_unique<TEndDialog>();
    dialog->Prepare("\r  您确定要关闭当前对话?",
                    QString::fromUtf8(kReplyNoticeCaption.data(), kReplyNoticeCaption.size()), 2,
                    questionnaireSent);
    return dialog;
}

const std::vector<DialogCase>& Cases() {
    static const std::vector<DialogCase> cases = {
        {"TransferChat",
         [](DialogSize& f) -> Make {
             return std::make_unique<TTransferChatForm>(*f.agent_, TTransferChatForm::kTransfer,
                                                        std::vector<std::string>{});
         }},
        {"CooperateChat",
         [](DialogSize& f) -> Make {
             return std::make_unique<TTransferChatForm>(*f.agent_, TTransferChatForm::kCooperate,
                                                        std::vector<std::string>{});
         }},
        {"TransferToGroup",
         [](DialogSize& f) -> Make {
             return std::make_unique<TTransferChatForm>(*f.agent_, TTransferChatForm::kTransfer,
                                                        std::vector<std::string>{});
         },
         Click("RadioButton_ToGroup")},
        {"AcceptTransfer",
         [](DialogSize&) -> Make {
             auto dialog = std::make_unique<TAcceptTransferChatForm>();
             dialog->SetTransferReason(QString::fromUtf8("访客询问批量采购的报价，请销售组接待。"));
             return dialog;
         }},
        {"RefuseTransfer",
         [](DialogSize&) -> Make { return std::make_unique<TAcceptTransferChatForm>(); },
         Click("RadioButton_Refuse")},
        {"InviteOptions",
         [](DialogSize&) -> Make { return std::make_unique<TInviteChatOptionForm>(); }},
        {"Prevent", [](DialogSize&) -> Make { return std::make_unique<TPreventForm>(); }},
        {"EndChat", [](DialogSize&) -> Make { return EndChatDialog(false); }},
        {"EndChatQuestionnaireSent", [](DialogSize&) -> Make { return EndChatDialog(true); }},
        {"Quit",
         {},
         {},
         [] {
             RunEndDialog(nullptr, QuitQuestionFor(3, 12, 2).text, QString::fromUtf8("请选择"), 0);
         }},
        {"UpdateHint", [](DialogSize&) -> Make { return std::make_unique<TFrmUpdateHint>(); }},
        {"SystemNotice",
         [](DialogSize&) -> Make {
             auto hint = std::make_unique<TFrmUpdateHint>();
             hint->Prepare(QString::fromUtf8("系统将于今晚22:00维护，请提前保存对话记录。"));
             return hint;
         }},
        {"AutoResponse",
         [](DialogSize& f) -> Make {
             f.autoResponse_ = std::make_unique<AutoResponseConfigurator>(
                 Platform::IniFile(f.folder_->File("auto.ini")));
             return std::make_unique<TAutoResponseForm>(*f.autoResponse_, nullptr);
         }},
        {"SelectUrl",
         [](DialogSize& f) -> Make {
             return std::make_unique<SelectUrlDialog>(f.agent_->CannedUrlLibrary.get());
         }},
        {"ChangePassword",
         [](DialogSize& f) -> Make { return std::make_unique<TChangePasswordForm>(f.passwords_); }},
        {"Options",
         [](DialogSize& f) -> Make {
             auto form = std::make_unique<TOptionForm>(f.player_);
             form->SetPrivilege(true);
             return form;
         }},
        {"Login", [](DialogSize&) -> Make { return std::make_unique<TVelquinLoginForm>(); }},
        {"LoginWithProxy",
         [](DialogSize&) -> Make { return std::make_unique<TVelquinLoginForm>(); },
         [](QDialog& d) { static_cast<TVelquinLoginForm&>(d).ShowNetworkSettings(2); }},
        {"LoginWithVerificationCode",
         [](DialogSize&) -> Make { return std::make_unique<TVelquinLoginForm>(); },
         [](QDialog& dialog) {
             // The server's answer that asks for the code (its picture is not found).
             auto& form = static_cast<TVelquinLoginForm&>(dialog);
             auto answer = std::make_unique<LoginDoneEventArgs>();
             answer->needVerifyCode = true;
             answer->success = true;
             answer->impt = "http://127.0.0.1:9/vcode.bmp";
             answer->sessionID = "SID7";
             ASSERT_TRUE(Platform::PostAsyDelegate(form.Target(), "OnLoginDoneImpl", 0,
                                                   Platform::Payload(std::move(answer))));
             ASSERT_TRUE(Kestrum::Test::PumpUntil([&] { return form.IsVerifyPanelShown(); }));
         }},
        {"SubjectManager",
         [](DialogSize& f) -> Make {
             return std::make_unique<SubjectManagerDialog>(*f.agent_, f.manager_);
         }},
        {"Evaluation",
         [](DialogSize& f) -> Make {
             return std::make_unique<EvaluationWindow>(*f.agent_, f.manager_);
         }},
        {"AddVisitorCard",
         [](DialogSize& f) -> Make {
             return std::make_unique<TAddVisitorCard>(f.manager_, *f.agent_);
         }},
        {"CardCategoryManager",
         [](DialogSize& f) -> Make {
             return std::make_unique<TCardCategoryManagerForm>(f.manager_);
         }},
        {"CardCategory",
         [](DialogSize&) -> Make { return std::make_unique<TCardCategoryViewForm>(); }},
        {"CardSearch",
         [](DialogSize& f) -> Make {
             return std::make_unique<TSearchCardForm>(f.manager_, [] {
                 return std::vector<std::string>{"客服甲", "客服乙"};
             });
         }},
        {"ChatSearch",
         [](DialogSize& f) -> Make { return std::make_unique<TSearchChatForm>(f.manager_); }},
        {"ChatSearchCustomConditions",
         [](DialogSize& f) -> Make { return std::make_unique<TSearchChatForm>(f.manager_); },
         Click("RadioButton2")},
        {"SendSms",
         [](DialogSize&) -> Make {
             return std::make_unique<TSendSmsMsgForm>(
                 [](const std::string&, const std::string&) {});
         }},
        {"LibraryManager",
         [](DialogSize& f) -> Make { return std::make_unique<TFAQUrlMgrForm>(*f.agent_, 0); }},
        {"AddFavourite",
         [](DialogSize& f) -> Make { return std::make_unique<TAddFavorForm>(*f.agent_); }},
        {"FavouriteOrganiser",
         [](DialogSize& f) -> Make { return std::make_unique<TFavorMgrForm>(*f.agent_); }},
        {"FavouriteFolder",
         [](DialogSize& f) -> Make { return std::make_unique<TDirBrowserForm>(f.favourites_); }},
        {"SharedFiles",
         [](DialogSize& f) -> Make { return std::make_unique<TFFile_Manage>(*f.agent_, 1); }},
        {"SortColumns",
         [](DialogSize&) -> Make {
             return std::make_unique<TFrm_MulSortConfig>(
                 std::vector<std::string>{"状态", "访客ID", "IP地址", "来源网页"},
                 std::vector<std::string>{"访客ID"}, true);
         }},
        {"GridColumns",
         [](DialogSize& f) -> Make {
             return std::make_unique<TFrmConfigGridCols>(
                 f.columns_, ParseColumnLayout("访客ID=60,次数=60,语种=60,IP地址=90"));
         }},
        {"Filter", [](DialogSize&) -> Make { return std::make_unique<TFilterForm>(); }},
        {"Font", {}, {}, [] { InputFontControl::RunDialog(nullptr, AppConfig::InputFontStyle{}); }},
    };
    return cases;
}

class DialogSizeTest : public DialogSize, public ::testing::WithParamInterface<DialogCase> {};

}  // namespace

TEST_P(DialogSizeTest, FitsItsContentTitleAndScreen) {
    const DialogCase& row = GetParam();
    std::vector<std::string> faults = {"no dialog opened"};
    auto measure = [&](QDialog& dialog) {
        if (row.ready) row.ready(dialog);
        faults = SizeFaults(dialog);
        if (!faults.empty()) faults.insert(faults.begin(), dialog.metaObject()->className());
    };
    if (row.run) {
        QObject alive;  // the measuring turn goes with the test
        QTimer::singleShot(0, &alive, [&] {
            if (auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget())) {
                measure(*dialog);
                dialog->reject();
            }
        });
        row.run();
    } else {
        std::unique_ptr<QDialog> dialog = row.make(*this);
        ASSERT_NE(dialog, nullptr);
        dialog->show();
        measure(*dialog);
    }
    EXPECT_TRUE(faults.empty()) << ::testing::PrintToString(faults);
}

// "常用文件管理" has its status bar under the buttons all the time, its one panel empty
// while no upload is under way.
TEST_F(DialogSize, SharedFilesShowTheirStatusBarAlways) {
    TFFile_Manage dialog(*agent_, 1);
    dialog.show();
    QCoreApplication::processEvents();
    const QAbstractButton* close = nullptr;
    for (auto* button : dialog.findChildren<QAbstractButton*>())
        if (button->text() == QString::fromUtf8("关闭窗口")) close = button;
    ASSERT_NE(close, nullptr);
    const auto* status = dialog.findChild<QStatusBar*>();
    ASSERT_NE(status, nullptr);
    EXPECT_TRUE(status->isVisible());
    EXPECT_GT(status->geometry().top(), close->geometry().bottom());
    EXPECT_LE(status->geometry().bottom(), dialog.rect().bottom());
    EXPECT_GT(status->height(), 0);
    EXPECT_TRUE(dialog.StatusText().isEmpty());
}

INSTANTIATE_TEST_SUITE_P(Dialogs, DialogSizeTest, ::testing::ValuesIn(Cases()),
                         [](const ::testing::TestParamInfo<DialogCase>& info) {
                             return std::string(info.param.name);
                         });

}  // namespace Kestrum::Velquin
