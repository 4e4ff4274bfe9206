/*
 * Edits the invitation settings in GeneralConfig: whether the default or a custom invitation is
 * used, and the custom text, with a web view for the style. SetMode must run before the dialog is
 * shown. It loads both values, sends LMUW314Invlited through the ViewNavigator that wraps the
 * view, and sets the enabled states. OK stays disabled until the view's loadFinished reports
 * success. Memo edits are pushed into the page by script, and OnSave writes both values back and
 * accepts.
 */
#include "ui/chat/dialogs/TInviteChatOptionForm.h"

#include <QCheckBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>
#include <QWebEnginePage>
#include <QWebEngineView>

#include "config/GeneralConfig.h"
#include "session/webtabs/WebTabCommands.h"
#include "ui/chat/dialogs/DialogParts.h"
#include "ui/chat/dialogs/ServerPageView.h"
#include "ui/widgets/FormUi.h"

namespace Kestrum::Velquin {
namespace {

using FormUi::Name;
using FormUi::U;

}  // namespace

TInviteChatOptionForm::TInviteChatOptionForm(QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint |
                          Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint) {
    setObjectName(QStringLiteral("InviteChatOptionForm"));
    setWindowTitle(U("访客邀请设置"));
    setModal(true);

    top_ = PlainLabel("请选择您的邀请类型:           ", this);
    top_->setObjectName(QStringLiteral("LabelTop"));
    default_ = new QRadioButton(U("使用系统默认系统设置(系统默认值)"), this);
    default_->setObjectName(QStringLiteral("RadioButtonDefault"));
    userSet_ = new QRadioButton(U("使用自定义邀请设置"), this);
    userSet_->setObjectName(QStringLiteral("RadioButtonUserSet"));

    group_ = new QGroupBox(U("自定义设置"), this);
    group_->setObjectName(QStringLiteral("GroupBox1"));
    QLabel* textLabel = PlainLabel("邀请访客时显示以下文字:", group_);
    memo_ = new QPlainTextEdit(group_);
    memo_->setObjectName(QStringLiteral("Memo"));
    memo_->setFixedHeight(60);
    textLabel->setBuddy(memo_);
    QLabel* styleLabel = PlainLabel("邀请访客时使用以下风格:", group_);
    browser_ = NewServerPageView(group_);
    browser_->setObjectName(QStringLiteral("CppWebBrowser1"));
    preview_ = new QCheckBox(U("显示预览效果"), group_);
    preview_->setObjectName(QStringLiteral("CheckBoxPreview"));
    auto* groupLayout = new QVBoxLayout(group_);
    groupLayout->addWidget(textLabel);
    groupLayout->addWidget(memo_);
    groupLayout->addWidget(styleLabel);
    groupLayout->addWidget(browser_, 1);
    groupLayout->addWidget(preview_);

    save_ = new QPushButton(U("确定"), this);
    save_->setObjectName(QStringLiteral("ButtonSave"));
    save_->setDefault(true);
    cancel_ = new QPushButton(U("取消"), this);
    cancel_->setObjectName(QStringLiteral("ButtonCancel"));
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(save_);
    buttons->addWidget(cancel_);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(top_);
    layout->addWidget(default_);
    layout->addWidget(userSet_);
    layout->addWidget(group_, 1);
    layout->addLayout(buttons);
    // The size is fixed, and the view's stretch of 1 in both layouts makes it absorb all remaining
    // height.
    setFixedSize(727, 527);

    Name(default_, default_->text());
    Name(userSet_, userSet_->text());
    Name(group_, group_->title());
    Name(memo_, textLabel->text());
    Name(browser_, styleLabel->text());
    Name(preview_, preview_->text());
    Name(save_, save_->text());
    Name(cancel_, cancel_->text());

    // The navigator is owned by the dialog and wraps the view that SetMode drives.
    navigator_ = std::make_unique<ViewNavigator>(browser_);
    // Both radios share a parent and exclude each other, so toggled on default_ fires for either
    // choice.
    connect(default_, &QRadioButton::toggled, this, [this] { OnKindChanged(); });
    connect(memo_, &QPlainTextEdit::textChanged, this, [this] { OnMemoChanged(); });
    // OK waits for the invitation page and stays off when it could not be loaded.
    connect(browser_, &QWebEngineView::loadFinished, this,
            [this](bool ok) { save_->setEnabled(ok); });
    connect(save_, &QPushButton::clicked, this, [this] { OnSave(); });
    connect(cancel_, &QPushButton::clicked, this, &QDialog::reject);
}

TInviteChatOptionForm::~TInviteChatOptionForm() = default;

void TInviteChatOptionForm::SetMode(int mode) {
    mode_ = mode;
    const auto& general = AppConfig::GeneralConfig::Instance();
    {
        // Filling the memo is no edit: the preview gets the text once the page is there.
        QSignalBlocker block(memo_);
        memo_->setPlainText(QString::fromStdString(general.GetInvitedChatHint()));
    }
    (general.GetIsUserSetInvite() ? userSet_ : default_)->setChecked(true);
    preview_->hide();
    // OK is re-disabled on each SetMode, so it always waits for this load.
    save_->setEnabled(false);
    LMUW314Invlited().Send(*navigator_);
    OnKindChanged();
}

void TInviteChatOptionForm::OnKindChanged() {
    const bool custom = userSet_->isChecked();
    // findChildren is recursive, so every label, the memo, the view and the preview box follow the
    // choice, while the group box keeps its own state.
    for (QWidget* child : group_->findChildren<QWidget*>()) child->setEnabled(custom);
}

void TInviteChatOptionForm::OnMemoChanged() {
    // While the view is not visible, the edit runs no script.
    if (!browser_->isVisible()) return;
    // The result is not needed: a page without the function answers false.
    browser_->page()->runJavaScript(InviteContentScript(memo_->toPlainText()));
}

void TInviteChatOptionForm::OnSave() {
    auto& general = AppConfig::GeneralConfig::Instance();
    // Both values are stored whichever radio is chosen, so the custom text survives a switch to
    // the default.
    general.SetIsUserSetInvite(userSet_->isChecked());
    general.SetInvitedChatHint(memo_->toPlainText().toStdString());
    accept();
}

}  // namespace Kestrum::Velquin
