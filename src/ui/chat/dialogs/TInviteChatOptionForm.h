#pragma once
#include <QDialog>
#include <memory>

class QCheckBox;
class QGroupBox;
class QLabel;
class QPlainTextEdit;
class QPushButton;
class QRadioButton;
class QWebEngineView;

namespace Kestrum::Velquin {

class ViewNavigator;

// The invitation settings ("访客邀请设置"): the system's default invitation or a custom
// one, the hint text the visitor sees, and the server's invitation page as a live preview.
// Every change of the text is handed to the page's "setInviteContent" as a JSON string;
// a page without that function, or one that failed to load, leaves the preview as it is.
// "确定" waits for the page's load to end (whatever its outcome) and stores [General]
// isUserSetInvite and InvitedChatHint; "取消" stores nothing. GUI thread only.
class TInviteChatOptionForm : public QDialog {
    Q_OBJECT
public:
    explicit TInviteChatOptionForm(QWidget* parent = nullptr);
    ~TInviteChatOptionForm() override;

    // Fills the dialog from the settings and sends the preview to the invitation page; the
    // caller shows it. The window always uses mode 0 (the full settings).
    void SetMode(int mode);
    int Mode() const { return mode_; }

    QRadioButton* DefaultButton() const { return default_; }
    QRadioButton* UserSetButton() const { return userSet_; }
    QGroupBox* CustomGroup() const { return group_; }
    QPlainTextEdit* Memo() const { return memo_; }
    QWebEngineView* Browser() const { return browser_; }
    QCheckBox* PreviewBox() const { return preview_; }
    QPushButton* SaveButton() const { return save_; }
    QPushButton* CancelButton() const { return cancel_; }

private:
    void OnKindChanged();
    void OnMemoChanged();
    void OnSave();

    int mode_ = 0;
    QLabel* top_;
    QRadioButton* default_;
    QRadioButton* userSet_;
    QGroupBox* group_;
    QPlainTextEdit* memo_;
    QWebEngineView* browser_;
    QCheckBox* preview_;
    QPushButton* save_;
    QPushButton* cancel_;
    std::unique_ptr<ViewNavigator> navigator_;
};

}  // namespace Kestrum::Velquin
