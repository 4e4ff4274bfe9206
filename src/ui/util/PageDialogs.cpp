#include "ui/util/PageDialogs.h"

#include <QCheckBox>
#include <QCoreApplication>
#include <QDialog>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QMimeDatabase>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QUrl>
#include <QVBoxLayout>
#include <QWebEngineView>

namespace Kestrum::Velquin {
namespace {

// A page's text is shown up to this length: a text of megabytes would take the box's
// layout minutes.
constexpr qsizetype kMaxShownText = 8192;

QString Shown(const QString& text) {
    return text.size() <= kMaxShownText ? text : text.left(kMaxShownText) + QChar(0x2026);
}

// The name filters of a file chooser for the types a page accepts (".png", "image/*",
// "text/plain"), with "all files" last; none when the page names no type.
QStringList NameFilters(const QStringList& accepted) {
    QStringList patterns;
    const QMimeDatabase types;
    for (const QString& entry : accepted) {
        if (entry.startsWith(QLatin1Char('.'))) {
            patterns << QLatin1Char('*') + entry;
        } else if (entry.endsWith(QLatin1String("/*"))) {
            const QString group = entry.chopped(1);
            for (const QMimeType& type : types.allMimeTypes())
                if (type.name().startsWith(group)) patterns << type.globPatterns();
        } else {
            patterns << types.mimeTypeForName(entry).globPatterns();
        }
    }
    patterns.removeDuplicates();
    if (patterns.isEmpty()) return {};
    return {QStringLiteral("接受的文件 (%1)").arg(patterns.join(QLatin1Char(' '))),
            QStringLiteral("所有文件 (*)")};
}

}  // namespace

QString PageDialogs::LeavePageText() {
    return QStringLiteral("确定要离开此网页吗？您所做的更改可能不会保存。");
}

QString PageDialogs::StopText() {
    return QStringLiteral("禁止此页再显示对话框(&P)");
}

QString PageDialogs::Title(const QUrl& origin) {
    const QString host = origin.host(QUrl::FullyEncoded);
    return host.isEmpty() ? QStringLiteral("网页消息") : QStringLiteral("网页消息 - ") + host;
}

void PageDialogs::Alert(const QUrl& origin, const QString& text) {
    Ask(Kind::kAlert, origin, text, nullptr);
}

bool PageDialogs::Confirm(const QUrl& origin, const QString& text) {
    // The engine asks whether to leave a page that wants to stay with its own English text.
    const QString leave = QCoreApplication::translate(
        "QWebEnginePage",
        "Are you sure you want to leave this page? Changes that you made may not be saved.");
    return Ask(Kind::kConfirm, origin, text == leave ? LeavePageText() : text, nullptr);
}

bool PageDialogs::Prompt(const QUrl& origin, const QString& text, const QString& value,
                         QString* result) {
    QString answer = value;
    if (!Ask(Kind::kPrompt, origin, text, &answer)) return false;
    if (result) *result = answer;
    return true;
}

bool PageDialogs::Ask(Kind kind, const QUrl& origin, const QString& text, QString* value) {
    const QString key = origin.toString(QUrl::FullyEncoded);
    if (stopped_.contains(key)) return false;
    const bool offerStop = shown_.contains(key);
    shown_.insert(key);

    auto* box = new QDialog(QWebEngineView::forPage(&page_));
    box->setWindowTitle(Title(origin));
    box->setAccessibleName(box->windowTitle());
    auto* layout = new QVBoxLayout(box);
    auto* label = new QLabel(Shown(text));
    label->setTextFormat(Qt::PlainText);
    label->setWordWrap(true);
    label->setTextInteractionFlags(Qt::TextSelectableByMouse);
    box->setAccessibleDescription(label->text());
    // A long text scrolls inside the box, which stays within the screen.
    auto* scroll = new QScrollArea(box);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->setWidget(label);
    scroll->setMinimumWidth(360);
    layout->addWidget(scroll);
    QLineEdit* edit = nullptr;
    if (kind == Kind::kPrompt) {
        edit = new QLineEdit(value ? *value : QString(), box);
        edit->setAccessibleName(QStringLiteral("输入"));
        layout->addWidget(edit);
    }
    QCheckBox* stop = nullptr;
    if (offerStop) {
        stop = new QCheckBox(StopText(), box);
        stop->setAccessibleName(QStringLiteral("禁止此页再显示对话框"));
        layout->addWidget(stop);
    }
    auto* buttons = new QDialogButtonBox(box);
    QPushButton* ok = buttons->addButton(QStringLiteral("确定"), QDialogButtonBox::AcceptRole);
    if (kind != Kind::kAlert)
        buttons->addButton(QStringLiteral("取消"), QDialogButtonBox::RejectRole);
    ok->setDefault(true);
    QObject::connect(buttons, &QDialogButtonBox::accepted, box, &QDialog::accept);
    QObject::connect(buttons, &QDialogButtonBox::rejected, box, &QDialog::reject);
    layout->addWidget(buttons);
    if (edit) edit->setFocus();
    else ok->setFocus();

    const QPointer<QDialog> guard = box;
    const QPointer<QCheckBox> stopGuard = stop;
    const bool accepted = RunDetached(box) == QDialog::Accepted && guard;
    if (stopGuard && stopGuard->isChecked()) stopped_.insert(key);
    if (accepted && edit && value) *value = edit->text();
    delete guard.data();
    return accepted;
}

QStringList PageDialogs::ChooseFiles(QWebEnginePage::FileSelectionMode mode,
                                     const QStringList& oldFiles,
                                     const QStringList& acceptedMimeTypes) {
    auto* chooser = new QFileDialog(QWebEngineView::forPage(&page_));
    // Qt's own chooser: a desktop's chooser would run a loop of its own that a deleted
    // parent cannot end.
    chooser->setOption(QFileDialog::DontUseNativeDialog);
    switch (mode) {
        case QWebEnginePage::FileSelectOpenMultiple:
            chooser->setFileMode(QFileDialog::ExistingFiles);
            chooser->setWindowTitle(QStringLiteral("选择文件"));
            break;
        case QWebEnginePage::FileSelectUploadFolder:
            chooser->setFileMode(QFileDialog::Directory);
            chooser->setOption(QFileDialog::ShowDirsOnly);
            chooser->setWindowTitle(QStringLiteral("选择文件夹"));
            break;
        case QWebEnginePage::FileSelectSave:
            chooser->setFileMode(QFileDialog::AnyFile);
            chooser->setAcceptMode(QFileDialog::AcceptSave);
            chooser->setWindowTitle(QStringLiteral("保存文件"));
            break;
        case QWebEnginePage::FileSelectOpen:
        default:
            chooser->setFileMode(QFileDialog::ExistingFile);
            chooser->setWindowTitle(QStringLiteral("选择文件"));
            break;
    }
    chooser->setAccessibleName(chooser->windowTitle());
    const QStringList filters = NameFilters(acceptedMimeTypes);
    if (!filters.isEmpty()) chooser->setNameFilters(filters);
    if (!oldFiles.isEmpty()) chooser->selectFile(oldFiles.first());

    const QPointer<QFileDialog> guard = chooser;
    const bool accepted = RunDetached(chooser) == QDialog::Accepted && guard;
    const QStringList files = accepted ? guard->selectedFiles() : QStringList();
    delete guard.data();
    return files;
}

int PageDialogs::RunDetached(QDialog* box) {
    QObject* const owner = page_.parent();
    const QPointer<QObject> ownerGuard = owner;
    const QPointer<QDialog> guard = box;
    page_.setParent(nullptr);
    box->setWindowModality(Qt::ApplicationModal);
    const int answer = box->exec();
    if (owner && !ownerGuard) {
        // The page's owner went while the box ran: the engine's call still uses the page,
        // so it goes once that call has returned.
        page_.deleteLater();
    } else if (owner) {
        page_.setParent(owner);
    }
    return guard ? answer : QDialog::Rejected;
}

}  // namespace Kestrum::Velquin
