/*
 * Builds the automatic-response settings dialog on top of an AutoResponseConfigurator that it
 * reads and writes by reference. The constructor lays out two groups and passes each control, with
 * a label text, to Name. It connects the check boxes to UpdateEnabled and the "表情" buttons to
 * PickFace, then ends with Load, which copies the settings into the controls. "确定" runs Store,
 * which copies the controls back and calls Save, before accept; "取消" rejects and leaves the
 * settings alone. When the settings report server management, Load fills the reply group with the
 * server's replies and disables it, and Store skips every reply field.
 */
#include "ui/chat/dialogs/TAutoResponseForm.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QSpinBox>
#include <QToolButton>
#include <QVBoxLayout>

#include "config/AutoResponseConfigurator.h"
#include "face/TRichFace.h"
#include "platform/Dialogs.h"
#include "ui/chat/dialogs/DialogParts.h"
#include "ui/widgets/FacePicker.h"
#include "ui/widgets/FaceTextEdit.h"
#include "ui/widgets/FormUi.h"

namespace Kestrum::Velquin {
namespace {

using FormUi::Name;
using FormUi::Q;
using FormUi::U;

// Load uses this face set when it replaces typed codes, and PickFace uses it to look up the
// picker's faces, so the two always work on the same set.
constexpr const char* kAutoResponseFaceSet = "tarvo";

// The range also bounds setValue, because QSpinBox clamps to it. For example, a stored timeout of
// 0 in a 1..600 box shows as 1, and Store then writes 1 back.
QSpinBox* Spin(int from, int to, QWidget* parent) {
    auto* spin = new QSpinBox(parent);
    spin->setRange(from, to);
    return spin;
}

// The button is checkable so it can stay pressed while the picker is open. Name receives the
// button's own text "表情".
QToolButton* FaceButton(const char* objectName, QWidget* parent) {
    auto* button = new QToolButton(parent);
    button->setObjectName(QString::fromLatin1(objectName));
    button->setText(U("表情"));
    button->setCheckable(true);
    Name(button, button->text());
    return button;
}

// The text goes through QString so that trimmed() removes leading and trailing whitespace,
// including newlines, from the edit's code text. For example, "  hi\n" is stored as "hi".
std::string TrimmedCodeText(const FaceTextEdit* edit) {
    return QString::fromStdString(edit->CodeText()).trimmed().toStdString();
}

}  // namespace

TAutoResponseForm::TAutoResponseForm(AutoResponseConfigurator& settings, const TRichFace* faces,
                                     QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint |
                          Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint),
      settings_(settings),
      faces_(faces) {
    setObjectName(QStringLiteral("AutoResponseForm"));
    setWindowTitle(U("自动应答设置"));
    setModal(true);

    // Automatic acceptance: kept through the dialog, not offered.
    auto* pickGroup = new QGroupBox(U("自动接受设置"), this);
    pickGroup->setObjectName(QStringLiteral("GroupBox2"));
    Name(pickGroup, pickGroup->title());
    autoPick_ = new QCheckBox(U("当访客请求对话超过"), pickGroup);
    autoPick_->setObjectName(QStringLiteral("CheckBox1"));
    autoPickSeconds_ = Spin(1, 300, pickGroup);
    autoPickSeconds_->setObjectName(QStringLiteral("AdvSpinEdit1"));
    autoPickLabel_ = PlainLabel("秒后自动接受该对话(只在联机状态下有效)", pickGroup);
    // Hidden widgets still hold what Load gives them. Store therefore writes AutoPick and
    // AutoPickTimeout back as loaded, with the timeout clamped to 1..300.
    autoPick_->hide();
    autoPickSeconds_->hide();
    autoPickLabel_->hide();
    welcomeBox_ = new QCheckBox(U("对话开始后自动发送如下的欢迎信息:"), pickGroup);
    welcomeBox_->setObjectName(QStringLiteral("CheckBox2"));
    welcomeFace_ = FaceButton("btn4", pickGroup);
    welcome_ = new FaceTextEdit(pickGroup);
    welcome_->setObjectName(QStringLiteral("RichEdit_Welcome"));
    auto* pickLayout = new QGridLayout(pickGroup);
    pickLayout->addWidget(autoPick_, 0, 0);
    pickLayout->addWidget(autoPickSeconds_, 0, 1);
    pickLayout->addWidget(autoPickLabel_, 0, 2);
    pickLayout->addWidget(welcomeBox_, 1, 0, 1, 2);
    pickLayout->addWidget(welcomeFace_, 1, 2, Qt::AlignRight);
    pickLayout->addWidget(welcome_, 2, 0, 1, 3);

    // The group is kept as a member because Load disables it as a whole when the server manages
    // the replies.
    replyGroup_ = new QGroupBox(U("自动回复设置"), this);
    replyGroup_->setObjectName(QStringLiteral("GroupBox_AutoRe"));
    Name(replyGroup_, replyGroup_->title());
    replyBox_ = new QCheckBox(U("访客发送消息"), replyGroup_);
    replyBox_->setObjectName(QStringLiteral("CheckBox3"));
    replySeconds_ = Spin(1, 600, replyGroup_);
    replySeconds_->setObjectName(QStringLiteral("AdvSpinEdit2"));
    QLabel* secondsLabel =
        PlainLabel("秒后自动回复一条消息给该访客(从访客的最后一条消息开始计时)", replyGroup_);
    QLabel* countLabel = PlainLabel("与同一访客对话时最多可自动回复", replyGroup_);
    replyCount_ = Spin(1, 600, replyGroup_);
    replyCount_->setObjectName(QStringLiteral("AdvSpinEdit_AutoRCount"));
    QLabel* countTail = PlainLabel("次", replyGroup_);
    clearWait_ = new QCheckBox(U("自动回复后访客的等待时间清零"), replyGroup_);
    clearWait_->setObjectName(QStringLiteral("CheckBox4"));
    QLabel* replyLabel = PlainLabel("自动发送如下的回复信息:", replyGroup_);
    replyFace_ = FaceButton("btn2", replyGroup_);
    reply_ = new FaceTextEdit(replyGroup_);
    reply_->setObjectName(QStringLiteral("RichEdit_autoReplay"));
    auto* replyLayout = new QGridLayout(replyGroup_);
    replyLayout->addWidget(replyBox_, 0, 0);
    replyLayout->addWidget(replySeconds_, 0, 1);
    replyLayout->addWidget(secondsLabel, 0, 2);
    auto* countRow = new QHBoxLayout;
    countRow->addWidget(countLabel);
    countRow->addWidget(replyCount_);
    countRow->addWidget(countTail);
    countRow->addStretch();
    // The nested row spans all three grid columns, so the count box sits between its two labels
    // instead of in a grid column.
    replyLayout->addLayout(countRow, 1, 0, 1, 3);
    replyLayout->addWidget(clearWait_, 2, 0, 1, 3);
    replyLayout->addWidget(replyLabel, 3, 0, 1, 2);
    replyLayout->addWidget(replyFace_, 3, 2, Qt::AlignRight);
    replyLayout->addWidget(reply_, 4, 0, 1, 3);

    ok_ = new QPushButton(U("确定"), this);
    ok_->setObjectName(QStringLiteral("Button1"));
    ok_->setDefault(true);
    cancel_ = new QPushButton(U("取消"), this);
    cancel_->setObjectName(QStringLiteral("Button2"));
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(ok_);
    buttons->addWidget(cancel_);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(pickGroup);
    layout->addWidget(replyGroup_);
    layout->addLayout(buttons);

    // Naming happens after every label exists. The spin boxes and edits take the text of the label
    // that describes them, not text of their own.
    Name(autoPick_, autoPick_->text());
    Name(autoPickSeconds_, autoPickLabel_->text());
    Name(welcomeBox_, welcomeBox_->text());
    Name(welcome_, welcomeBox_->text());
    Name(replyBox_, replyBox_->text());
    Name(replySeconds_, secondsLabel->text());
    Name(replyCount_, countLabel->text());
    Name(clearWait_, clearWait_->text());
    Name(reply_, replyLabel->text());
    Name(ok_, ok_->text());
    Name(cancel_, cancel_->text());

    // clicked is emitted only for user clicks and not for setChecked, so Load's setChecked calls
    // never reach UpdateEnabled through these connections.
    connect(autoPick_, &QCheckBox::clicked, this, [this] { UpdateEnabled(); });
    connect(welcomeBox_, &QCheckBox::clicked, this, [this] { UpdateEnabled(); });
    connect(replyBox_, &QCheckBox::clicked, this, [this] { UpdateEnabled(); });
    connect(welcomeFace_, &QToolButton::clicked, this,
            [this] { PickFace(welcomeFace_, welcome_); });
    connect(replyFace_, &QToolButton::clicked, this, [this] { PickFace(replyFace_, reply_); });
    // Store, which includes Save, runs before accept, so the settings are already written when
    // exec returns.
    connect(ok_, &QPushButton::clicked, this, [this] {
        Store();
        accept();
    });
    connect(cancel_, &QPushButton::clicked, this, &QDialog::reject);
    // Load runs last, once every widget exists. It calls UpdateEnabled itself, because its
    // setChecked calls emit no clicked.
    Load();
}

void TAutoResponseForm::Load() {
    autoPick_->setChecked(settings_.AutoPick);
    autoPickSeconds_->setValue(settings_.AutoPickTimeout);
    welcomeBox_->setChecked(settings_.AutoWelcome);
    replyBox_->setChecked(settings_.AutoMessage);
    replySeconds_->setValue(settings_.AutoMessageTimeout);
    replyCount_->setValue(settings_.AutoResponseCount);
    clearWait_->setChecked(settings_.IsClearWaitTimer);
    welcome_->setPlainText(Q(settings_.Welcome));
    reply_->setPlainText(Q(settings_.Message));
    // Without faces_ the codes stay in the edits as literal text.
    if (faces_) {
        welcome_->ReplaceTypedFaceCodes(*faces_, kAutoResponseFaceSet);
        reply_->ReplaceTypedFaceCodes(*faces_, kAutoResponseFaceSet);
    }
    UpdateEnabled();
    // Under server management, the reply switch is forced on and the server's replies are joined
    // one per line; for example "a" and "b" become "a\nb". Disabling the group disables every
    // child in it, and Store never reads these values back.
    if (settings_.IsServerManaged()) {
        replyBox_->setChecked(true);
        QStringList lines;
        for (const std::string& line : settings_.Replies()) lines << Q(line);
        reply_->setPlainText(lines.join(QLatin1Char('\n')));
        replyGroup_->setEnabled(false);
    }
}

void TAutoResponseForm::UpdateEnabled() {
    autoPickSeconds_->setEnabled(autoPick_->isChecked());
    welcome_->setEnabled(welcomeBox_->isChecked());
    // The emoticon buttons stay usable either way: without a set they say so.
    const bool reply = replyBox_->isChecked();
    // The casts give the braced list one element type, since the four controls have different
    // types.
    for (QWidget* control :
         {static_cast<QWidget*>(replySeconds_), static_cast<QWidget*>(replyCount_),
          static_cast<QWidget*>(reply_), static_cast<QWidget*>(clearWait_)})
        control->setEnabled(reply);
}

void TAutoResponseForm::Store() {
    settings_.AutoPick = autoPick_->isChecked();
    settings_.AutoPickTimeout = autoPickSeconds_->value();
    settings_.AutoWelcome = welcomeBox_->isChecked();
    // The text is kept whether its switch is on or off, so switching a line off for a while
    // does not lose it.
    settings_.Welcome = TrimmedCodeText(welcome_);
    // Skipping this block keeps the server's replies shown in the edit from overwriting Message
    // and the other reply fields.
    if (!settings_.IsServerManaged()) {
        // Left as shown, the switch keeps what the operator had: the server may have
        // switched the reply off for this run only.
        if (replyBox_->isChecked() != settings_.AutoMessage)
            settings_.SetOwnAutoMessage(replyBox_->isChecked());
        settings_.AutoMessageTimeout = replySeconds_->value();
        settings_.Message = TrimmedCodeText(reply_);
        settings_.IsClearWaitTimer = clearWait_->isChecked();
        settings_.AutoResponseCount = replyCount_->value();
    }
    // Save runs in both cases, so welcome and auto-pick changes persist even while the reply group
    // is server-managed.
    settings_.Save();
}

void TAutoResponseForm::PickFace(QToolButton* button, FaceTextEdit* edit) {
    auto face = faces_ ? faces_->GetFaceList().GetFaceByPrplName(kAutoResponseFaceSet) : nullptr;
    // The click has already toggled the checkable button on, so it is unchecked here before the
    // information box appears.
    if (!face) {
        button->setChecked(false);
        Platform::GetDialogs().Ask("当前协议没有支持的表情", "提示",
                                   Platform::Box::kOk | Platform::Box::kIconInformation, nullptr);
        return;
    }
    // The picker is parented to the dialog and deleted when it closes. Its destroyed signal then
    // releases the button, whichever way the picker was closed.
    auto* picker = new FacePicker(face, this);
    picker->setObjectName(QStringLiteral("FacePicker"));
    picker->setAttribute(Qt::WA_DeleteOnClose);
    // The button stays down while the picker is open.
    button->setChecked(true);
    connect(picker, &QObject::destroyed, button, [button] { button->setChecked(false); });
    // The edit is the connection's context, so the connection ends if the edit goes first. Focus
    // moves to the edit only when TakeChosenFace reports that it took the face.
    connect(picker, &FacePicker::faceChosen, edit,
            [edit](const std::string& code, const QString& path) {
                if (edit->TakeChosenFace(code, path)) edit->setFocus(Qt::OtherFocusReason);
            });
    picker->PopUpBelow(button);
}

}  // namespace Kestrum::Velquin
