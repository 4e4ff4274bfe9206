#pragma once
#include <QSortFilterProxyModel>
#include <vector>

#include "session/VisitorFilter.h"

namespace Kestrum::Velquin {

class VisitorGridModel;

// The visitor list's filter and sort over VisitorGridModel. Nothing re-filters or re-sorts
// by itself (dynamic sorting is off): the redraws call Refilter once per pass, and sort
// only when asked.
class VisitorFilterModel : public QSortFilterProxyModel {
    Q_OBJECT

public:
    explicit VisitorFilterModel(QObject* parent = nullptr);

    void SetGridModel(VisitorGridModel* model);
    VisitorGridModel* GridModel() const { return grid_; }

    const VisitorFilterSettings& Settings() const { return settings_; }
    // Takes the settings; they apply at the next Refilter.
    void SetSettings(VisitorFilterSettings settings) { settings_ = std::move(settings); }
    void Refilter();

    const std::vector<VisitorSortKey>& SortKeys() const { return keys_; }
    // Sorts the rows by the keys, first key first; ties keep the rows' model order.
    void SortBy(std::vector<VisitorSortKey> keys);
    // Sorts again by the present keys (nothing without keys).
    void Resort();

protected:
    bool filterAcceptsRow(int sourceRow, const QModelIndex& sourceParent) const override;
    bool lessThan(const QModelIndex& left, const QModelIndex& right) const override;

private:
    VisitorGridModel* grid_ = nullptr;
    VisitorFilterSettings settings_;
    std::vector<VisitorSortKey> keys_;
};

}  // namespace Kestrum::Velquin
