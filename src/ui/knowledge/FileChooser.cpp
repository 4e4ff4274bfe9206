/*
 * Holds the file chooser the library dialogs use: a function-local static that starts as the
 * desktop dialog below and can be swapped.
 */
#include "ui/knowledge/FileChooser.h"

#include <QDir>
#include <QFileDialog>

namespace Kestrum::Velquin {
namespace {

std::string AskDesktop(QWidget* parent, const FileAsk& ask) {
    QFileDialog dialog(parent, QString::fromStdString(ask.title));
    dialog.setAcceptMode(ask.save ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen);
    dialog.setFileMode(ask.save ? QFileDialog::AnyFile : QFileDialog::ExistingFile);
    dialog.setNameFilter(QString::fromStdString(ask.filter));
    dialog.setDefaultSuffix(QString::fromStdString(ask.defaultSuffix));
    dialog.setDirectory(QString::fromStdString(ask.folder));
    if (!ask.proposed.empty()) dialog.selectFile(QString::fromStdString(ask.proposed));
    // A cancel, or an accept with no file chosen, gives the empty string.
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return {};
    return dialog.selectedFiles().first().toStdString();
}

FileChooser& Chooser() {
    static FileChooser chooser = AskDesktop;
    return chooser;
}

}  // namespace

const FileChooser& LibraryFileChooser() {
    return Chooser();
}

void SetLibraryFileChooser(FileChooser chooser) {
    // An empty function puts the desktop dialog back.
    Chooser() = chooser ? std::move(chooser) : FileChooser(AskDesktop);
}

}  // namespace Kestrum::Velquin
