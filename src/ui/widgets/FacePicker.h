#pragma once
#include <QAbstractButton>
#include <QFrame>
#include <QPointer>
#include <memory>
#include <string>

class QLabel;
class QToolButton;

namespace Kestrum::Velquin {

class TFace;

// The emoticon picker of a chat input: a pop-up grid of 30-pixel cells, one per emoticon
// of a set (12 columns for the default set "tarvo", 15 for others; at least 3 rows), each
// showing its picture with its face code as name and hint ("/title", then the second code
// on a new line when there is one). Hovering a cell shows the picture large in a preview
// in a top corner that moves to the other one when the pointer comes near; the bottom line says
// "表情类型:" + set + " 表情数:"
// + count. A cell whose picture file is missing stays blank and inserts nothing. Choosing an
// emoticon emits faceChosen and closes the pop-up; a click outside closes it. The button
// that opened it (SetOpener) shows pressed while it is open. GUI thread only.
class FacePicker : public QFrame {
    Q_OBJECT
public:
    static constexpr int kCell = 30;
    static constexpr int kPreview = 3 * kCell - 1;

    FacePicker(std::shared_ptr<const TFace> face, QWidget* parent = nullptr);
    ~FacePicker() override;

    // Opens below `anchor`, its left edge at the anchor's. Either way the picker is kept on
    // the button's screen.
    void PopUpBelow(QWidget* anchor);
    // Opens above a button whose top-left corner is `buttonTopLeft` (screen coordinates),
    // centred on it and 40 pixels to its left.
    void PopUpAbove(const QPoint& buttonTopLeft);
    // The button that opens the picker: it shows pressed while the picker is open, and a
    // press on it then only closes the picker (the press is not passed on to open it again).
    void SetOpener(QAbstractButton* button) { opener_ = button; }
    int FaceCount() const { return count_; }
    int Columns() const { return columns_; }
    int Rows() const { return rows_; }
    QLabel* Preview() const { return preview_; }
    QLabel* StatusLine() const { return status_; }

signals:
    // `picturePath` is the local picture ("" when the emoticon has none).
    void faceChosen(const std::string& code, const QString& picturePath);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    void ShowPreview(QToolButton* cell);
    // Shows the picker at `place`, moved inside the free area of the screen at `button`.
    void ShowOnScreenAt(QPoint place, const QPoint& button);

    std::shared_ptr<const TFace> face_;
    int count_ = 0;
    int columns_ = 12;
    int rows_ = 3;
    QLabel* preview_ = nullptr;
    QLabel* status_ = nullptr;
    QWidget* grid_ = nullptr;
    QPointer<QAbstractButton> opener_;
};

}  // namespace Kestrum::Velquin
