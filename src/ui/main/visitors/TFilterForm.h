#pragma once
#include <QDialog>

#include "session/VisitorFilter.h"

class QCheckBox;

namespace Kestrum::Velquin {

// "选择要显示的访客": which visitor states the list shows. Loads the [Filter] keys when
// shown, stores all eight on "确定" (hidden boxes keep the values they were loaded with).
class TFilterForm : public QDialog {
    Q_OBJECT

public:
    explicit TFilterForm(QWidget* parent = nullptr);

    // Lays the boxes out: without the privilege the browsing box is hidden.
    void PrivilegeControl(bool privilege);
    // Loads the boxes; the box of visitors chatting with others shows only when
    // `mayViewOthers` (an administrator or permission 1_7).
    void FormShow(bool mayViewOthers);
    VisitorFilterStates Boxes() const;
    // "确定": stores the boxes into the settings and accepts.
    void Button1Click();

    QCheckBox* CheckBox_Surfer = nullptr;
    QCheckBox* CheckBox_WaitFor = nullptr;
    QCheckBox* CheckBox_Offline = nullptr;
    QCheckBox* CheckBox_ChatWithOthers = nullptr;
    QCheckBox* CheckBox_ChatWithMe = nullptr;
    QCheckBox* CheckBox_TransferToOthers = nullptr;
    QCheckBox* CheckBox_TransferToMe = nullptr;
    QCheckBox* CheckBox_InviteNotResponse = nullptr;
};

// The [Filter] keys as filter states.
VisitorFilterStates LoadFilterStates();

}  // namespace Kestrum::Velquin
