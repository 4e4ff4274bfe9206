/*
 * Keeps a two-column grid in step with a checkable subject tree and a comment box. Loading a live
 * or stored chat ticks the tree by text; RefreshSubjectGrid then reads the ticked text and path
 * list back from the tree and rebuilds one row per path, each with a delete button. Clicking a row
 * selects the matching tree node by path. Clicking a row's delete button unticks that node when it
 * is still the ticked node for the row, refills the grid and emits GridButtonClicked. The cached
 * subject text and path list are set only in RefreshSubjectGrid, so they match the tree as of the
 * last refill.
 */
#include "ui/evaluation/SubjectHelper.h"

#include <QHeaderView>
#include <QPlainTextEdit>
#include <QStyle>
#include <QTableWidget>
#include <QToolButton>

#include "crm/SubjectCheckTree.h"
#include "session/EvaluationRules.h"
#include "session/Visitor.h"
#include "ui/records/SubjectTreeView.h"
#include "ui/widgets/FormUi.h"

namespace Kestrum::Velquin {
namespace {

// Height in pixels of every grid row; the grid's fixed height is derived from it so the grid is
// exactly as tall as its rows.
constexpr int kRowHeight = 22;

using FormUi::Q;

// The lines of a path list (its separators as line breaks), without the empty last one.
QStringList PathLines(const std::string& pathList) {
    QString text = Q(pathList);
    text.replace(Q(std::string(SubjectCheckTree::kSeparator)), QStringLiteral("\n"));
    // A list ending in a separator splits into a trailing empty string (e.g. "a" sep "b" sep gives
    // "a", "b", ""). The loop drops such empties so no blank row is made, and an empty list yields
    // no lines at all.
    QStringList lines = text.split(QLatin1Char('\n'));
    while (!lines.isEmpty() && lines.back().isEmpty()) lines.removeLast();
    return lines;
}

}  // namespace

SubjectHelper::SubjectHelper(QTableWidget* grid, SubjectTreeView* tree, QPlainTextEdit* memo,
                             QObject* parent)
    : QObject(parent), grid_(grid), tree_(tree), memo_(memo) {
    // Column 0 holds the path and stretches; column 1 is a fixed 24-pixel column that carries the
    // delete button.
    grid_->setColumnCount(2);
    grid_->horizontalHeader()->hide();
    grid_->verticalHeader()->hide();
    grid_->horizontalHeader()->setSectionResizeMode(0, QHeaderView::Stretch);
    grid_->horizontalHeader()->setSectionResizeMode(1, QHeaderView::Fixed);
    grid_->setColumnWidth(1, 24);
    grid_->verticalHeader()->setDefaultSectionSize(kRowHeight);
    // Cells are read-only and selection is one whole row, so currentRow names the single subject
    // that SelectGridSubject acts on.
    grid_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    grid_->setSelectionBehavior(QAbstractItemView::SelectRows);
    grid_->setSelectionMode(QAbstractItemView::SingleSelection);
    connect(grid_, &QTableWidget::cellClicked, this, [this] { SelectGridSubject(); });
}

void SubjectHelper::Clear() {
    grid_->clearContents();
    grid_->setRowCount(0);
}

// The choice of which text to tick is made by EvaluationRules::InitialSubjectText; this method
// only applies it, then fills the comment and the grid.
void SubjectHelper::LoadChatSubject(const Visitor* visitor, int edition,
                                    const std::string& defaultTopic) {
    if (!visitor) return;
    Clear();
    tree_->CheckByText(EvaluationRules::InitialSubjectText(
        visitor->Details().ChatSubject, visitor->QuestionType, edition, defaultTopic));
    memo_->setPlainText(Q(visitor->Details().ChatMemo));
    RefreshSubjectGrid();
    // The first row becomes current and its subject is selected in the tree. With no ticked
    // subjects, the tree's selection is left as it was.
    if (grid_->rowCount() > 0) {
        grid_->setCurrentCell(0, 0);
        SelectGridSubject();
    }
}

// A null pointer stands for a missing value and is shown as an empty text. Unlike LoadChatSubject,
// no row is made current here.
void SubjectHelper::LoadHistorySubject(const std::string* subject, const std::string* comment) {
    tree_->CheckByText(subject ? *subject : std::string());
    memo_->setPlainText(comment ? Q(*comment) : QString());
    RefreshSubjectGrid();
}

void SubjectHelper::RefreshSubjectGrid() {
    // The tree is read before the grid is cleared, so the cached text and paths always describe
    // the ticks being shown.
    subjectText_ = tree_->CheckedText();
    pathList_ = tree_->CheckedPaths();
    Clear();
    const QStringList lines = PathLines(pathList_);
    grid_->setRowCount(static_cast<int>(lines.size()));
    // One icon is fetched from the style and shared by every row's button.
    const QIcon glyph = grid_->style()->standardIcon(QStyle::SP_DialogDiscardButton);
    for (int row = 0; row < lines.size(); ++row) {
        auto* cell = new QTableWidgetItem(lines[row]);
        grid_->setItem(row, 0, cell);
        auto* remove = new QToolButton(grid_);
        // Each button is named by its row index. The row captured by the lambda stays right
        // because every refill replaces all buttons.
        remove->setObjectName(QStringLiteral("SubjectDelete%1").arg(row));
        remove->setIcon(glyph);
        remove->setFixedSize(20, 21);
        remove->setAccessibleName(QStringLiteral("删除 ") + lines[row]);
        remove->setToolTip((QStringLiteral("删除 ") + lines[row]).toHtmlEscaped());
        connect(remove, &QToolButton::clicked, this, [this, row] { GridButtonClick(row); });
        grid_->setCellWidget(row, 1, remove);
    }
    // For example, three paths give 3 * 22 + 4 = 70 pixels, and an empty list gives 4.
    grid_->setFixedHeight(static_cast<int>(lines.size()) * kRowHeight + 4);
}

void SubjectHelper::SelectGridSubject() {
    const int row = grid_->currentRow();
    // With no current row, a row without a text item or a blank path, nothing happens and the tree
    // keeps its selection.
    if (row < 0 || !grid_->item(row, 0)) return;
    const QString path = grid_->item(row, 0)->text();
    if (path.trimmed().isEmpty()) return;
    tree_->SelectNodeByPath(path.toStdString());
}

// The row is made current and its subject selected first, so currentItem is that row's node. The
// untick happens only when that node is checkable, still checked and is the node found for the
// row's path; a path that resolves elsewhere leaves the ticks alone. The signal is emitted for any
// valid row, whether or not a tick changed.
void SubjectHelper::GridButtonClick(int row) {
    if (row < 0 || row >= grid_->rowCount() || !grid_->item(row, 0)) return;
    grid_->setCurrentCell(row, 0);
    SelectGridSubject();
    QTreeWidgetItem* node = tree_->currentItem();
    if (node && (node->flags() & Qt::ItemIsUserCheckable) && node->checkState(0) == Qt::Checked &&
        tree_->FindNodeByPath(grid_->item(row, 0)->text().toStdString()) == node) {
        node->setCheckState(0, Qt::Unchecked);
        RefreshSubjectGrid();
    }
    emit GridButtonClicked(row);
}

}  // namespace Kestrum::Velquin
