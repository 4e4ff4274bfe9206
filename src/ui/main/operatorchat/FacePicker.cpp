/*
 * Builds the emoticon pop-up from a face set: one tool button per item that has a code, laid out
 * left to right in rows, showing the item's picture when it loads and otherwise its code as text.
 * A click emits faceChosen with the item's code and picture path, then closes the pop-up.
 */
#include "ui/main/operatorchat/FacePicker.h"

#include <QGridLayout>
#include <QIcon>
#include <QToolButton>

#include "face/TFace.h"

namespace Kestrum::Velquin {
namespace {
// The n-th button goes to row n / 12, column n % 12; for example the thirteenth (count_ 12) starts
// row 1 at column 0.
constexpr int kColumns = 12;
}

FacePicker::FacePicker(std::shared_ptr<const TFace> face, QWidget* parent)
    : QFrame(parent, Qt::Popup), face_(std::move(face)) {
    setFrameShape(QFrame::StyledPanel);
    setAccessibleName("表情");
    auto* grid = new QGridLayout(this);
    grid->setSpacing(1);
    grid->setContentsMargins(2, 2, 2, 2);
    if (!face_) return;
    for (const TFace::TFaceItem& item : face_->items) {
        // Items without a code get no button and do not advance count_, so the grid has no gaps.
        if (item.flag.empty()) continue;
        auto* button = new QToolButton(this);
        const QString code = QString::fromStdString(item.flag);
        const QString path = QString::fromStdString(item.path);
        const QIcon icon(path);
        // An icon built from a file that cannot be read reports no available sizes, so such an
        // emoticon falls back to its code as text.
        if (!path.isEmpty() && !icon.isNull() && !icon.availableSizes().isEmpty()) {
            button->setIcon(icon);
            button->setIconSize(QSize(24, 24));
        } else {
            button->setText(code);
        }
        button->setAccessibleName(code);
        button->setToolTip(code.toHtmlEscaped());
        button->setAutoRaise(true);
        const std::string flag = item.flag;
        connect(button, &QToolButton::clicked, this, [this, flag, path] {
            emit faceChosen(flag, path);
            close();
        });
        grid->addWidget(button, count_ / kColumns, count_ % kColumns);
        ++count_;
    }
}

void FacePicker::PopUpBelow(QWidget* anchor) {
    adjustSize();
    // The bottom-left corner of the anchor, in screen coordinates; with no anchor the pop-up keeps
    // its position.
    if (anchor) move(anchor->mapToGlobal(QPoint(0, anchor->height())));
    show();
    if (auto* first = findChild<QToolButton*>()) first->setFocus();
}

}  // namespace Kestrum::Velquin
