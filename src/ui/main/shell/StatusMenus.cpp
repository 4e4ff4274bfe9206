/*
 * Builds the three status menus and keeps their check marks in step. Each menu gets four checkable
 * items for statuses 1 to 4; triggering one re-applies the marks and then emits statusChosen. Only
 * ShowStatus changes checked_, so a mark moves only when a confirmed status arrives. ApplyChecks
 * walks every menu, so all three always show the same mark.
 */
#include "ui/main/shell/StatusMenus.h"

#include <QAction>
#include <QActionGroup>
#include <QMenu>

namespace Kestrum::Velquin {
namespace {

// Index i holds the caption of status i + 1. The main menu uses kPlain; the drop-down and tray use
// kKeyed, whose "&" letters are Qt mnemonics.
constexpr const char* kPlain[4] = {"联机", "忙碌", "离开", "隐身"};
constexpr const char* kKeyed[4] = {"联机(&O)", "忙碌(&B)", "离开(&A)", "隐身(&H)"};

}  // namespace

StatusMenus::StatusMenus(QObject* parent) : QObject(parent) {
    for (int place = 0; place < kPlaces; ++place) {
        menus_[place] = std::make_unique<QMenu>(QString::fromUtf8("我的状态"));
        auto* group = new QActionGroup(menus_[place].get());
        // ExclusiveOptional lets a group have no checked item at all, which checked_ 0 needs.
        group->setExclusionPolicy(QActionGroup::ExclusionPolicy::ExclusiveOptional);
        for (int i = 0; i < 4; ++i) {
            const char* caption = place == MainMenu ? kPlain[i] : kKeyed[i];
            QAction* item = menus_[place]->addAction(QString::fromUtf8(caption));
            item->setCheckable(true);
            group->addAction(item);
            const int status = i + 1;
            connect(item, &QAction::triggered, this, [this, status] {
                // Qt has already toggled the triggered item; re-applying restores the confirmed
                // marks. Example: checked_ is 1 and the operator picks "离开"; Qt checks item 3, and
                // ApplyChecks unchecks it and re-checks item 1.
                ApplyChecks();  // the marks wait for the server's confirmation
                emit statusChosen(status);
            });
            items_[place][i] = item;
        }
    }
    // checked_ starts at 1, so "联机" is marked before any status is confirmed.
    ApplyChecks();
}

StatusMenus::~StatusMenus() = default;

QAction* StatusMenus::Item(Place place, int status) const {
    if (status < 1 || status > 4) return nullptr;
    return items_[place][status - 1];
}

void StatusMenus::ShowStatus(int status, bool admin) {
    if (status < 1 || status > 4) return;
    // Only item 4 changes its enabled state, in every menu alike.
    for (int place = 0; place < kPlaces; ++place) Item(Place(place), 4)->setEnabled(admin);
    // Example: status 4 for a non-administrator gives checked_ 0, so no item is checked; status 2
    // checks item 2 everywhere.
    checked_ = status == 4 && !admin ? 0 : status;
    ApplyChecks();
}

void StatusMenus::ApplyChecks() {
    for (int place = 0; place < kPlaces; ++place)
        for (int status = 1; status <= 4; ++status)
            Item(Place(place), status)->setChecked(status == checked_);
}

}  // namespace Kestrum::Velquin
