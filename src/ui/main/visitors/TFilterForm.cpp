/*
 * Moves the eight [Filter] visitor-state flags between the FilterConfig singleton and a dialog of
 * check boxes. LoadFilterStates reads them, FormShow copies them into the boxes, and Button1Click
 * copies the boxes back and then accepts. Four boxes are made checked, disabled and hidden at
 * construction, so they only carry loaded values through to storage. FormShow has to run before
 * the dialog is shown; otherwise the other boxes keep their construction state.
 */
#include "ui/main/visitors/TFilterForm.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QPushButton>
#include <QVBoxLayout>

#include "config/FilterConfig.h"

namespace Kestrum::Velquin {

// Reads every flag from the singleton on each call; nothing is cached here.
VisitorFilterStates LoadFilterStates() {
    const auto& config = AppConfig::FilterConfig::Instance();
    VisitorFilterStates states;
    states.Surfer = config.GetViewSurfer();
    states.InviteNotResponse = config.GetViewInviteNotResponse();
    states.WaitFor = config.GetViewWaitFor();
    states.ChatWithMe = config.GetViewChatWithMe();
    states.ChatWithOthers = config.GetViewChatWithOthers();
    states.TransferToOthers = config.GetViewTransferToOthers();
    states.TransferToMe = config.GetViewTransferToMe();
    states.Offline = config.GetViewOffline();
    return states;
}

TFilterForm::TFilterForm(QWidget* parent) : QDialog(parent) {
    setWindowTitle(QString::fromUtf8("选择要显示的访客"));
    auto* layout = new QVBoxLayout(this);
    // Each box is appended to the vertical layout as it is made, so the order of the calls below
    // is the on-screen order.
    auto box = [&](const char* caption) {
        auto* check = new QCheckBox(QString::fromUtf8(caption), this);
        layout->addWidget(check);
        return check;
    };
    // Shown in this order: browsing, requesting, offline, chatting with others.
    CheckBox_Surfer = box("浏览网站的访客(建议在网站流量大的情况下过滤掉此项)");
    CheckBox_WaitFor = box("请求对话的访客");
    CheckBox_Offline = box("已离线的访客(与自己对过话的访客)");
    CheckBox_ChatWithOthers = box("正在和别人对话的访客");
    CheckBox_ChatWithMe = box("和我对话的访客");
    CheckBox_TransferToOthers = box("和我对话并正在传送对话给其他客服的访客");
    CheckBox_TransferToMe = box("和其他客服对话并正在传送对话给我的访客");
    CheckBox_InviteNotResponse = box("邀请对话但未收到响应的访客");
    // The operator can never change these four boxes. Button1Click therefore stores whatever
    // FormShow loaded into them, or true if FormShow never ran.
    for (QCheckBox* hidden : {CheckBox_ChatWithMe, CheckBox_TransferToOthers, CheckBox_TransferToMe,
                              CheckBox_InviteNotResponse}) {
        hidden->setChecked(true);
        hidden->setEnabled(false);
        hidden->hide();
    }
    auto* buttons = new QHBoxLayout;
    auto* ok = new QPushButton(QString::fromUtf8("确定"), this);
    auto* cancel = new QPushButton(QString::fromUtf8("取消"), this);
    ok->setDefault(true);
    buttons->addStretch(1);
    buttons->addWidget(ok);
    buttons->addWidget(cancel);
    layout->addLayout(buttons);
    // "确定" stores the boxes and then accepts; "取消" rejects without writing any setting.
    connect(ok, &QPushButton::clicked, this, [this] { Button1Click(); });
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
}

void TFilterForm::PrivilegeControl(bool privilege) {
    // Only the visibility changes: a hidden browsing box keeps its loaded value and is still
    // stored on "确定".
    CheckBox_Surfer->setVisible(privilege);
}

void TFilterForm::FormShow(bool mayViewOthers) {
    const VisitorFilterStates states = LoadFilterStates();
    CheckBox_Surfer->setChecked(states.Surfer);
    CheckBox_WaitFor->setChecked(states.WaitFor);
    CheckBox_Offline->setChecked(states.Offline);
    CheckBox_ChatWithOthers->setChecked(states.ChatWithOthers);
    CheckBox_ChatWithMe->setChecked(states.ChatWithMe);
    CheckBox_TransferToOthers->setChecked(states.TransferToOthers);
    CheckBox_TransferToMe->setChecked(states.TransferToMe);
    CheckBox_InviteNotResponse->setChecked(states.InviteNotResponse);
    // Visibility is set after loading, and hiding the box does not change its checked value.
    CheckBox_ChatWithOthers->setVisible(mayViewOthers);
}

// Reads hidden boxes too, so every field of the result is filled.
VisitorFilterStates TFilterForm::Boxes() const {
    VisitorFilterStates states;
    states.Surfer = CheckBox_Surfer->isChecked();
    states.WaitFor = CheckBox_WaitFor->isChecked();
    states.Offline = CheckBox_Offline->isChecked();
    states.ChatWithOthers = CheckBox_ChatWithOthers->isChecked();
    states.ChatWithMe = CheckBox_ChatWithMe->isChecked();
    states.TransferToOthers = CheckBox_TransferToOthers->isChecked();
    states.TransferToMe = CheckBox_TransferToMe->isChecked();
    states.InviteNotResponse = CheckBox_InviteNotResponse->isChecked();
    return states;
}

// The settings are written before accept(), so code reacting to the accepted dialog already finds
// the new values.
void TFilterForm::Button1Click() {
    const VisitorFilterStates states = Boxes();
    auto& config = AppConfig::FilterConfig::Instance();
    config.SetViewSurfer(states.Surfer);
    config.SetViewWaitFor(states.WaitFor);
    config.SetViewOffline(states.Offline);
    config.SetViewChatWithOthers(states.ChatWithOthers);
    config.SetViewChatWithMe(states.ChatWithMe);
    config.SetViewTransferToOthers(states.TransferToOthers);
    config.SetViewTransferToMe(states.TransferToMe);
    config.SetViewInviteNotResponse(states.InviteNotResponse);
    accept();
}

}  // namespace Kestrum::Velquin
