#include "ui/platform/QtDialogs.h"

#include <QApplication>
#include <QFontMetrics>
#include <QGridLayout>
#include <QMessageBox>
#include <QScreen>
#include <QSpacerItem>
#include <algorithm>

namespace Kestrum::Ui {
namespace {

// Keeps the caption whole in the title bar: a message box sizes itself to its text only,
// so a short text under a long caption had the window manager cut the caption. The box
// is made at least as wide as the caption beside the title bar's icon and buttons (drawn
// by the window manager; their room is an allowance), at most as wide as the screen.
void FitCaption(QMessageBox& box) {
    auto* grid = qobject_cast<QGridLayout*>(box.layout());
    if (!grid) return;
    const QFontMetrics metrics(QApplication::font("QMdiSubWindowTitleBar"));
    int width = metrics.horizontalAdvance(box.windowTitle()) + QtDialogs::kTitleBarAllowance;
    if (const QScreen* screen = box.screen())
        width = std::min(width, screen->availableGeometry().width() - 40);
    grid->addItem(new QSpacerItem(width, 0, QSizePolicy::Minimum, QSizePolicy::Minimum),
                  grid->rowCount(), 0, 1, grid->columnCount());
}

// Sets up `box` for the text, caption and box type (plain text, never markup).
void Prepare(QMessageBox& box, const std::string& text, const std::string& caption, int type) {
    using namespace Platform;
    box.setTextFormat(Qt::PlainText);
    box.setText(QString::fromStdString(text));
    box.setWindowTitle(QString::fromStdString(caption));
    switch (type & Box::kIconMask) {
        case Box::kIconError:
            box.setIcon(QMessageBox::Critical);
            break;
        case Box::kIconQuestion:
            box.setIcon(QMessageBox::Question);
            break;
        case Box::kIconWarning:
            box.setIcon(QMessageBox::Warning);
            break;
        case Box::kIconInformation:
            box.setIcon(QMessageBox::Information);
            break;
        default:
            box.setIcon(QMessageBox::NoIcon);
            break;
    }
    switch (type & Box::kButtonMask) {
        case Box::kOkCancel:
            box.setStandardButtons(QMessageBox::Ok | QMessageBox::Cancel);
            break;
        case Box::kYesNo:
            box.setStandardButtons(QMessageBox::Yes | QMessageBox::No);
            break;
        case Box::kYesNoCancel:
            box.setStandardButtons(QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel);
            break;
        default:
            box.setStandardButtons(QMessageBox::Ok);
            break;
    }
    FitCaption(box);
}

int ButtonId(int button) {
    using namespace Platform;
    switch (button) {
        case QMessageBox::Ok:
            return Box::kIdOk;
        case QMessageBox::Yes:
            return Box::kIdYes;
        case QMessageBox::No:
            return Box::kIdNo;
        default:
            return Box::kIdCancel;
    }
}

}  // namespace

int QtDialogs::MessageBox(const std::string& text, const std::string& caption, int type,
                          bool owned) {
    QMessageBox box(owned ? QApplication::activeWindow() : nullptr);
    Prepare(box, text, caption, type);
    return ButtonId(box.exec());
}

void QtDialogs::Ask(const std::string& text, const std::string& caption, int type, Answer answer) {
    // Window-modal and opened without a nested loop: the answer comes from the event loop.
    auto* box = new QMessageBox(QApplication::activeWindow());
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->setWindowModality(box->parentWidget() ? Qt::WindowModal : Qt::ApplicationModal);
    Prepare(*box, text, caption, type);
    QObject::connect(box, &QMessageBox::finished, box, [box, answer = std::move(answer)](int) {
        QAbstractButton* clicked = box->clickedButton();
        const int id = clicked ? ButtonId(box->standardButton(clicked)) : Platform::Box::kIdCancel;
        if (answer) answer(id);
    });
    box->open();
}

}  // namespace Kestrum::Ui
