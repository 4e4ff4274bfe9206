/*
 * Connects the main window to chat evaluation. The constructor creates the evaluation window,
 * gives it the session's subject model and a callback that refills the queue combo, creates the
 * subject panel when there is a chat pane, and creates the "对话评估" action, whose enabled state
 * follows the panel's CanOpen. Bind sends the session's waiting-for-evaluation event and the
 * manager's evaluation results through this object. Every refill rebuilds the queue combo from
 * EvaluationRules::QueueComboItems, and the refill is skipped while no combo has been set.
 */
#include "ui/evaluation/EvaluationCenter.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QSignalBlocker>
#include <exception>

#include "config/EvalueConfig.h"
#include "crm/Subject.h"
#include "crm/TCRMManager.h"
#include "platform/Dialogs.h"
#include "protocol/down/PermissionFlags.h"
#include "session/BusinessAgent.h"
#include "session/EvaluationRules.h"
#include "session/Operator.h"
#include "session/SessionEvents.h"
#include "session/SessionLists.h"
#include "session/Visitor.h"
#include "ui/evaluation/EvaluationUi.h"
#include "ui/evaluation/EvaluationWindow.h"
#include "ui/evaluation/SubjectManagerDialog.h"
#include "ui/evaluation/SubjectPanel.h"
#include "ui/util/NameText.h"
#include "util/Loger.h"

namespace Kestrum::Velquin {
namespace {

// The edit boxes beside the chat input that keep the focus they have.
bool IsOtherInput(const QWidget* widget) {
    // With no focused widget, no other input is in use. The match goes by object name: "Edit_Url"
    // is the name the canned-link dialog gives its field, and renaming any of these widgets
    // removes it from the check.
    if (!widget) return false;
    const QString name = widget->objectName();
    return name == QLatin1String("MemoSimple") || name == QLatin1String("AdvEditBtn_FAQLore") ||
           name == QLatin1String("Edit_Url") || name == QLatin1String("AdvEditBtn_SearchStr");
}

}  // namespace

EvaluationCenter::EvaluationCenter(BusinessAgent& agent, TCRMManager& manager, QWidget* chatPane,
                                   QWidget* window, ChatPictureSources* pictures)
    : QObject(window), agent_(agent), manager_(manager), owner_(window) {
    // Owned by the main window, so it stays above it; freed with the center.
    window_ = new EvaluationWindow(agent_, manager_, owner_, pictures);
    // The model is read from the agent on every call, so a subject model replaced later is still
    // seen by the window.
    window_->SetModelSource([this] { return Model(); });
    window_->onChanged = [this](Visitor* v) { UpdateWaitForEvalueCombo(v); };
    if (chatPane) {
        panel_ = new SubjectPanel(agent_, manager_, chatPane);
        // A refresh clears the ticked subjects, so the user must confirm it. The refresh itself
        // runs on the evaluation window.
        panel_->onRefresh = [this] {
            if (Platform::ShowMessageBox("刷新后当前选中的主题会清空,确定要刷新主题吗？",
                                         EvaluationUi::kNoticeCaption,
                                         Platform::Box::kOkCancel | Platform::Box::kIconQuestion,
                                         true) == Platform::Box::kIdOk)
                window_->RushSubjectFromFile();
        };
    }
    // The menu entry reads "对话评估", the chat tool bar's button "点评这个访客".
    evaluate_ = new QAction(QStringLiteral("对话评估"), this);
    evaluate_->setObjectName("ActionEvaluateChat");
    evaluate_->setIconText(QStringLiteral("点评这个访客"));
    evaluate_->setToolTip(QStringLiteral("点评这个访客"));
    evaluate_->setEnabled(false);
    // CanOpen is checked again when the action fires, so the action does nothing while the panel
    // cannot open, even if its enabled state is out of date.
    connect(evaluate_, &QAction::triggered, this, [this] {
        if (panel_ && panel_->CanOpen()) panel_->OpenForCurrentVisitor();
    });
    if (panel_)
        connect(panel_, &SubjectPanel::openChanged, this, [this] { ActionEvaluateChatUpdate(); });
    // By default the subject manager runs modally through exec(). Tests assign another function.
    runDialog = [](QWidget* dialog) { static_cast<QDialog*>(dialog)->exec(); };
}

EvaluationCenter::~EvaluationCenter() {
    // If the main window has already destroyed the evaluation window, the QPointer is null and
    // deleting it does nothing.
    delete window_.data();
}

EvaluationWindow* EvaluationCenter::Window() const {
    return window_.data();
}

void EvaluationCenter::Bind(SessionEvents& events) {
    // The bindings are held in events_, so they end when the center is destroyed.
    events_.Bind(events.WaitForEvalueComing, [this](TWaitForEvalue* record, int flag, bool popUp) {
        OnWaitForEvalueComingImpl(record, flag, popUp);
    });
    events_.Bind(manager_.OnEvaluateChatDone,
                 [this](const std::string& key, bool ok) { OnEvaluateChatDone(key, ok); });
}

void EvaluationCenter::SetQueueCombo(QComboBox* combo) {
    combo_ = combo;
    if (!combo_) return;
    connect(combo_, &QComboBox::activated, this, [this](int line) {
        if (line < 1) return;
        if (TWaitForEvalue* record = agent_.WaitingEvaluations.GetItem(line - 1))
            OnWaitForEvalueComingImpl(record, 1, true);
    });
    UpdateWaitForEvalueCombo(nullptr);
}

void EvaluationCenter::OnWaitForEvalueComingImpl(TWaitForEvalue* record, int, bool popUp) {
    try {
        // When the window is already in front, a newly arriving record does not replace the one
        // being edited. Both try blocks log errors and let execution continue, so the combo below
        // is refilled even when showing the record throws.
        if (popUp && !window_->isActiveWindow()) {
            try {
                window_->ShowEvaluation(record);
            } catch (const std::exception& e) {
                Log().Error("TMainForm.OnWaitForEvalueComingImpl-1", e.what());
            }
        }
    } catch (const std::exception& e) {
        Log().Error("TMainForm.OnWaitForEvalueComingImpl-2", e.what());
    }
    UpdateWaitForEvalueCombo(nullptr);
}

void EvaluationCenter::UpdateWaitForEvalueCombo(Visitor* visitor) {
    if (combo_) {
        const auto items = EvaluationRules::QueueComboItems(
            agent_, AppConfig::EvalueConfig::Instance().GetIsCloseEvalueWnd());
        // Signals stay blocked while the combo is cleared and refilled, so listeners never see the
        // empty or half-built list.
        const QSignalBlocker quiet(combo_);
        combo_->clear();
        // A caption holds a whole name: the list elides what it cannot show, the tooltip
        // reads it.
        for (const std::string& line : items.lines) {
            combo_->addItem(EvaluationUi::Q(line));
            combo_->setItemData(combo_->count() - 1, PlainToolTip(EvaluationUi::Q(line)),
                                Qt::ToolTipRole);
        }
        combo_->setCurrentIndex(0);
        combo_->setEnabled(items.enabled);
    }
    // Most callers pass null and only refill the combo. The card is shown again only for the
    // current visitor, and only when a card shower is set.
    if (visitor && visitor == agent_.GetCurVisitor() && showCard_) showCard_(visitor);
}

void EvaluationCenter::OnEvaluateChatDone(const std::string& key, bool ok) {
    try {
        // Any settlement is passed on to the panel; only a Returned settlement refills the queue
        // combo.
        const auto settlement = EvaluationRules::SettleEvaluation(agent_, key, ok);
        if (panel_) panel_->OnEvaluateChatDone(key, settlement);
        if (settlement == EvaluationRules::Settlement::Returned) UpdateWaitForEvalueCombo(nullptr);
    } catch (const std::exception& e) {
        Log().Error("OnEvaluateChatDone()::Error", e.what());
    }
}

const Subject* EvaluationCenter::Model() const {
    return agent_.SubjectModel.get();
}

bool EvaluationCenter::IsInputInUse() const {
    // Checked in this order: the panel's memo, then the focused widget, then the dropped-list
    // query. The last one counts as false when no query is set.
    if (panel_ && panel_->IsMemoInUse()) return true;
    if (IsOtherInput(QApplication::focusWidget())) return true;
    return listDropped_ && listDropped_();
}

void EvaluationCenter::OpenSubjectManager() {
    const Operator* me = agent_.GetOwnOperator();
    // A session with no own operator is treated the same as an operator without the
    // subject-editing right.
    if (!me || !me->May(PermissionFlags::kManageChatSubjects)) {
        Platform::ShowMessageBox("您没有修改对话主题的权限！", EvaluationUi::kNoticeCaption,
                                 Platform::Box::kOk | Platform::Box::kIconInformation, true);
        return;
    }
    auto* dialog = new SubjectManagerDialog(agent_, manager_, owner_);
    // The dialog frees itself when it closes, so nothing here keeps it.
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    if (runDialog) runDialog(dialog);
}

void EvaluationCenter::ActionEvaluateChatUpdate() {
    // Without a panel (no chat pane was given) the action stays disabled.
    evaluate_->setEnabled(panel_ && panel_->CanOpen());
}

void EvaluationCenter::SetSubjectPanelUsable(Visitor*, bool usable) {
    // The visitor argument is not used; the panel follows the current visitor itself.
    if (panel_) panel_->FollowCurrentVisitor(usable);
    ActionEvaluateChatUpdate();
}

void EvaluationCenter::SetChatToolBar(QWidget* toolBar) {
    if (panel_) panel_->SetToolBar(toolBar);
}

}  // namespace Kestrum::Velquin
