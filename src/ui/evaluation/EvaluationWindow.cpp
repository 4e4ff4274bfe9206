/*
 * The evaluation dialog, which edits one waiting record at a time. currentKey_ holds the shown
 * record's ID and is looked up in the agent's WaitingEvaluations on each use, so a record that has
 * left the list makes Current() return null. OnUpdateInterface loads a record into the controls,
 * and SaveCurrentRecord writes the ticked subjects, grade and memo back into it before any switch,
 * close or submission. loading_ is set while controls are filled by the code, so the toggle and
 * tree handlers neither write settings nor rebuild the grid halfway through a load. Submitting
 * hands the record to the record manager, as a chat or as an SMS, and then shows the record now at
 * the same position.
 */
#include "ui/evaluation/EvaluationWindow.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScreen>
#include <QSplitter>
#include <QTableWidget>
#include <QToolButton>
#include <QVBoxLayout>
#include <algorithm>
#include <exception>
#include <filesystem>

#include "config/EvalueConfig.h"
#include "config/GeneralConfig.h"
#include "crm/ListChatSubject.h"
#include "crm/Subject.h"
#include "crm/TCRMManager.h"
#include "platform/Dialogs.h"
#include "session/Activity.h"
#include "session/BusinessAgent.h"
#include "session/EvaluationRules.h"
#include "session/PhoneVisitor.h"
#include "session/SessionLists.h"
#include "session/Visitor.h"
#include "ui/evaluation/EvaluationUi.h"
#include "ui/evaluation/SubjectHelper.h"
#include "ui/records/SubjectTreeView.h"
#include "ui/records/TAddVisitorCard.h"
#include "ui/widgets/ChatView.h"
#include "util/HtmlHelpers.h"
#include "util/HtmlSafe.h"
#include "util/Loger.h"
#include "util/ShownName.h"
#include "util/VelquinHelper.h"

namespace Kestrum::Velquin {
namespace {

// Shown only in the strict edition, next to the submit rule that applies there.
constexpr const char* kStrictHint = "提示:主题和备注不能为空.";

QString Caption(const std::string& utf8) {
    return QString::fromStdString(utf8);
}

std::string ChatSection(ChattingActivity& chat, bool rule) {
    // A grey line with the escaped record ID, followed by the chat's own HTML.
    std::string html = MakeStyledSpan(HtmlEscape("记录ID:" + chat.RecordID), "#999999", false) +
                       "</br>" + chat.ToHtml();
    // Past chats get a separator after them; the current chat, added last, does not.
    if (rule) html += "<hr width=\"100%\" align=\"left\" />";
    return html;
}

}  // namespace

using EvaluationUi::PushButton;
using EvaluationUi::ToolButton;

EvaluationWindow::EvaluationWindow(BusinessAgent& agent, TCRMManager& manager, QWidget* parent,
                                   ChatPictureSources* pictures)
    : QDialog(parent), agent_(agent), manager_(manager) {
    setObjectName("ChatEvaluationForm");
    setWindowTitle(QStringLiteral("对话评估"));
    setAccessibleName(QStringLiteral("对话评估"));
    BuildControls(pictures);
    resize(760, 560);
}

EvaluationWindow::~EvaluationWindow() = default;

void EvaluationWindow::BuildControls(ChatPictureSources* pictures) {
    auto* layout = new QVBoxLayout(this);
    auto* split = new QSplitter(Qt::Horizontal, this);
    layout->addWidget(split, 1);

    auto* chatSide = new QWidget(split);
    auto* chatLayout = new QVBoxLayout(chatSide);
    chatLayout->setContentsMargins(0, 0, 0, 0);
    view_ = new ChatView(QStringLiteral("VisitorsChatBox.html"), pictures, chatSide);
    view_->setObjectName("CppWebBrowser1");
    view_->setAccessibleName(QStringLiteral("对话内容"));
    chatLayout->addWidget(view_, 1);
    showAll_ = new QCheckBox(QStringLiteral("显示该访客所有的对话内容"), chatSide);
    showAll_->setObjectName("CheckBox_ShowAllChat");
    showAll_->setAccessibleName(showAll_->text());
    chatLayout->addWidget(showAll_);
    split->addWidget(chatSide);

    auto* options = new QGroupBox(QStringLiteral("评估"), split);
    options->setObjectName("GroupBoxOptions");
    auto* optionLayout = new QVBoxLayout(options);
    auto* treeTools = new QHBoxLayout;
    rush_ = ToolButton(options, "ToolButtonRush", "刷新对话主题", "刷新对话主题");
    fullExpand_ = ToolButton(options, "ToolButton_FullExpand", "-", "展开或折叠全部主题");
    treeTools->addWidget(rush_);
    treeTools->addWidget(fullExpand_);
    treeTools->addStretch(1);
    optionLayout->addLayout(treeTools);
    tree_ = new SubjectTreeView(options);
    tree_->setObjectName("TreeView_Subject");
    tree_->setAccessibleName(QStringLiteral("对话主题"));
    optionLayout->addWidget(tree_, 2);
    grid_ = new QTableWidget(options);
    grid_->setObjectName("AdvColumnGrid1");
    grid_->setAccessibleName(QStringLiteral("已选主题"));
    optionLayout->addWidget(grid_);
    grade_ = new QComboBox(options);
    grade_->setObjectName("ComboBoxValue");
    grade_->setAccessibleName(QStringLiteral("评估等级"));
    // The combo's order follows GradeNames. GradeIndex and GradeToSave convert between a record's
    // grade and an index in this list.
    for (const std::string& name : EvaluationRules::GradeNames()) grade_->addItem(Caption(name));
    optionLayout->addWidget(grade_);
    memo_ = new QPlainTextEdit(options);
    memo_->setObjectName("MemoChatMemo");
    memo_->setAccessibleName(QStringLiteral("备注"));
    optionLayout->addWidget(memo_, 1);
    strictHint_ = EvaluationUi::PlainLabel(options, "Label_Hint", QString::fromUtf8(kStrictHint));
    strictHint_->setStyleSheet(QStringLiteral("color: red"));
    strictHint_->hide();
    optionLayout->addWidget(strictHint_);
    failedHint_ = EvaluationUi::PlainLabel(options, "LabelFiledHint");
    failedHint_->setStyleSheet(QStringLiteral("color: red"));
    failedHint_->hide();
    optionLayout->addWidget(failedHint_);
    split->addWidget(options);
    split->setStretchFactor(0, 3);
    split->setStretchFactor(1, 2);

    auto* bottom = new QHBoxLayout;
    popUp_ = new QCheckBox(QStringLiteral("对话结束时弹出该对话框"), this);
    popUp_->setObjectName("CheckBox1");
    popUp_->setAccessibleName(popUp_->text());
    bottom->addWidget(popUp_);
    bottom->addStretch(1);
    addCard_ = PushButton(this, "Button_AddVCard", "客户信息");
    previous_ = PushButton(this, "Button_First", "上一条");
    next_ = PushButton(this, "Button_Next", "下一条");
    submit_ = PushButton(this, "Button_Enter", "提   交");
    cancel_ = PushButton(this, "ButtonCancel", "关   闭");
    for (QPushButton* b : {addCard_, previous_, next_, submit_, cancel_}) bottom->addWidget(b);
    submit_->setDefault(true);
    layout->addLayout(bottom);

    // Created after the grid, the tree and the memo, because the helper works on all three.
    helper_ = new SubjectHelper(grid_, tree_, memo_, this);

    // Tick changes go through TreeClicked, which does nothing while loading_ is set.
    connect(tree_, &SubjectTreeView::CheckedChanged, this, [this] { TreeClicked(); });
    // A folder that closes takes the closed-folder picture, and keeps it when opened again.
    connect(tree_, &QTreeWidget::itemCollapsed, this, [this](QTreeWidgetItem* item) {
        if (tree_->IsFolder(item)) tree_->SetNodeImage(item, 3);
    });
    connect(helper_, &SubjectHelper::GridButtonClicked, this, [this] {
        // A change made through the grid's button updates the pending text and the submit state
        // without going through the tree handler.
        pendingSubjects_ = helper_->SubjectText();
        UpdateSubmitState();
    });
    connect(memo_, &QPlainTextEdit::textChanged, this, [this] { UpdateSubmitState(); });
    connect(submit_, &QPushButton::clicked, this, [this] { Submit(); });
    connect(cancel_, &QPushButton::clicked, this, [this] { close(); });
    connect(next_, &QPushButton::clicked, this, [this] { Next(); });
    connect(previous_, &QPushButton::clicked, this, [this] { Previous(); });
    connect(addCard_, &QPushButton::clicked, this, [this] { OpenContactCard(); });
    connect(showAll_, &QCheckBox::toggled, this, [this] {
        // OnUpdateInterface can uncheck this box while loading; it then runs ShowContent itself,
        // so the guard avoids rendering twice.
        if (!loading_) ShowContent();
    });
    connect(popUp_, &QCheckBox::toggled, this, [this](bool on) {
        // Only the user's toggles are saved. ShowEvaluation sets the box from the setting under
        // loading_, so the setting is not written back with its own value.
        if (!loading_) AppConfig::EvalueConfig::Instance().SetChatEndBeginEvalue(on);
    });
    connect(fullExpand_, &QToolButton::clicked, this,
            [this] { ToggleFullExpand(tree_, fullExpand_); });
    connect(rush_, &QToolButton::clicked, this, [this] {
        // A refresh clears the ticked subjects, so the user must confirm it.
        if (Platform::ShowMessageBox("刷新后当前选中的主题会清空,确定要刷新主题吗？",
                                     EvaluationUi::kNoticeCaption,
                                     Platform::Box::kOkCancel | Platform::Box::kIconQuestion,
                                     true) == Platform::Box::kIdOk)
            RushSubjectFromFile();
    });
}

int EvaluationWindow::Edition() const {
    // Read from the configuration on every call, so a changed edition affects the next check.
    return AppConfig::GeneralConfig::Instance().GetCurProgameVer();
}

TWaitForEvalue* EvaluationWindow::Current() const {
    // An empty key returns null without searching the list.
    return currentKey_.empty() ? nullptr : agent_.WaitingEvaluations.Find(currentKey_);
}

int EvaluationWindow::CurrentIndex() const {
    return currentKey_.empty() ? -1 : agent_.WaitingEvaluations.IndexOf(currentKey_);
}

void EvaluationWindow::ShowEvaluation(TWaitForEvalue* record) {
    if (!record) return;
    // Another record opened over the one shown keeps what was entered for that one.
    if (isVisible() && tree_->topLevelItemCount() > 0) SaveCurrentRecord();
    // With no subject XML yet, the subjects are loaded from the cache file first. The tree is then
    // built once, if it is still empty.
    if (manager_.SubjectXml.empty()) RushSubjectFromFile();
    if (tree_->topLevelItemCount() == 0) InitSubjectTree();
    loading_ = true;
    // Set under loading_ so the toggle handler does not save the value it was just given.
    popUp_->setChecked(AppConfig::EvalueConfig::Instance().GetChatEndBeginEvalue());
    loading_ = false;
    OnUpdateInterface(record);
    // A record with an empty ID leaves currentKey_ empty, and the window is then not shown.
    if (currentKey_.empty()) return;
    if (!isVisible()) {
        // Filled and placed before it shows: the transcript's page starts loading now, so
        // the window never shows an empty frame in a corner first.
        view_->RenderNow();
        PlaceOverOwner();
    }
    show();
    // Clears only the minimized bit, so a minimized window is restored before it is raised;
    // maximized or full-screen states are kept.
    setWindowState(windowState() & ~Qt::WindowMinimized);
    raise();
    activateWindow();
}

void EvaluationWindow::PlaceOverOwner() {
    const QWidget* owner = parentWidget();
    // The owner's screen is used, or the window's own screen when there is no owner.
    const QScreen* screen = owner ? owner->screen() : this->screen();
    const QRect area = screen ? screen->availableGeometry() : QRect();
    QRect frame(QPoint(), size());
    // Centred on the owner's frame, or on the available area when there is no owner.
    frame.moveCenter(owner ? owner->frameGeometry().center() : area.center());
    if (area.isValid()) {
        // Keeps the frame inside the available area. The max keeps the upper bound at least the
        // lower one, so a window larger than the area sticks to its left or top edge. For example,
        // with area.right() at 1919 and a width of 760, the largest left edge is 1160, so a
        // centred left edge of 1500 becomes 1160.
        frame.moveLeft(std::clamp(frame.left(), area.left(),
                                  std::max(area.left(), area.right() - frame.width() + 1)));
        frame.moveTop(std::clamp(frame.top(), area.top(),
                                 std::max(area.top(), area.bottom() - frame.height() + 1)));
    }
    move(frame.topLeft());
}

void EvaluationWindow::InitSubjectTree() {
    // A new subject list keeps the ticks made so far: they are ticked again by path.
    if (tree_->topLevelItemCount() > 0) SaveCurrentRecord();
    // model_ may be unset, in which case the tree is loaded without a model.
    tree_->LoadSubjectTree(manager_.SubjectXml, model_ ? model_() : nullptr,
                           [this] { agent_.ActionVisitorInfoUrl(); });
    // Ticks the tree again from the current record's saved subjects.
    LoadSubjectByCurEvalua();
}

void EvaluationWindow::SetFailureHint(int count) {
    // A count of zero or less hides the hint. A count of 2, for example, shows "失败次数:2".
    if (count >= 1) {
        EvaluationUi::SetLabelText(
            failedHint_, QStringLiteral("提示:对话评估信息失败,失败次数:%1,请重新提交").arg(count));
        failedHint_->show();
    } else {
        EvaluationUi::SetLabelText(failedHint_, {});
        failedHint_->hide();
    }
}

void EvaluationWindow::SetNavigation() {
    const int index = CurrentIndex();
    const int count = agent_.WaitingEvaluations.Count();
    // Example: with 3 records at index 2, Next is disabled and Previous enabled. With no current
    // record (index -1), both are disabled.
    next_->setEnabled(index >= 0 && index < count - 1);
    previous_->setEnabled(index > 0);
}

void EvaluationWindow::OnUpdateInterface(TWaitForEvalue* record) {
    if (!record) return;
    try {
        loading_ = true;
        // Set first, so that Current() finds this record in ShowContent and in
        // LoadSubjectByCurEvalua.
        currentKey_ = record->RecordID;
        if (record->IsSms) {
            const PhoneVisitor* phone = agent_.FindPhoneVisitor(record->VisitorID);
            // Counts the past chats plus the current one. "Show all" is only useful with at least
            // two, for example one past chat plus a current chat.
            const size_t chats = phone ? phone->History.size() + (phone->CurActivity ? 1 : 0) : 0;
            showAll_->setEnabled(chats >= 2);
            setWindowTitle(Caption("评估与手机用户[" + FullShownName(record->VisitorName) +
                                   "]的对话(短信对话)"));
        } else {
            const Visitor* visitor = agent_.FindVisitor(record->VisitorID);
            const size_t chats =
                visitor ? visitor->PastChats.size() + (visitor->CurChat ? 1 : 0) : 0;
            showAll_->setEnabled(chats >= 2);
            setWindowTitle(Caption("对访客" + FullShownName(record->VisitorName) + "[记录ID:" +
                                   WithoutDirectionControls(record->RecordID) + "]进行对话评估"));
        }
        // Unchecking here happens under loading_, so the toggle handler does not render;
        // ShowContent runs a few lines below instead.
        if (!showAll_->isEnabled()) showAll_->setChecked(false);
        setAccessibleName(windowTitle());
        SetNavigation();
        SetFailureHint(record->Submitted);
        ShowContent();
        grade_->setCurrentIndex(EvaluationRules::GradeIndex(record->Grade));
        memo_->setPlainText(Caption(record->ChatMemo));
        // Cleared before LoadSubjectByCurEvalua, which sets loading_ itself and calls TreeClicked
        // only once it is clear again.
        loading_ = false;
        LoadSubjectByCurEvalua();
    } catch (const std::exception& e) {
        // Reset on failure so that the handlers are not left switched off.
        loading_ = false;
        Log().Error("TChatEvaluationForm::OnUpdateInterface()::Error", e.what());
    }
}

void EvaluationWindow::ShowContent() {
    const TWaitForEvalue* record = Current();
    if (!record) return;
    // An empty ID means every chat of the visitor; otherwise only this record's chat is shown.
    const std::string id = showAll_->isChecked() ? std::string() : record->RecordID;
    if (record->IsSms)
        ShowSmsContent(agent_.FindPhoneVisitor(record->VisitorID), id);
    else
        ShowChatContent(agent_.FindVisitor(record->VisitorID), id);
}

void EvaluationWindow::ShowChatContent(Visitor* visitor, const std::string& recordId) {
    std::string body;
    if (visitor) {
        for (ChattingActivity* chat : visitor->PastChats)
            if (chat && (recordId.empty() || chat->RecordID == recordId))
                body += ChatSection(*chat, true);
        if (visitor->CurChat && (recordId.empty() || visitor->CurChat->RecordID == recordId))
            body += ChatSection(*visitor->CurChat, false);
    }
    view_->SetBody(std::move(body));
}

void EvaluationWindow::ShowSmsContent(PhoneVisitor* phone, const std::string& recordId) {
    std::string body;
    if (phone)
        body = recordId.empty() ? phone->ToHtml(true) : phone->ActivityToHtml(recordId, true);
    view_->SetBody(std::move(body));
}

void EvaluationWindow::LoadSubjectByCurEvalua() {
    try {
        const TWaitForEvalue* record = Current();
        if (!record) return;
        loading_ = true;
        // The tree is ticked from text chosen by EvaluationRules using the record's subject, its
        // question type, the edition and the configured default topic.
        tree_->CheckByText(EvaluationRules::InitialSubjectText(
            record->ChatSubject, record->QuestionType, Edition(),
            AppConfig::EvalueConfig::Instance().GetDefaultEvalueTopic()));
        loading_ = false;
        // Runs after loading_ is cleared, so the grid, the pending text and the submit state
        // follow the new ticks.
        TreeClicked();
        if (grid_->rowCount() > 0) {
            // When subjects are ticked, the first one is selected in the grid and the tree layout
            // is left as it is.
            grid_->setCurrentCell(0, 0);
            helper_->SelectGridSubject();
            return;
        }
        // Nothing ticked: the top level open, the level below it closed.
        ShowTreeTwoLevel(tree_, fullExpand_);
    } catch (const std::exception& e) {
        loading_ = false;
        Log().Error("TChatEvaluationForm::LoadSubjectByCurEvalua()::Error", e.what());
    }
}

void EvaluationWindow::TreeClicked() {
    // Programmatic ticking is ignored here; LoadSubjectByCurEvalua calls this method once when it
    // is done.
    if (loading_) return;
    helper_->RefreshSubjectGrid();
    pendingSubjects_ = helper_->SubjectText();
    UpdateSubmitState();
}

void EvaluationWindow::UpdateSubmitState() {
    const bool strict = Edition() == EvaluationRules::kStrictEdition;
    // EvaluationRules decides whether submitting is allowed. The strict hint depends only on the
    // edition, not on whether submitting is currently allowed.
    submit_->setEnabled(EvaluationRules::SubmitAllowed(Edition(), helper_->SubjectText(),
                                                       memo_->toPlainText().toStdString()));
    strictHint_->setVisible(strict);
}

void EvaluationWindow::SaveCurrentRecord() {
    TWaitForEvalue* record = Current();
    if (!record) return;
    record->ChatSubject = tree_->CheckedText();
    // GradeToSave receives both the combo's index and the record's previous grade, so the rules
    // can decide between the two.
    record->Grade = EvaluationRules::GradeToSave(grade_->currentIndex(), record->Grade);
    record->ChatMemo = memo_->toPlainText().toStdString();
}

void EvaluationWindow::Submit() {
    // Saved first, so the submission carries what is on screen.
    SaveCurrentRecord();
    // The position is taken before submitting, so the window can continue at the same place;
    // ShowRecordAt copes with a list that has since become shorter.
    const int index = CurrentIndex();
    if (TWaitForEvalue* record = Current()) {
        if (record->IsSms) {
            // The SMS path passes the grade as text; the chat path builds one evaluation record
            // from the same fields.
            manager_.UpdateSmsInfo(record->RecordID, record->ChatSubject,
                                   std::to_string(record->Grade), record->ChatMemo,
                                   record->VisitorID);
        } else {
            manager_.EvaluateChat(
                record->Ckid, EvaluationRules::EvaluationRecord(record->RecordID, record->VisitorID,
                                                                record->ChatSubject,
                                                                record->ChatMemo, record->Grade));
        }
        EvaluationRules::MarkSubmitted(agent_, record->RecordID);
        // Passing null makes the center refill the queue combo without showing a card again.
        if (onChanged) onChanged(nullptr);
    }
    ShowRecordAt(index);
}

void EvaluationWindow::ShowRecordAt(int index) {
    const int count = agent_.WaitingEvaluations.Count();
    // Steps back when the position is now past the end. For example, after submitting index 2 of a
    // list that shrank to 2 records, index 1 is shown.
    if (index >= count) --index;
    if (TWaitForEvalue* record = agent_.WaitingEvaluations.GetItem(index)) {
        OnUpdateInterface(record);
    } else if (count == 0) {
        // Clearing the key first means the save in closeEvent finds no record to write to.
        currentKey_.clear();
        close();
    } else {
        OnUpdateInterface(agent_.WaitingEvaluations.GetItem(0));
    }
}

void EvaluationWindow::Next() {
    const int index = CurrentIndex();
    // Does nothing at the last record or with no current record. Otherwise the current entries are
    // saved before switching.
    if (index < 0 || index >= agent_.WaitingEvaluations.Count() - 1) return;
    SaveCurrentRecord();
    OnUpdateInterface(agent_.WaitingEvaluations.GetItem(index + 1));
}

void EvaluationWindow::Previous() {
    const int index = CurrentIndex();
    if (index <= 0) return;
    SaveCurrentRecord();
    OnUpdateInterface(agent_.WaitingEvaluations.GetItem(index - 1));
}

void EvaluationWindow::reject() {
    // During closeEvent, the dialog's own close goes through here and must really hide. Any other
    // reject, such as Escape, is turned into close(), so the entries are saved first.
    if (closing_) {
        QDialog::reject();
        return;
    }
    close();
}

void EvaluationWindow::closeEvent(QCloseEvent* event) {
    // Saves, then drops the key, so the window keeps no current record while it is closed.
    SaveCurrentRecord();
    currentKey_.clear();
    // The dialog's own close step hides it through reject().
    closing_ = true;
    QDialog::closeEvent(event);
    closing_ = false;
}

void EvaluationWindow::RushSubjectFromFile() {
    static constexpr const char* kTag = "TChatEvaluationForm::RushSubjectFromFile()::Error";
    // The record manager is asked first. The cached subject file, when it exists, is then read and
    // processed now; after a failure the request to the manager is made again.
    manager_.ListChatSubject();
    try {
        const std::string path = ListChatSubject::CachePath(agent_.GetCachePrefix());
        std::error_code ec;
        // The error_code overload means a filesystem error counts as a missing file instead of
        // throwing.
        if (path.empty() || !std::filesystem::exists(path, ec)) return;
        Subject subject;
        subject.RestoreFromFile(path);
        subject.Process(manager_);
        subject.FillTitleList(manager_);
    } catch (const std::exception& e) {
        Log().Error(kTag, e.what());
        manager_.ListChatSubject();
    }
}

void EvaluationWindow::OpenContactCard() {
    const TWaitForEvalue* record = Current();
    // SMS records have no contact card, and a visitor no longer found gets nothing.
    if (!record || record->IsSms) return;
    Visitor* visitor = agent_.FindVisitor(record->VisitorID);
    if (!visitor) return;
    // A card that has not arrived (its request failed or is still on its way) is asked for
    // again at each opening.
    if (!visitor->CardLoaded()) manager_.GetVisitorContact(visitor->ID, visitor->Ckid);
    if (!card_) {
        // The card editor is created once and reused for every later opening.
        card_ = std::make_unique<TAddVisitorCard>(manager_, agent_, this);
        // The editor's saves answer here, each for its own visitor.
        card_->onSaved = [this](const std::string& id, bool ok, bool newCard) {
            OnCardSaved(id, ok, newCard);
        };
    }
    card_->ShowFor(visitor->Card(), visitor->ID, visitor->Ckid);
}

void EvaluationWindow::OnCardSaved(const std::string& visitorId, bool ok, bool newCard) {
    // A successful save only shows the card again, and only for the current visitor. A failed save
    // shows a message that depends on whether the card was new.
    if (ok) {
        Visitor* visitor = agent_.FindVisitor(visitorId);
        if (visitor && visitor == agent_.GetCurVisitor() && onChanged) onChanged(visitor);
        return;
    }
    Platform::ShowMessageBox(
        newCard ? "无法保存新建的客户信息，请重试！" : "保存客户信息失败，请重试！",
        EvaluationUi::kNoticeCaption, Platform::Box::kOk | Platform::Box::kIconInformation, true);
}

}  // namespace Kestrum::Velquin
