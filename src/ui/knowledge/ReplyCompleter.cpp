/*
 * Implements the reply suggestion drop-down: a QCompleter in unfiltered mode over a
 * QStandardItemModel whose rows copy the entries of one process-wide SuggestionList. A change of
 * the input's text rebuilds that list only when the trimmed start of the text changes, then shows
 * or closes the popup. The on/off switch, the search count and the list of live completers sit in
 * function-local statics shared by every completer, so SetWanted reaches each one still alive. One
 * event filter, on both the input and the popup, handles Ctrl, Enter, Tab and Escape, and swallows
 * the Enter that picked an entry.
 */
#include "ui/knowledge/ReplyCompleter.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QCompleter>
#include <QKeyEvent>
#include <QListView>
#include <QPainter>
#include <QScrollBar>
#include <QStandardItemModel>
#include <QStyle>
#include <QStyledItemDelegate>
#include <QTextEdit>
#include <algorithm>

#include "session/BusinessAgent.h"
#include "session/ReplyRules.h"
#include "ui/knowledge/LibraryTree.h"

namespace Kestrum::Velquin {
namespace {

// Custom roles, read back by SuggestionDelegate when it paints. Offsets from Qt::UserRole keep
// them clear of Qt's own roles.
constexpr int kContentRole = Qt::UserRole + 1;
constexpr int kTitleRole = Qt::UserRole + 2;
constexpr int kLinkRole = Qt::UserRole + 3;

// Every completer rebuilds this one list. Each completer copies the rows into its own rows_ right
// after a rebuild, so a later rebuild from another input leaves its rows as they are.
SuggestionList& Shared() {
    static SuggestionList list;
    return list;
}

// live holds QPointers, so a destroyed completer reads as null: Attach prunes such entries and
// SetWanted skips them.
struct Settings {
    bool wanted = false;
    int searchCount = 5;
    std::vector<QPointer<ReplyCompleter>> live;
};

Settings& Global() {
    static Settings settings;
    return settings;
}

QString Q(const std::string& text) {
    return QString::fromStdString(text);
}

// A row: the entry's icon, its title in black up to 133 pixels, its content in grey from
// 160 pixels on ("空" when empty), the selected row on a blue ground.
class SuggestionDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override {
        painter->save();
        const QRect r = option.rect;
        const bool selected = option.state & QStyle::State_Selected;
        painter->fillRect(r, selected ? QColor(51, 153, 255) : QColor(Qt::white));
        const bool link = index.data(kLinkRole).toBool();
        const QIcon icon = QApplication::style()->standardIcon(link ? QStyle::SP_DirLinkIcon
                                                                    : QStyle::SP_FileIcon);
        // The 16×16 icon is centred vertically; in a 20 px row, its top is 2 px below the row's.
        icon.paint(painter, QRect(r.left() + 4, r.top() + (r.height() - 16) / 2, 16, 16));
        const QFontMetrics fm(option.font);
        const QString title = index.data(kTitleRole).toString().trimmed();
        QString content = index.data(kContentRole).toString();
        if (content.isEmpty()) content = QString::fromUtf8("空");
        // Line breaks become spaces so the single-line draw shows the content as one run of text.
        content.replace('\n', ' ').replace('\r', ' ');
        // The title spans x = 24 to 133, 109 px wide. The content starts at 160; a row 360 px wide
        // has right − left = 359, which leaves 199 px for it.
        const QRect titleRect(r.left() + 24, r.top(), 133 - 24, r.height());
        const QRect contentRect(r.left() + 160, r.top(), std::max(0, r.right() - r.left() - 160),
                                r.height());
        painter->setFont(option.font);
        painter->setPen(Qt::black);
        painter->drawText(titleRect, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine,
                          fm.elidedText(title, Qt::ElideRight, titleRect.width()));
        painter->setPen(QColor(109, 109, 109));
        painter->drawText(contentRect, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine,
                          fm.elidedText(content, Qt::ElideRight, contentRect.width()));
        painter->restore();
    }

    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override {
        QSize size = QStyledItemDelegate::sizeHint(option, index);
        // Rows are at least 20 px tall, the height the icon centring above assumes.
        size.setHeight(std::max(size.height(), 20));
        return size;
    }
};

bool IsEnter(int key) {
    return key == Qt::Key_Return || key == Qt::Key_Enter;
}

}  // namespace

// Of finds an existing child completer, so each input gets at most one. Dead entries are pruned
// before the new one is added, so `live` does not grow with destroyed completers.
ReplyCompleter* ReplyCompleter::Attach(QTextEdit& input, BusinessAgent& agent) {
    if (ReplyCompleter* existing = Of(&input)) return existing;
    auto* completer = new ReplyCompleter(input, agent);
    auto& live = Global().live;
    live.erase(std::remove(live.begin(), live.end(), nullptr), live.end());
    live.emplace_back(completer);
    return completer;
}

ReplyCompleter* ReplyCompleter::Of(const QTextEdit* input) {
    // The completer is a direct child of its input (its QObject parent), and a null QString() name
    // matches any object name.
    return input ? input->findChild<ReplyCompleter*>(QString(), Qt::FindDirectChildrenOnly)
                 : nullptr;
}

ReplyCompleter::ReplyCompleter(QTextEdit& input, BusinessAgent& agent)
    : QObject(&input), input_(input), agent_(agent) {
    setObjectName("ReplyCompleter");
    model_ = new QStandardItemModel(this);
    completer_ = new QCompleter(model_, this);
    completer_->setWidget(&input);
    completer_->setCompletionMode(QCompleter::UnfilteredPopupCompletion);
    completer_->setMaxVisibleItems(10);
    // No parent here; setPopup below reparents it.
    popup_ = new QListView;
    popup_->setObjectName("AutoCompleteList");
    popup_->setAccessibleName(QString::fromUtf8("常用语提示"));
    popup_->setMouseTracking(true);
    popup_->setUniformItemSizes(true);
    completer_->setPopup(popup_);  // the completer owns the list from here
    popup_->setItemDelegate(new SuggestionDelegate(popup_));
    popup_->setMinimumWidth(360);
    // Installed after the completer's own filter, so it sees the list's keys first.
    popup_->installEventFilter(this);
    // The input's filter serves Ctrl and the swallowing of the Enter that picked an entry.
    input.installEventFilter(this);
    connect(completer_, QOverload<const QModelIndex&>::of(&QCompleter::activated), this,
            [this](const QModelIndex& index) { Activate(index.row()); });
    connect(&input, &QTextEdit::textChanged, this, &ReplyCompleter::OnTextChanged);
}

// Every live drop-down closes. When the switch is turned on, lastPrefix_ is cleared so the next
// text change rebuilds, even if the start of the text is unchanged since the switch was off.
void ReplyCompleter::SetWanted(bool on) {
    Global().wanted = on;
    for (const QPointer<ReplyCompleter>& c : Global().live) {
        if (!c) continue;
        c->CloseList();
        if (on) c->lastPrefix_.clear();
    }
}

bool ReplyCompleter::Wanted() {
    return Global().wanted;
}

void ReplyCompleter::SetSearchCount(int count) {
    // Clamped at 1: SetSearchCount(0) stores 1, which gives a width of 2 columns.
    Global().searchCount = std::max(1, count);
}

int ReplyCompleter::SearchCount() {
    return Global().searchCount;
}

const SuggestionList& ReplyCompleter::SharedList() {
    return Shared();
}

bool ReplyCompleter::IsListVisible() const {
    return popup_->isVisible();
}

void ReplyCompleter::CloseList() {
    popup_->hide();
}

void ReplyCompleter::Reset() {
    CloseList();
    rows_.clear();
    lastPrefix_.clear();
    model_->clear();
    justActivated_ = false;
}

void ReplyCompleter::OnTextChanged() {
    // settingText_ keeps Activate's own setPlainText from rebuilding or reopening the list. An
    // empty input also clears the shared list.
    if (settingText_ || !Global().wanted) return;
    const std::string text = input_.toPlainText().toStdString();
    if (text.empty()) {
        Shared().Clear();
        Reset();
        return;
    }
    // The width is 2 × N columns, so 10 at the default N of 5.
    const size_t width = 2 * static_cast<size_t>(Global().searchCount);
    const std::string start = GbkWidthPrefix(text, width);
    const std::string prefix = TrimText(start);
    // The list is rebuilt only when the trimmed start differs from the last one, so typing past
    // the start keeps the rows unchanged.
    if (prefix != lastPrefix_) {
        // A start that trims to nothing gives no rows, and the shared list is left untouched.
        if (!prefix.empty()) {
            Shared().Rebuild(prefix, agent_.FAQLibrary.get(), agent_.PersonFAQLibrary.get(),
                             agent_.CannedUrlLibrary.get());
            rows_ = Shared().Items();
        } else {
            rows_.clear();
        }
        lastPrefix_ = prefix;
        FillModel();
    }
    // When the start covers less than the whole text, the list closes. For example, with N = 5 and
    // 12 ASCII characters, the start holds 10 bytes and the text holds 12.
    const bool longer = start.size() < text.size();
    if (rows_.empty() || longer || ctrlHeld_) {
        CloseList();
    } else {
        ShowList();
    }
}

// Each row carries the label as its display text, the raw fields in the custom roles, the same tip
// the library tree shows, and an accessible text of label plus content. Rows are made read-only so
// the popup cannot edit them.
void ReplyCompleter::FillModel() {
    model_->clear();
    for (const Suggestion& s : rows_) {
        auto* item = new QStandardItem(Q(s.label));
        item->setData(Q(s.content), kContentRole);
        item->setData(Q(s.title), kTitleRole);
        item->setData(s.kind == Suggestion::Kind::Link, kLinkRole);
        item->setToolTip(LibraryTree::EntryTip(Q(s.title).trimmed(), Q(s.content)));
        item->setData(
            Q(s.label) + " " + (s.content.empty() ? QString::fromUtf8("空") : Q(s.content)),
            Qt::AccessibleTextRole);
        item->setEditable(false);
        model_->appendRow(item);
    }
}

void ReplyCompleter::ShowList() {
    if (!Global().wanted || !input_.isEnabled()) return;
    // The popup sits under the cursor's line but starts at the input's left edge. Its width is 360
    // px or half the viewport, whichever is larger.
    QRect rect = input_.cursorRect();
    rect.setLeft(0);
    rect.setWidth(std::max(360, input_.viewport()->width() / 2));
    completer_->complete(rect);
    // The first row is preselected so Enter picks something at once, but a current row that is
    // still valid is kept.
    if (!popup_->currentIndex().isValid() && model_->rowCount() > 0)
        popup_->setCurrentIndex(model_->index(0, 0));
}

// settingText_ brackets setPlainText so OnTextChanged ignores the change. justActivated_ arms the
// filter to drop the picking Enter's repeats and release.
bool ReplyCompleter::Activate(int row) {
    if (row < 0 || row >= static_cast<int>(rows_.size())) return false;
    const QString content = Q(rows_[static_cast<size_t>(row)].content);
    CloseList();
    settingText_ = true;
    input_.setPlainText(content);
    input_.moveCursor(QTextCursor::End);
    settingText_ = false;
    justActivated_ = true;
    emit activated(content);
    return true;
}

bool ReplyCompleter::eventFilter(QObject* watched, QEvent* event) {
    const QEvent::Type type = event->type();
    if (type != QEvent::KeyPress && type != QEvent::KeyRelease)
        return QObject::eventFilter(watched, event);
    auto* key = static_cast<QKeyEvent*>(event);
    // Ctrl is tracked whichever object sees it, and false lets the key still reach its target.
    if (key->key() == Qt::Key_Control) {
        // Ctrl (Ctrl+Enter sends, Ctrl+V pastes) keeps the drop-down away while held.
        ctrlHeld_ = type == QEvent::KeyPress;
        if (ctrlHeld_) CloseList();
        return false;
    }
    // The popup's Enter, Tab and Escape are consumed here, so neither the completer nor the input
    // sees them; any other key is passed on.
    if (watched == popup_ && type == QEvent::KeyPress && popup_->isVisible()) {
        if (IsEnter(key->key()) || key->key() == Qt::Key_Tab) {
            const QModelIndex current = popup_->currentIndex();
            if (current.isValid()) {
                Activate(current.row());
            } else {
                CloseList();
            }
            return true;
        }
        if (key->key() == Qt::Key_Escape) {
            CloseList();
            return true;
        }
        return false;
    }
    if (watched == &input_ && IsEnter(key->key()) && justActivated_) {
        // The repeats of the Enter that picked an entry, and its release, stay out of
        // the input: the pick does not also send the reply.
        if (type == QEvent::KeyRelease) {
            if (!key->isAutoRepeat()) justActivated_ = false;
            return true;
        }
        // A repeat is dropped but keeps the flag, so later repeats are dropped as well.
        if (key->isAutoRepeat()) return true;
        // A fresh press after the pick, for example when the release was never seen, clears the
        // flag and goes through to the input.
        justActivated_ = false;
    }
    return false;
}

}  // namespace Kestrum::Velquin
