/*
 * Holds the visitor list as a table model. rows_ keeps VisitorRow values in insertion order, and
 * rowOf_ maps each id, with ASCII capitals lowered, to its index. AddRow appends, RemoveRows
 * deletes and renumbers, and SetCell changes one text cell and signals it. RowsChanged signals
 * bulk edits made through MutableRow. data serves texts, pictures, colours, tooltips and the
 * custom roles; state and flag cells give pictures only. Their hints come from the agent's visitor
 * at call time, not from the row.
 */
#include "ui/main/visitors/VisitorGridModel.h"

#include <QColor>
#include <algorithm>

#include "session/BusinessAgent.h"
#include "session/VisitorFilter.h"
#include "ui/widgets/VisitorPictures.h"

namespace Kestrum::Velquin {

// Example: "a\tb" is shown as "a b", and U+202E becomes U+FFFD.
QString ShownText(std::string_view text) {
    QString shown = QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
    for (QChar& c : shown) {
        // Each UTF-16 unit is checked on its own; surrogate halves lie outside every range and
        // pass unchanged.
        const char16_t u = c.unicode();
        // Controls would break the one-line cell; explicit direction controls would let a
        // visitor's text show reversed ("evil" as "live").
        if (u < 0x20 || u == 0x7F)
            c = QLatin1Char(' ');
        else if ((u >= 0x202A && u <= 0x202E) || (u >= 0x2066 && u <= 0x2069))
            c = QChar(0xFFFD);
    }
    return shown;
}

VisitorGridModel::VisitorGridModel(BusinessAgent* agent, QObject* parent)
    : QAbstractTableModel(parent), agent_(agent) {}

int VisitorGridModel::rowCount(const QModelIndex& parent) const {
    // A flat table: no index has children.
    return parent.isValid() ? 0 : static_cast<int>(rows_.size());
}

int VisitorGridModel::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : kVisitorColumnCount;
}

QString VisitorGridModel::Hint(const VisitorRow& row, int column) const {
    if (column == VisitorCol::State || column == VisitorCol::Flag) {
        // The visitor is looked up by id on every call. A null agent, an unknown visitor or a
        // state without a hint gives an empty hint.
        const Visitor* visitor = agent_ ? agent_->FindVisitor(row.VisitorId()) : nullptr;
        const char* hint =
            visitor ? VisitorStateHint(visitor->GetState(), visitor->Inserted) : nullptr;
        return hint ? QString::fromUtf8(hint) : QString();
    }
    // For text columns, the hint is the cell's own shown text.
    return ShownText(row.Cells[column]);
}

QVariant VisitorGridModel::data(const QModelIndex& index, int role) const {
    // Indexes outside the table give an empty variant rather than touching rows_.
    if (!index.isValid() || index.row() >= rowCount() || index.column() >= kVisitorColumnCount)
        return {};
    const VisitorRow& row = rows_[index.row()];
    const int column = index.column();
    switch (role) {
        case Qt::DisplayRole:
            // State and flag cells have no text; VisitorGridDelegate also clears it when drawing.
            if (column == VisitorCol::State || column == VisitorCol::Flag) return {};
            return ShownText(row.Cells[column]);
        case Qt::DecorationRole:
            // A negative Picture or EnginePicture means the cell has no picture.
            if (column == VisitorCol::State && row.Picture >= 0) return StatePicture(row.Picture);
            if (column == VisitorCol::Flag && row.ImportantFlag) return ImportantFlagPicture(true);
            if (column == VisitorCol::Keyword && row.EnginePicture >= 0)
                return SearchEnginePictureIcon(row.EnginePicture);
            return {};
        case Qt::AccessibleTextRole: {
            if (column == VisitorCol::State) return Hint(row, column);
            if (column == VisitorCol::Flag)
                return row.ImportantFlag ? QString::fromUtf8("重要客户") : QString();
            QString text = ShownText(row.Cells[column]);
            // The search engine's name goes before the keyword, since the engine is shown only as
            // a picture.
            if (column == VisitorCol::Keyword && row.EnginePicture >= 0)
                text = QString::fromStdString(std::string(SearchEngineName(row.EnginePicture))) +
                       QStringLiteral(" ") + text;
            return text;
        }
        case Qt::ToolTipRole: {
            const QString hint = Hint(row, column);
            // An empty hint gives no tooltip at all rather than an empty one.
            return hint.isEmpty() ? QVariant() : QVariant(PlainToolTip(hint));
        }
        case Qt::BackgroundRole:
            return QColor(row.Colour.Red, row.Colour.Green, row.Colour.Blue);
        case Qt::ForegroundRole:
            // Entry pages with a URL are drawn blue, matching the underline VisitorGridDelegate
            // adds.
            if (column == VisitorCol::EntryPage && !row.EntryUrl.empty()) return QColor(0, 0, 238);
            return QColor(Qt::black);
        case PictureRole:
            return row.Picture;
        case FlagRole:
            return row.ImportantFlag;
        case EnginePictureRole:
            return row.EnginePicture;
        case EntryUrlRole:
            return QString::fromStdString(row.EntryUrl.str());
        case VisitorIdRole:
            return QString::fromStdString(row.VisitorId());
        case SortTextRole:
            return QString::fromStdString(VisitorSortText(row, column));
        default:
            return {};
    }
}

QVariant VisitorGridModel::headerData(int section, Qt::Orientation orientation, int role) const {
    // Vertical headers and unknown sections are left to the base class.
    if (orientation != Qt::Horizontal || section < 0 || section >= kVisitorColumnCount)
        return QAbstractTableModel::headerData(section, orientation, role);
    switch (role) {
        case Qt::DisplayRole:
            // The flag column's header shows a picture instead of text; its accessible text and
            // tooltip still give the name.
            return section == VisitorCol::Flag
                       ? QString()
                       : QString::fromStdString(VisitorColumnHeader(section));
        case Qt::DecorationRole:
            return section == VisitorCol::Flag ? QVariant(ImportantFlagPicture(false)) : QVariant();
        case Qt::AccessibleTextRole:
            return QString::fromStdString(VisitorColumnHeader(section));
        case Qt::ToolTipRole:
            return QString::fromStdString(VisitorHeaderHint(section));
        default:
            return {};
    }
}

Qt::ItemFlags VisitorGridModel::flags(const QModelIndex& index) const {
    if (!index.isValid()) return Qt::NoItemFlags;
    // Rows can be selected but never edited through the view.
    return Qt::ItemIsEnabled | Qt::ItemIsSelectable;
}

// Only ASCII A–Z is lowered, so "AbC" and "abc" share a key while other bytes are compared as they
// are.
std::string VisitorGridModel::Key(const std::string& visitorId) {
    std::string key = visitorId;
    for (char& c : key)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return key;
}

int VisitorGridModel::RowOf(const std::string& visitorId) const {
    // An empty id is never found, even if a row was added with one.
    if (visitorId.empty()) return -1;
    auto it = rowOf_.find(Key(visitorId));
    return it == rowOf_.end() ? -1 : it->second;
}

const VisitorRow* VisitorGridModel::Row(int row) const {
    return row >= 0 && row < rowCount() ? &rows_[row] : nullptr;
}

VisitorRow* VisitorGridModel::MutableRow(int row) {
    return row >= 0 && row < rowCount() ? &rows_[row] : nullptr;
}

int VisitorGridModel::AddRow(const std::string& visitorId) {
    // A duplicate id, in any ASCII case, returns the existing row and inserts nothing.
    if (int existing = RowOf(visitorId); existing >= 0) return existing;
    const int row = rowCount();
    // Both the vector and the map change between begin and end, so views see a consistent new last
    // row.
    beginInsertRows(QModelIndex(), row, row);
    VisitorRow added;
    added.Cells[VisitorCol::VisitorId] = visitorId;
    rows_.push_back(std::move(added));
    rowOf_[Key(visitorId)] = row;
    endInsertRows();
    return row;
}

void VisitorGridModel::RemoveRows(const std::vector<std::string>& visitorIds) {
    std::vector<int> doomed;
    for (const std::string& id : visitorIds)
        if (int row = RowOf(id); row >= 0) doomed.push_back(row);
    if (doomed.empty()) return;
    std::sort(doomed.begin(), doomed.end());
    // Sorted and deduplicated, so an id listed twice removes one row.
    doomed.erase(std::unique(doomed.begin(), doomed.end()), doomed.end());
    // From the bottom up, one contiguous range at a time.
    for (size_t end = doomed.size(); end > 0;) {
        size_t begin = end - 1;
        while (begin > 0 && doomed[begin - 1] == doomed[begin] - 1) --begin;
        const int first = doomed[begin];
        const int last = doomed[end - 1];
        beginRemoveRows(QModelIndex(), first, last);
        // Keys are erased while their rows still exist to read the ids from.
        for (int row = first; row <= last; ++row) rowOf_.erase(Key(rows_[row].VisitorId()));
        rows_.erase(rows_.begin() + first, rows_.begin() + last + 1);
        endRemoveRows();
        end = begin;
    }
    // Removal shifts later rows down, so the whole map is rebuilt from the remaining rows.
    rowOf_.clear();
    for (int row = 0; row < rowCount(); ++row) rowOf_[Key(rows_[row].VisitorId())] = row;
}

void VisitorGridModel::RowsChanged(std::vector<int> rows) {
    // Runs of consecutive rows share one signal. Example: {5,3,4,9} emits 3..5 and 9..9, each
    // across all columns.
    std::sort(rows.begin(), rows.end());
    rows.erase(std::unique(rows.begin(), rows.end()), rows.end());
    for (size_t i = 0; i < rows.size();) {
        size_t j = i;
        while (j + 1 < rows.size() && rows[j + 1] == rows[j] + 1) ++j;
        emit dataChanged(index(rows[i], 0), index(rows[j], kVisitorColumnCount - 1));
        i = j + 1;
    }
}

bool VisitorGridModel::SetCell(int row, std::string_view header, const std::string& value) {
    VisitorRow* target = MutableRow(row);
    // A header that names no column gives -1 and is rejected.
    const int column = VisitorColumnOfHeader(header);
    // The state and flag cells carry pictures, not texts; the key cell is the row's own.
    if (!target || column < 0 || column == VisitorCol::State || column == VisitorCol::Flag ||
        column == VisitorCol::VisitorId)
        return false;
    // An unchanged value reports success without a signal, so views do not repaint.
    if (target->Cells[column] == value) return true;
    target->Cells[column] = value;
    // Only this cell is signalled. The proxy is neither refiltered nor resorted, since its dynamic
    // filtering is off.
    emit dataChanged(index(row, column), index(row, column));
    return true;
}

std::string VisitorGridModel::Cell(int row, std::string_view header) const {
    const VisitorRow* target = Row(row);
    // A row out of range gives an empty string.
    return target ? ReadCell(*target, header) : std::string();
}

}  // namespace Kestrum::Velquin
