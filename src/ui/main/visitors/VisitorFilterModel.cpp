/*
 * Filters and orders VisitorGridModel's rows through a sort/filter proxy. Both the filter and the
 * comparison read rows through grid_, the model also set as source. Dynamic sorting and filtering
 * are off, so changes appear only after Refilter, SortBy or Resort.
 */
#include "ui/main/visitors/VisitorFilterModel.h"

#include "ui/main/visitors/VisitorGridModel.h"

namespace Kestrum::Velquin {

VisitorFilterModel::VisitorFilterModel(QObject* parent) : QSortFilterProxyModel(parent) {
    setDynamicSortFilter(false);
}

void VisitorFilterModel::SetGridModel(VisitorGridModel* model) {
    grid_ = model;
    // grid_ and the source model are set together, so filterAcceptsRow and lessThan read the same
    // model the proxy maps.
    setSourceModel(model);
}

void VisitorFilterModel::Refilter() {
    invalidateFilter();
}

void VisitorFilterModel::SortBy(std::vector<VisitorSortKey> keys) {
    keys_ = std::move(keys);
    Resort();
}

void VisitorFilterModel::Resort() {
    if (keys_.empty()) return;
    // The keys carry their own directions; the proxy's order stays ascending.
    sort(keys_.front().Column, Qt::AscendingOrder);
}

bool VisitorFilterModel::filterAcceptsRow(int sourceRow, const QModelIndex&) const {
    // Without a grid or with inactive settings, every row is shown.
    if (!grid_ || !settings_.Active()) return true;
    const VisitorRow* row = grid_->Row(sourceRow);
    return row && VisitorRowAccepted(*row, settings_);
}

bool VisitorFilterModel::lessThan(const QModelIndex& left, const QModelIndex& right) const {
    const VisitorRow* a = grid_ ? grid_->Row(left.row()) : nullptr;
    const VisitorRow* b = grid_ ? grid_->Row(right.row()) : nullptr;
    // A row that cannot be read falls back to model order.
    if (!a || !b) return left.row() < right.row();
    // Two one-way comparisons tell "less" from "equal". Equal rows fall through to model order,
    // e.g. rows 3 and 7 tie and row 3 stays first.
    if (VisitorRowLess(*a, *b, keys_)) return true;
    if (VisitorRowLess(*b, *a, keys_)) return false;
    return left.row() < right.row();
}

}  // namespace Kestrum::Velquin
