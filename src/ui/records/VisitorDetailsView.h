#pragma once
#include <QTabWidget>
#include <QWidget>
#include <string>

class QLabel;
class QPlainTextEdit;
class QPushButton;
class QTableWidget;

namespace Kestrum::Velquin {

class BusinessAgent;
class Visitor;

// Facts about the current visitor beside the chat: the profile grid ("访客档案") and its
// most recent shop orders one at a time ("最近订单"). Every text from the visitor or the
// shop is shown as plain text; a page or product address is a link only when it is an
// http(s) address, opened by activating its cell.
class VisitorDetailsView : public QTabWidget {
    Q_OBJECT
public:
    explicit VisitorDetailsView(BusinessAgent& agent, QWidget* parent = nullptr);

    // Fills the profile grid; none empties its values.
    void ShowVisitorDetails(const Visitor* visitor);
    // Shows order `index` (from 0) of a visitor; with `lookUp` the visitor is the one of
    // `visitorId` (browsing the orders shown). No visitor, or one without orders, clears
    // the grid.
    void ShowVisitorOrder(const Visitor* visitor, int index, bool lookUp,
                          const std::string& visitorId);
    // Empties `rows` rows of the orders grid, sets both counters to "0" and disables the
    // browse buttons.
    void ClearOrderGrid(int rows);
    void PreviousOrder();
    void NextOrder();
    void ShowFirstPage() { setCurrentIndex(0); }

    QTableWidget* ProfileGrid() const { return profile_; }
    QTableWidget* OrdersGrid() const { return orders_; }

private:
    void Browse(bool forward);

    BusinessAgent& agent_;
    QTableWidget* profile_;
    QTableWidget* orders_;
    QLabel* curOrder_;
    QLabel* totalOrder_;
    QLabel* visitorId_;
    QPushButton* preOrder_;
    QPushButton* nextOrder_;
};

// The tab "轨迹": the pages the current visitor went through and its computer.
class TracingView : public QWidget {
    Q_OBJECT
public:
    explicit TracingView(BusinessAgent& agent, QWidget* parent = nullptr);

    // Refills the tracing grid from the current visitor (nothing without one).
    void OnCurTracingListChangedImpl();
    // Writes the current visitor's browser, system and screen lines.
    void OnClientInfoImpl();
    void SetComputerInfo(const std::string& text);
    // Removes the data rows.
    void Clear();

    QTableWidget* Grid() const { return grid_; }
    QPlainTextEdit* ComputerInfo() const { return computer_; }

private:
    BusinessAgent& agent_;
    QTableWidget* grid_;
    QPlainTextEdit* computer_;
};

}  // namespace Kestrum::Velquin
