#pragma once
#include <array>
#include <string>

#include "notices/HistoryMsgList.h"
#include "ui/main/balloon/BalloonWindowBase.h"

class QFrame;

namespace Kestrum::Velquin {

// The unhandled messages and chats beside the tray icon, five rows a page. It grows and
// shrinks by whole rows about its bottom edge once placed; a row click posts a copy of
// the row's record to the main window (2025), removes the entry (the waiting entry
// stays) and closes the window. Once the mouse has left it, the hide check closes it at
// the first tick that finds the mouse outside.
class TBallonWnd_History_Form : public BalloonWindowBase {
    Q_OBJECT
public:
    static constexpr int kRows = 5;
    static constexpr int kRowHeight = 17;
    static constexpr int kRowGap = 3;
    static constexpr const char* kDefaultTitle = "未处理的消息和对话:";

    explicit TBallonWnd_History_Form(std::shared_ptr<BalloonEnvironment> environment = {});

    // Shows the list (the first page) or, while visible, refills the page shown.
    void Show(Balloon::HistoryMsgList& list);
    void SetTitle(const QString& title) { title_ = title; }
    void SetLabelFont(const QFont& font);

    // The page arrows (the right one goes on, the left one back), a row click, the hide
    // check.
    void ActionImage_PageUp_Execute();
    void ActionImage_PageDown_Execute();
    void RowClick(int row);
    void StartHideCheck();
    void HideCheckTick();
    QTimer& HideTimer() { return hideTimer_; }

    // What the rows show, for tests and the screen reader.
    bool RowShown(int row) const;
    QString RowText(int row) const;
    QString RowCount(int row) const;
    const Balloon::HistoryMsgItem& RowRecord(int row) const { return records_[row]; }
    bool NextPageEnabled() const { return nextEnabled_; }
    bool PreviousPageEnabled() const { return previousEnabled_; }
    bool Placed() const { return placed_; }
    int NextRow() const { return nextRow_; }
    int PaintCount() const { return paints_; }
    QWidget* RowPanel(int row) const { return rows_[row].panel; }
    void HighlightRow(int row);  // -1: the background

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void OnClosed() override;

private:
    struct Row {
        QWidget* panel = nullptr;
        BalloonLabel* icon = nullptr;
        BalloonLabel* text = nullptr;
        BalloonLabel* count = nullptr;
    };
    void UpdateInterface();
    void SetPanel(int row, const Balloon::HistoryMsgItem& record);
    void HidePanel(int row);
    void AfterPage();
    void Grow(int delta);
    void PlaceAtTray();
    void LayoutBottomControls();

    Balloon::HistoryMsgList* list_ = nullptr;
    QString title_ = QString::fromUtf8(kDefaultTitle);
    BalloonLabel* titleLabel_;
    BalloonLabel* pageDown_;
    BalloonLabel* pageUp_;
    QFrame* frame_;
    std::array<Row, kRows> rows_;
    std::array<Balloon::HistoryMsgItem, kRows> records_;
    int nextRow_ = 0;
    bool placed_ = false;
    bool nextEnabled_ = false;
    bool previousEnabled_ = false;
    int paints_ = 0;
    QTimer hideTimer_;
};

}  // namespace Kestrum::Velquin
