#pragma once
#include <QDialog>

class QCheckBox;
class QGroupBox;
class QLabel;
class QPushButton;
class QSpinBox;
class QToolButton;

namespace Kestrum::Velquin {

class AutoResponseConfigurator;
class FaceTextEdit;
class TRichFace;

// The automatic-response settings ("自动应答设置"): the welcome line sent when a chat
// starts and the automatic reply after a visitor's silence, each typed with emoticons
// (the "表情" buttons open the picker of the set "tarvo"). While the server manages the
// automatic replies, the reply group shows the server's replies and is read-only, and
// nothing of it is stored. "确定" stores the values and saves "Config.ini"; "取消"
// changes nothing. A text kept while its switch is off stays stored. GUI thread only.
class TAutoResponseForm : public QDialog {
    Q_OBJECT
public:
    // `faces` may be null: the emoticon buttons then do nothing and codes stay as typed.
    TAutoResponseForm(AutoResponseConfigurator& settings, const TRichFace* faces,
                      QWidget* parent = nullptr);

    QCheckBox* AutoPickBox() const { return autoPick_; }
    QSpinBox* AutoPickSeconds() const { return autoPickSeconds_; }
    QCheckBox* WelcomeBox() const { return welcomeBox_; }
    FaceTextEdit* WelcomeEdit() const { return welcome_; }
    QToolButton* WelcomeFaceButton() const { return welcomeFace_; }
    QGroupBox* ReplyGroup() const { return replyGroup_; }
    QCheckBox* ReplyBox() const { return replyBox_; }
    QSpinBox* ReplySeconds() const { return replySeconds_; }
    QSpinBox* ReplyCount() const { return replyCount_; }
    QCheckBox* ClearWaitBox() const { return clearWait_; }
    FaceTextEdit* ReplyEdit() const { return reply_; }
    QToolButton* ReplyFaceButton() const { return replyFace_; }
    QPushButton* OkButton() const { return ok_; }
    QPushButton* CancelButton() const { return cancel_; }

private:
    void Load();
    void Store();
    void UpdateEnabled();
    void PickFace(QToolButton* button, FaceTextEdit* edit);

    AutoResponseConfigurator& settings_;
    const TRichFace* faces_;
    QCheckBox* autoPick_;
    QSpinBox* autoPickSeconds_;
    QLabel* autoPickLabel_;
    QCheckBox* welcomeBox_;
    FaceTextEdit* welcome_;
    QToolButton* welcomeFace_;
    QGroupBox* replyGroup_;
    QCheckBox* replyBox_;
    QSpinBox* replySeconds_;
    QSpinBox* replyCount_;
    QCheckBox* clearWait_;
    FaceTextEdit* reply_;
    QToolButton* replyFace_;
    QPushButton* ok_;
    QPushButton* cancel_;
};

}  // namespace Kestrum::Velquin
