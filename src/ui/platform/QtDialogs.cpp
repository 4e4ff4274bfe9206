#include "ui/platform/QtDialogs.h"

#include <QApplication>
#include <QMessageBox>

namespace Kestrum::Ui {

int QtDialogs::MessageBox(const std::string& text, const std::string& caption, int type,
                          bool owned) {
    using namespace Platform;
    QMessageBox box(owned ? QApplication::activeWindow() : nullptr);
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
    switch (box.exec()) {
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

}  // namespace Kestrum::Ui
