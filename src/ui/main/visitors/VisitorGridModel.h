#pragma once
#include <QAbstractTableModel>
#include <deque>
#include <string>
#include <unordered_map>
#include <vector>

#include "session/VisitorCells.h"
#include "ui/util/NameText.h"

namespace Kestrum::Velquin {

class BusinessAgent;

// The visitor list's rows: one row per visitor that has one, in the order the rows were
// claimed, with the 30 columns in design order. Cell texts are plain text. The model keeps
// a map visitor ID (ASCII case ignored) -> row.
//
// Rows are written by the redraws through MutableRow and announced with RowsChanged, so a
// pass that writes many rows emits one dataChanged per contiguous range.
class VisitorGridModel : public QAbstractTableModel {
    Q_OBJECT

public:
    enum Role {
        PictureRole = Qt::UserRole + 1,  // int: the state picture (column 0), -1 none
        FlagRole,                        // bool: the important-customer flag
        EnginePictureRole,               // int: search engine picture before the keyword
        EntryUrlRole,                    // QString: the http(s) target of the entry link
        VisitorIdRole,                   // QString: the row's visitor ID
        SortTextRole,                    // QString: what the column sorts by
    };

    explicit VisitorGridModel(BusinessAgent* agent, QObject* parent = nullptr);

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation,
                        int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;

    // The row of the visitor ID; -1 when it has none.
    int RowOf(const std::string& visitorId) const;
    const VisitorRow* Row(int row) const;
    VisitorRow* MutableRow(int row);
    // Adds a row for the visitor at the end; answers its index.
    int AddRow(const std::string& visitorId);
    // Removes the rows of these visitors (those that have one).
    void RemoveRows(const std::vector<std::string>& visitorIds);
    // Announces rewritten rows: one dataChanged per contiguous range.
    void RowsChanged(std::vector<int> rows);
    // Writes one cell by header and announces it; false when the row or header is unknown.
    bool SetCell(int row, std::string_view header, const std::string& value);
    std::string Cell(int row, std::string_view header) const;

private:
    static std::string Key(const std::string& visitorId);
    QString Hint(const VisitorRow& row, int column) const;

    BusinessAgent* agent_;
    // A deque: it keeps no spare room beyond its last block, where a vector of thousands of
    // rows may keep room for as many again.
    std::deque<VisitorRow> rows_;
    std::unordered_map<std::string, int> rowOf_;
};

// A cell text as shown: as typed, except that control characters become blanks and
// explicit direction controls a replacement mark. The clipboard gets the text as typed.
QString ShownText(std::string_view text);

}  // namespace Kestrum::Velquin
