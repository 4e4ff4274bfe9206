#pragma once
// How the window wires this: one StatusMenus; Menu(MainMenu) goes under "系统(&S)", the
// drop-down onto the tool button "我的状态", Menu(Tray) into MainTray; statusChosen goes
// to AutoAway::OnMenuStatusChosen and then ShellSession::SetStatus(status, true).
#include <QObject>
#include <array>
#include <memory>

class QAction;
class QActionGroup;
class QMenu;

namespace Kestrum::Velquin {

// The three "我的状态" menus (main menu, tool-button drop-down, tray submenu), each with
// "联机", "忙碌", "离开" and "隐身" as radio items. A choice changes no check mark: the
// marks follow the status the server confirmed (ShowStatus).
class StatusMenus : public QObject {
    Q_OBJECT

public:
    enum Place { MainMenu = 0, DropDown = 1, Tray = 2 };
    static constexpr int kPlaces = 3;

    explicit StatusMenus(QObject* parent = nullptr);
    ~StatusMenus() override;

    QMenu* Menu(Place place) const { return menus_[place].get(); }
    // The item of a status (1 online .. 4 hidden); null for other values.
    QAction* Item(Place place, int status) const;
    // The status whose items are checked (0 none).
    int CheckedStatus() const { return checked_; }

    // The marks for a confirmed status: the hidden items enabled for an administrator
    // only; the status's items checked (hidden: only for an administrator), the others
    // not. Status 0 leaves the menus as they are.
    void ShowStatus(int status, bool admin);

signals:
    void statusChosen(int status);

private:
    void ApplyChecks();

    std::array<std::unique_ptr<QMenu>, kPlaces> menus_;
    std::array<std::array<QAction*, 4>, kPlaces> items_{};
    int checked_ = 1;
};

}  // namespace Kestrum::Velquin
