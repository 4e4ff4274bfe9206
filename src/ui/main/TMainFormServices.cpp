// The main window's services to its panes.
#include "ui/main/TMainFormServices.h"

#include <QApplication>
#include <QCheckBox>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QProgressBar>
#include <QRadioButton>
#include <QSpinBox>
#include <QStackedWidget>
#include <QSystemTrayIcon>
#include <QTextCursor>
#include <QTextEdit>

#include "notices/Balloon_S.h"
#include "notices/NoticeDispatcher.h"
#include "session/BusinessAgent.h"
#include "ui/chat/ChatActions.h"
#include "ui/chat/ChatWorkspace.h"
#include "ui/evaluation/EvaluationCenter.h"
#include "ui/evaluation/EvaluationWindow.h"
#include "ui/evaluation/SubjectPanel.h"
#include "ui/knowledge/KnowledgePanel.h"
#include "ui/main/InputFontControl.h"
#include "ui/main/shell/MainStatusBar.h"
#include "ui/main/shell/MainTray.h"
#include "ui/main/shell/QuitFlow.h"
#include "ui/main/visitors/VisitorFilterModel.h"
#include "ui/main/visitors/VisitorListPanel.h"
#include "ui/sms/SmsChatPage.h"
#include "ui/widgets/FaceTextEdit.h"

namespace Kestrum::Velquin {

// services_ must be built before any pane calls this, because it is dereferenced without a check.
MainWindowServices& TMainForm::Services() const {
    return *services_;
}

// --- notices and balloons ---

void TMainForm::WindowServices::NotifyEvent(int index, const std::string& headline,
                                            const std::string& detail, const std::string& id) {
    form_.notices_->NotifyEvent(index, headline, detail, id);
}

void TMainForm::WindowServices::DelBalloonMsg(const std::string& id, int kind) {
    form_.DelBalloonMsg(id, kind);
}

void TMainForm::WindowServices::CloseRequestBalloon() {
    // Forwards 0 to the balloon's CloseOtherWnd; the code here gives no meaning for the value.
    form_.balloon_->CloseOtherWnd(0);
}

void TMainForm::WindowServices::ShowSystemBalloon(const std::string& text) {
    form_.ShowSystemBalloon(text);
}

void TMainForm::WindowServices::FlashWindow() {
    // With no timeout, QApplication::alert keeps alerting until the window is activated.
    QApplication::alert(&form_);
}

bool TMainForm::WindowServices::TakePickFlag() {
    // Without a visitor list there is no flag to take, so the answer is false.
    return form_.visitorList_ && form_.visitorList_->TakePickFlag();
}

void TMainForm::WindowServices::ShowLastMessageTime(const Visitor& visitor) {
    if (form_.visitorList_) form_.visitorList_->ShowLastMessageTime(visitor);
}

int TMainForm::WindowServices::VisitorGridRowCount() const {
    // Counts the filtered proxy's rows, not the full model's, and gives 0 without a list.
    return form_.visitorList_ ? form_.visitorList_->Proxy()->rowCount() : 0;
}

// --- the window and its pages ---

bool TMainForm::WindowServices::IsForegroundWindow() const {
    return form_.isActiveWindow();
}

bool TMainForm::WindowServices::IsChatPageInFront() const {
    return form_.allTabs_->currentIndex() == kChatPage;
}

bool TMainForm::WindowServices::IsOperatorChatPageActive() const {
    return form_.allTabs_->currentIndex() == kOperatorChatPage;
}

bool TMainForm::WindowServices::IsChatPageActive() const {
    const int page = form_.allTabs_->currentIndex();
    return page == kChatPage || page == kOperatorChatPage;
}

void TMainForm::WindowServices::SelectChatPage() {
    form_.SelectChatTab();
}

void TMainForm::WindowServices::SelectVisitorChatNavItem() {
    // Moves only the highlight. It does not call InspectorBar1ItemClick, so the page stays as it
    // is.
    form_.inspectorBar_->setCurrentRow(0);
}

void TMainForm::WindowServices::SetNavigationBarShown(bool shown) {
    form_.inspectorBar_->setVisible(shown);
}

void TMainForm::WindowServices::SetOperatorChatNavCaption(const std::string& caption) {
    // The caller supplies the whole caption, including any count.
    form_.inspectorBar_->item(1)->setText(QString::fromStdString(caption));
}

void TMainForm::WindowServices::SetOperatorChatNavPicture(int picture) {
    // 15 is the item's plain look; the other frames of the flash show it in bold.
    QListWidgetItem* item = form_.inspectorBar_->item(1);
    QFont font = item->font();
    font.setBold(picture != 15);
    item->setFont(font);
}

void TMainForm::WindowServices::ShowOnlineOperatorCount(const std::string& text) {
    form_.status_->SetOnlineOperatorText(QString::fromStdString(text));
}

void TMainForm::WindowServices::ShowStatusText(const std::string& text) {
    form_.status_->SetGeneralText(QString::fromStdString(text));
}

void TMainForm::WindowServices::PlaceWebProgress() {
    // Resets the value as well as hiding the bar, so the next page load starts from 0.
    form_.progressBar_->setValue(0);
    form_.progressBar_->hide();
}

void TMainForm::WindowServices::SetWebProgress(int percent, bool visible) {
    form_.progressBar_->setValue(percent);
    form_.progressBar_->setVisible(visible);
}

std::optional<std::string> TMainForm::WindowServices::ChooseFileToSend() {
    // A cancelled dialog returns an empty path, which becomes nullopt. toStdString gives UTF-8.
    const QString path = QFileDialog::getOpenFileName(&form_);
    if (path.isEmpty()) return std::nullopt;
    return path.toStdString();
}

// --- the SMS page ---

bool TMainForm::WindowServices::IsSmsPageInFront() const {
    return form_.allTabs_->currentIndex() == kSmsPage;
}

void TMainForm::WindowServices::SetSmsNavigation(const std::string& caption, int unread) {
    QListWidgetItem* item = form_.inspectorBar_->item(3);
    item->setText(QString::fromStdString(caption));
    item->setData(Qt::AccessibleTextRole, QString::fromStdString(caption));
    // InspectorBar1ItemClick reads this tag to decide whether leaving the SMS item keeps it
    // flashing.
    form_.navTags_[3] = unread;
}

void TMainForm::WindowServices::SetSmsNavPicture(int picture) {
    // 19 is the item's resting look; the other frames of the flash show it in bold.
    QListWidgetItem* item = form_.inspectorBar_->item(3);
    QFont font = item->font();
    font.setBold(picture != 19);
    item->setFont(font);
}

// --- the chat inputs' focus ---

bool TMainForm::WindowServices::CanFocusMsgInput() const {
    // chat_ is used without a check, unlike operatorChat_ just below.
    return form_.chat_->CanFocusMsgInput();
}

void TMainForm::WindowServices::FocusMsgInput() {
    form_.chat_->FocusMsgInput();
}

bool TMainForm::WindowServices::CanFocusOperatorChatInput() const {
    return form_.operatorChat_ && form_.operatorChat_->CanFocusInput();
}

void TMainForm::WindowServices::FocusOperatorChatInput() {
    if (form_.operatorChat_) form_.operatorChat_->FocusInput();
}

void TMainForm::WindowServices::ChooseInputFont() {
    if (form_.inputFont_) form_.inputFont_->MenuItemSetFontClick();
}

// --- the reply inputs, for the knowledge pane ---

QTextEdit* TMainForm::WindowServices::ReplyEdit(Reply input) const {
    // Gives null when the pane owning the input has not been built.
    if (input == Reply::Chat) return form_.chatWorkspace_ ? form_.chatWorkspace_->Input() : nullptr;
    return form_.smsChatPage_ ? form_.smsChatPage_->Input() : nullptr;
}

bool TMainForm::WindowServices::IsReplyInputEnabled(Reply input) const {
    const QTextEdit* edit = ReplyEdit(input);
    return edit && edit->isEnabled();
}

std::string TMainForm::WindowServices::ReplyInputText(Reply input) const {
    const QTextEdit* edit = ReplyEdit(input);
    // A missing pane and an empty input both give an empty string.
    return edit ? edit->toPlainText().toStdString() : std::string();
}

void TMainForm::WindowServices::ClearReplyInput(Reply input) {
    if (QTextEdit* edit = ReplyEdit(input)) edit->clear();
}

// Appends at the end and adds a new block only when the input already has text. An empty input
// gets "a" alone, while one holding "x" becomes "x", a line break, then "a". The caret is left
// after the new text.
void TMainForm::WindowServices::AppendReplyLine(Reply input, const std::string& text) {
    QTextEdit* edit = ReplyEdit(input);
    if (!edit) return;
    QTextCursor cursor(edit->document());
    cursor.movePosition(QTextCursor::End);
    if (!edit->document()->isEmpty()) cursor.insertBlock();
    cursor.insertText(QString::fromStdString(text));
    edit->setTextCursor(cursor);
}

void TMainForm::WindowServices::FocusReplyInput(Reply input) {
    QTextEdit* edit = ReplyEdit(input);
    // Focus moves only to an input that can take it, enabled and visible.
    if (edit && edit->isEnabled() && edit->isVisible()) edit->setFocus();
}

std::optional<QFont> TMainForm::WindowServices::ReplyInputFont(Reply input) const {
    const QTextEdit* edit = ReplyEdit(input);
    if (!edit) return std::nullopt;
    return edit->font();
}

// --- the visitor list ---

void TMainForm::WindowServices::ResetVisitorNewMsgState(Visitor* visitor) {
    if (form_.visitorList_) form_.visitorList_->ResetVisitorNewMsgState(visitor);
}

void TMainForm::WindowServices::UpdateChatWithMeNavigation(Visitor* visitor) {
    if (form_.visitorList_) form_.visitorList_->UpdateChatWithMeNavigation(visitor);
}

// --- the chat tabs and the chat operations, for the visitor list ---

void TMainForm::WindowServices::ActivateVisitorChatTab(Visitor& visitor) {
    form_.chat_->ActivateVisitorChatTab(visitor);
}

void TMainForm::WindowServices::EnsureVisitorChatTab(Visitor& visitor) {
    form_.chat_->EnsureVisitorChatTab(visitor);
}

void TMainForm::WindowServices::ResponseTransferChating(Visitor* visitor) {
    form_.chat_->ResponseTransferChating(visitor);
}

void TMainForm::WindowServices::ShowVisitorName(Visitor& visitor) {
    form_.chat_->ShowVisitorName(visitor);
}

void TMainForm::WindowServices::InviteCurrentVisitor() {
    form_.chat_->InviteCurrentVisitor();
}

void TMainForm::WindowServices::AcceptCurrentVisitor() {
    form_.chat_->AcceptCurrentVisitor();
}

void TMainForm::WindowServices::EndCoBrowse(const std::string& visitorId) {
    form_.chat_->EndCoBrowse(visitorId);
}

// --- customer records and visitor details ---

void TMainForm::WindowServices::RefreshCrmPane() {
    form_.record_->RefreshCrmPane();
}

void TMainForm::WindowServices::ShowVisitorDetails(Visitor* visitor) {
    form_.record_->ShowVisitorDetails(visitor);
}

// The panes ask for a visitor's first order, or for none when no chat is left to show
// (the orders grid is emptied); browsing the orders stays inside the record pane.
void TMainForm::WindowServices::ShowOrders(Visitor* visitor) {
    form_.record_->ShowOrders(visitor);
}

void TMainForm::WindowServices::ShowFirstDetailsPage() {
    form_.record_->ShowFirstDetailsPage();
}

void TMainForm::WindowServices::SetVisitorInfo(const std::string& ref, const std::string& engine,
                                               const std::string& keyword) {
    form_.record_->SetVisitorInfo(ref, engine, keyword);
}

void TMainForm::WindowServices::ShowBusinessHint(const std::string& text) {
    form_.record_->ShowBusinessHint(text);
}

// --- chat subjects and evaluation ---

void TMainForm::WindowServices::LoadChatSubject(Visitor* visitor) {
    // Both the evaluation centre and its panel are checked, because either may be missing.
    if (form_.evaluation_ && form_.evaluation_->Panel())
        form_.evaluation_->Panel()->LoadChatSubject(visitor);
}

bool TMainForm::WindowServices::IsEvaluationInputInUse() const {
    return form_.evaluation_ && form_.evaluation_->IsInputInUse();
}

void TMainForm::WindowServices::RushSubjectFromFile() {
    if (form_.evaluation_) form_.evaluation_->Window()->RushSubjectFromFile();
}

bool TMainForm::WindowServices::IsSubjectPanelOpen() const {
    return form_.evaluation_ && form_.evaluation_->Panel() && form_.evaluation_->Panel()->IsOpen();
}

void TMainForm::WindowServices::ShowChatSubjectsTwoLevel() {
    if (form_.evaluation_ && form_.evaluation_->Panel())
        form_.evaluation_->Panel()->ShowSubjectsTwoLevel();
}

void TMainForm::WindowServices::InitEvaluationSubjectTree() {
    if (form_.evaluation_ && form_.evaluation_->Window())
        form_.evaluation_->Window()->InitSubjectTree();
}

void TMainForm::WindowServices::OpenEvaluation(TWaitForEvalue& entry) {
    if (form_.evaluation_) form_.evaluation_->OnWaitForEvalueComingImpl(&entry, 1, true);
}

void TMainForm::WindowServices::SetSubjectPanelUsable(Visitor* visitor, bool usable) {
    if (form_.evaluation_) form_.evaluation_->SetSubjectPanelUsable(visitor, usable);
}

// --- leaving ---

void TMainForm::WindowServices::SetQuitting(bool quitting) {
    // This only records the flag on the form; the leaving flow decides when to set it.
    form_.quitting_ = quitting;
}

int TMainForm::WindowServices::AskToQuit(const QString& text, const QString& caption, int mode) {
    // Returns RunEndDialog's result code unchanged, with the main window as the dialog's parent.
    return RunEndDialog(&form_, text, caption, mode);
}

void TMainForm::WindowServices::HideMainWindow() {
    form_.hide();
}

void TMainForm::WindowServices::ShowMainWindow() {
    form_.show();
}

void TMainForm::WindowServices::ForceClose(int reason, const std::string& text) {
    // The same handler that the session's ForceClose event runs.
    form_.OnForceCloseImpl(reason, text);
}

// --- the FAQ lookup while typing: the knowledge pane's search switches ---

int TMainForm::WindowServices::FaqLookupMode() const {
    // Returns 0 without a knowledge panel or with the search box unchecked, 1 when the tree option
    // is chosen, and 2 otherwise.
    const KnowledgePanel* k = form_.knowledgePanel_;
    if (!k || !k->SearchCheck()->isChecked()) return 0;
    return k->TreeRadio()->isChecked() ? 1 : 2;
}

int TMainForm::WindowServices::FaqLookupCount() const {
    // Reads the spin box's current value, or 0 without a panel.
    return form_.knowledgePanel_ ? form_.knowledgePanel_->SearchCount()->value() : 0;
}

void TMainForm::WindowServices::SetFaqSearchText(const std::string& text) {
    if (form_.knowledgePanel_)
        form_.knowledgePanel_->SearchBox()->setText(QString::fromStdString(text));
}

void TMainForm::WindowServices::PushLink(const std::string& url) {
    // Needs the chat workspace, because the push goes through its chat actions.
    if (!form_.chatWorkspace_) return;
    form_.chatWorkspace_->Actions().PushLinkText(url);
}

void TMainForm::WindowServices::MarkKnowledgeAnswer() {
    if (form_.chatWorkspace_) form_.chatWorkspace_->MarkKnowledgeAnswer();
}

void TMainForm::WindowServices::MinimizeEvaluationDialog() {
    // A dialog that is not visible stays hidden rather than being minimised.
    if (!form_.evaluation_) return;
    if (QWidget* window = form_.evaluation_->Window(); window && window->isVisible())
        window->showMinimized();
}

void TMainForm::WindowServices::SetTrayIconShown(bool shown) {
    if (form_.tray_) form_.tray_->Icon()->setVisible(shown);
}

}  // namespace Kestrum::Velquin
