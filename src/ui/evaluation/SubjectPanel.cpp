/*
 * A floating panel over a host widget for evaluating the current visitor's chat, with a tree of
 * subjects to tick, a grid of the chosen ones, a memo, a grade box and buttons to submit, mark the
 * chat invalid or reset. SubjectHelper ties the grid, tree and memo together. Ticks, grid clicks
 * and memo edits all go through StoreChoice, which writes the memo and subject text into the
 * visitor's details except while loading_ is set. Submit writes the same choice and sends an
 * evaluation record through the manager, and OnEvaluateChatDone then hides the hint or shows the
 * failure hint. OpenForCurrentVisitor loads the panel and places it in the host's bottom right
 * corner. FollowCurrentVisitor reloads the open panel or greys it when the current visitor
 * changes.
 */
#include "ui/evaluation/SubjectPanel.h"

#include <QApplication>
#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QTableWidget>
#include <QTextDocumentFragment>
#include <QToolButton>
#include <QVBoxLayout>
#include <string>
#include <vector>

#include "config/EvalueConfig.h"
#include "config/GeneralConfig.h"
#include "crm/TCRMManager.h"
#include "session/Activity.h"
#include "session/BusinessAgent.h"
#include "session/Visitor.h"
#include "session/VisitorStates.h"
#include "ui/evaluation/EvaluationUi.h"
#include "ui/evaluation/SubjectHelper.h"
#include "ui/records/SubjectTreeView.h"
#include "ui/util/NameText.h"

namespace Kestrum::Velquin {
namespace {

// Panel size and the gap kept from the host's right edge and from the toolbar, used by
// OpenForCurrentVisitor.
constexpr int kWidth = 390;
constexpr int kHeight = 280;
constexpr int kMargin = 3;
// Set as the hint's text at construction and shown again when a submission for the current chat
// fails.
constexpr const char* kFailedHint = "提示:提交评估信息失败,请重试!";

// A chat can be evaluated only while the visitor's state says it holds this operator's live chat.
bool EvaluableState(int state) {
    return VisitorStates::HasMyLiveChat(state);
}

}  // namespace

using EvaluationUi::ToolButton;

SubjectPanel::SubjectPanel(BusinessAgent& agent, TCRMManager& manager, QWidget* host)
    : QFrame(host), agent_(agent), manager_(manager), host_(host) {
    setObjectName("AdvPanel_CRMRecord");
    setAccessibleName(QStringLiteral("对话评估"));
    setFrameShape(QFrame::StyledPanel);
    setAutoFillBackground(true);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(4, 4, 4, 4);
    layout->setSpacing(3);

    auto* top = new QHBoxLayout;
    caption_ = new QLabel(this);
    caption_->setObjectName("AdvPanel_CRMRecordCaption");
    caption_->setTextFormat(Qt::RichText);
    // A long name wraps inside the panel and leaves the close button in place.
    caption_->setWordWrap(true);
    top->addWidget(caption_, 1);
    close_ = ToolButton(this, "AdvPanel_CRMRecordClose", "关闭", "关闭对话评估");
    top->addWidget(close_);
    layout->addLayout(top);

    body_ = new QWidget(this);
    body_->setObjectName("Panel_Subject");
    body_->setAccessibleName(QStringLiteral("对话主题"));
    auto* columns = new QHBoxLayout(body_);
    columns->setContentsMargins(0, 0, 0, 0);
    auto* left = new QVBoxLayout;
    auto* treeTools = new QHBoxLayout;
    refresh_ = ToolButton(body_, "ToolButton1", "刷新对话主题", "刷新对话主题");
    fullExpand_ = ToolButton(body_, "ToolButton_Subject_FullExpand", "-", "展开或折叠全部主题");
    treeTools->addWidget(refresh_);
    treeTools->addWidget(fullExpand_);
    treeTools->addStretch(1);
    left->addLayout(treeTools);
    tree_ = new SubjectTreeView(body_);
    tree_->setObjectName("TreeViewChatSubject");
    tree_->setAccessibleName(QStringLiteral("对话主题"));
    left->addWidget(tree_, 1);
    columns->addLayout(left, 1);

    auto* right = new QVBoxLayout;
    grid_ = new QTableWidget(body_);
    grid_->setObjectName("AdvColumnGrid1");
    grid_->setAccessibleName(QStringLiteral("已选主题"));
    right->addWidget(grid_);
    memo_ = new QPlainTextEdit(body_);
    memo_->setObjectName("MemoSimple");
    memo_->setAccessibleName(QStringLiteral("备注"));
    right->addWidget(memo_, 1);
    grade_ = new QComboBox(body_);
    grade_->setObjectName("ComboBoxEvalueOnLine");
    grade_->setAccessibleName(QStringLiteral("评估等级"));
    // The four grades "提交" sends; an invalid chat goes through "无效", which also marks it.
    const std::vector<std::string>& grades = EvaluationRules::GradeNames();
    // Items are added for grades 0 up to kInvalidGrade minus one, so a combo index is the grade
    // number that Submit sends.
    for (int i = 0; i < EvaluationRules::kInvalidGrade; ++i)
        grade_->addItem(EvaluationUi::Q(grades[static_cast<size_t>(i)]));
    right->addWidget(grade_);
    hint_ = EvaluationUi::PlainLabel(body_, "LabelSimpleEvalHint", QString::fromUtf8(kFailedHint));
    hint_->setStyleSheet(QStringLiteral("color: red"));
    hint_->setWordWrap(true);
    hint_->hide();
    right->addWidget(hint_);
    auto* buttons = new QHBoxLayout;
    submit_ = ToolButton(body_, "ToolButton_Subject_submit", "提交", "提交评估信息到服务器");
    invalid_ = ToolButton(body_, "ToolButton_Subject_invalid", "无效", "设置为无效对话");
    reset_ = ToolButton(body_, "ToolButton_Suject_reset", "重置", "清除所有评估信息");
    buttons->addWidget(submit_);
    buttons->addWidget(invalid_);
    buttons->addWidget(reset_);
    right->addLayout(buttons);
    columns->addLayout(right, 1);
    layout->addWidget(body_, 1);

    // Built after the grid, tree and memo exist, because the connections below call it.
    helper_ = new SubjectHelper(grid_, tree_, memo_, this);

    // The grid is refreshed before StoreChoice so that the stored subject text already holds the
    // new tick.
    connect(tree_, &SubjectTreeView::CheckedChanged, this, [this] {
        helper_->RefreshSubjectGrid();
        StoreChoice();
    });
    connect(helper_, &SubjectHelper::GridButtonClicked, this, [this] { StoreChoice(); });
    connect(memo_, &QPlainTextEdit::textChanged, this, [this] { StoreChoice(); });
    connect(submit_, &QToolButton::clicked, this, [this] { Submit(false); });
    connect(invalid_, &QToolButton::clicked, this, [this] { Submit(true); });
    connect(reset_, &QToolButton::clicked, this, [this] { Reset(); });
    connect(fullExpand_, &QToolButton::clicked, this,
            [this] { ToggleFullExpand(tree_, fullExpand_); });
    connect(refresh_, &QToolButton::clicked, this, [this] {
        if (onRefresh) onRefresh();
    });
    connect(close_, &QToolButton::clicked, this, [this] { hide(); });
    // Starts hidden and is shown by OpenForCurrentVisitor.
    hide();
}

SubjectPanel::~SubjectPanel() = default;

int SubjectPanel::Edition() const {
    return AppConfig::GeneralConfig::Instance().GetCurProgameVer();
}

// True only with a current visitor whose current chat belongs to this operator, in an evaluable
// state, while the panel is closed.
bool SubjectPanel::CanOpen() const {
    const Visitor* v = agent_.GetCurVisitor();
    return v && v->CurChat && v->CurChat->GetOp() == agent_.GetOwnOperator() &&
           EvaluableState(v->GetState()) && !IsOpen();
}

// The open state is compared before and after, so repeated show or hide calls emit openChanged
// only on a real change.
void SubjectPanel::setVisible(bool visible) {
    const bool wasOpen = IsOpen();
    QFrame::setVisible(visible);
    if (IsOpen() != wasOpen) emit openChanged();
}

void SubjectPanel::LoadChatSubject(Visitor* visitor) {
    // While loading_ is set, the memo's textChanged from the helper's fill reaches StoreChoice but
    // does not write back into the visitor.
    loading_ = true;
    helper_->LoadChatSubject(visitor, Edition(),
                             AppConfig::EvalueConfig::Instance().GetDefaultEvalueTopic());
    loading_ = false;
    UpdateSubmitState();
}

void SubjectPanel::UpdateEvaluationCaption() {
    const Visitor* v = agent_.GetCurVisitor();
    if (!v) return;
    const QString html = EvaluationUi::Q(EvaluationRules::PanelCaption(*v));
    caption_->setText(html);
    // The caption shows the name whole, wrapped; the tooltip reads it where the panel's
    // width still cuts it.
    caption_->setToolTip(NameToolTip(v->GetDisplayName()));
    // The accessible name is the caption's HTML reduced to plain text with its whitespace
    // collapsed.
    caption_->setAccessibleName(QTextDocumentFragment::fromHtml(html).toPlainText().simplified());
}

void SubjectPanel::SetEditable(bool on) {
    body_->setEnabled(on);
    submit_->setEnabled(on);
    invalid_->setEnabled(on);
    reset_->setEnabled(on);
    // The boxes show the window colour while they take input and the panel's own colour
    // while they cannot, so a greyed panel reads as one surface.
    const QColor colour = on ? QApplication::palette().color(QPalette::Active, QPalette::Base)
                             : body_->palette().color(QPalette::Active, QPalette::Window);
    // All three colour groups get the base colour, so the box keeps it whether the window is
    // active, inactive or disabled.
    for (QWidget* box : {static_cast<QWidget*>(tree_), static_cast<QWidget*>(memo_),
                         static_cast<QWidget*>(grid_)}) {
        QPalette p = box->palette();
        for (auto group : {QPalette::Active, QPalette::Inactive, QPalette::Disabled})
            p.setColor(group, QPalette::Base, colour);
        box->setPalette(p);
    }
}

void SubjectPanel::OpenForCurrentVisitor() {
    LoadChatSubject(agent_.GetCurVisitor());
    UpdateEvaluationCaption();
    // Hiding first means the show() below always changes the panel from closed to open, so
    // openChanged fires even when it was open already.
    hide();
    const int toolBarHeight = toolBar_ ? toolBar_->height() : 0;
    // For example, a host of 1000 by 700 with a 30-pixel toolbar gives left = 1000 - 390 - 3 = 607
    // and top = 700 - 30 - 280 - 3 = 387; a smaller host is clamped to 0.
    const int left = host_ ? host_->width() - kWidth - kMargin : 0;
    const int top = host_ ? host_->height() - toolBarHeight - kHeight - kMargin : 0;
    setGeometry(std::max(0, left), std::max(0, top), kWidth, kHeight);
    SetEditable(true);
    UpdateSubmitState();
    show();
    raise();
}

// Does nothing while the panel is closed; with no visitor, or when usable is false, the panel is
// greyed instead of reloaded.
void SubjectPanel::FollowCurrentVisitor(bool usable) {
    if (!IsOpen()) return;
    Visitor* v = agent_.GetCurVisitor();
    if (v && usable) {
        // A hint belongs to the submission of the chat it came with, not to this one.
        hint_->hide();
        SetEditable(true);
        LoadChatSubject(v);
        UpdateEvaluationCaption();
        // As a click on the tree: the grid follows the ticks and the chat keeps them (a
        // default subject ticked by the load becomes the chat's choice).
        helper_->RefreshSubjectGrid();
        StoreChoice();
        return;
    }
    SetEditable(false);
    // Emptied for the eye only: the chat that was shown keeps its comment and subjects.
    loading_ = true;
    helper_->Clear();
    memo_->clear();
    loading_ = false;
    const QString html = EvaluationUi::Q(EvaluationRules::PanelUnavailableCaption());
    caption_->setText(html);
    caption_->setToolTip({});
    caption_->setAccessibleName(QTextDocumentFragment::fromHtml(html).toPlainText().simplified());
}

void SubjectPanel::ShowSubjectsTwoLevel() {
    ShowTreeTwoLevel(tree_, fullExpand_);
}

void SubjectPanel::StoreChoice() {
    // The submit button is updated even during a load; only the storing is skipped.
    UpdateSubmitState();
    if (loading_) return;
    Visitor* v = agent_.GetCurVisitor();
    if (!v) return;
    v->EditDetails().ChatMemo = memo_->toPlainText().toStdString();
    v->EditDetails().ChatSubject = helper_->SubjectText();
}

void SubjectPanel::UpdateSubmitState() {
    // Without a current visitor the submit button keeps whatever state it had.
    if (!agent_.GetCurVisitor()) return;
    // Enabled only while the body takes input and the rules accept the subject text and memo for
    // this edition.
    submit_->setEnabled(body_->isEnabled() &&
                        EvaluationRules::SubmitAllowed(Edition(), helper_->SubjectText(),
                                                       memo_->toPlainText().toStdString()));
}

void SubjectPanel::Submit(bool invalid) {
    Visitor* v = agent_.GetCurVisitor();
    if (!v) return;
    // The hint reads "提交中..." until OnEvaluateChatDone settles the submission.
    EvaluationUi::SetLabelText(hint_, QStringLiteral("提交中..."));
    hint_->show();
    // An invalid chat sends kInvalidGrade; otherwise the combo index is sent, while the visitor's
    // ChatGrade records only kInvalidGrade or 0.
    const int grade = invalid ? EvaluationRules::kInvalidGrade : grade_->currentIndex();
    v->ChatGrade = invalid ? EvaluationRules::kInvalidGrade : 0;
    // The choice goes into the visitor's details first, because the record below is built from
    // Details().
    v->EditDetails().ChatSubject = helper_->SubjectText();
    v->EditDetails().ChatMemo = memo_->toPlainText().toStdString();
    manager_.EvaluateChat(v->Ckid, EvaluationRules::EvaluationRecord(v->GetRecordID(), v->ID,
                                                                     v->Details().ChatSubject,
                                                                     v->Details().ChatMemo, grade));
}

// Clears the ticks and the visitor's evaluation and sets the first grade, then reloads, which may
// tick the configured default topic again.
void SubjectPanel::Reset() {
    Visitor* v = agent_.GetCurVisitor();
    if (!v) return;
    helper_->Clear();
    v->ClearChatEvaluation();
    grade_->setCurrentIndex(0);
    LoadChatSubject(v);
}

void SubjectPanel::OnEvaluateChatDone(const std::string& key,
                                      EvaluationRules::Settlement settlement) {
    using EvaluationRules::Settlement;
    // On a confirmed settlement the caption is rebuilt from the current visitor and any hint is
    // hidden.
    if (settlement == Settlement::PanelConfirmed) {
        UpdateEvaluationCaption();
        hint_->hide();
    } else if (settlement == Settlement::PanelFailed &&
               EvaluationRules::IsCurrentChat(agent_, key)) {
        EvaluationUi::SetLabelText(hint_, QString::fromUtf8(kFailedHint));
        hint_->show();
    }
}

// The memo counts as in use exactly while it has keyboard focus.
bool SubjectPanel::IsMemoInUse() const {
    return memo_->hasFocus();
}

}  // namespace Kestrum::Velquin
