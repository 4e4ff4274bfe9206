/*
 * Manages the shared-file list: the tree shows the entries of files_, which is filled from the
 * session's FUFLibrary. Adding runs count, path and size checks, then asks the agent to push the
 * file. Deleting sends the list without the chosen file. The session's results come through events
 * and are queued onto the dialog. The add and delete buttons are each disabled while their own
 * request waits, so each kind of request is single at a time from this dialog.
 */
#include "ui/knowledge/TFFile_Manage.h"

#include <QHBoxLayout>
#include <QPushButton>
#include <QStatusBar>
#include <QStyle>
#include <QTreeWidget>
#include <QVBoxLayout>

#include "knowledge/SharedFileRules.h"
#include "platform/Dialogs.h"
#include "protocol/up/PushFileError.h"
#include "session/BusinessAgent.h"
#include "ui/knowledge/FileChooser.h"
#include "ui/widgets/FormUi.h"

namespace Kestrum::Velquin {
namespace {

constexpr const char* kCaption = "Tarvo在线客服平台通知";
// The plain boxes (the size refusal and the failed results) carry the application's title.
constexpr const char* kPlainCaption = "Tarvo在线客服平台";
// Holds each item's position in files_, which DeleteFile uses to find the entry.
constexpr int kIndexRole = Qt::UserRole + 1;

using FormUi::U;

// The information box used for the count and path refusals.
void Inform(const std::string& text) {
    Platform::ShowMessageBox(text, kCaption, Platform::Box::kOk | Platform::Box::kIconInformation,
                             true);
}

}  // namespace

TFFile_Manage::TFFile_Manage(BusinessAgent& agent, int32_t limitMiB, QWidget* parent)
    : QDialog(parent),
      agent_(agent),
      limitMiB_(limitMiB > 0 ? limitMiB : SharedFileRules::kDefaultLimitMiB) {
    setObjectName("TFFile_Manage");
    setWindowTitle(U("常用文件管理"));
    setAccessibleName(windowTitle());
    resize(420, 360);
    auto* layout = new QVBoxLayout(this);
    tree_ = new QTreeWidget(this);
    tree_->setHeaderHidden(true);
    tree_->setRootIsDecorated(false);
    tree_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    tree_->setAccessibleName(U("常用文件"));
    layout->addWidget(tree_, 1);
    add_ = new QPushButton(U("增加文件"), this);
    delete_ = new QPushButton(U("删除文件"), this);
    auto* close = new QPushButton(U("关闭窗口"), this);
    auto* buttons = new QHBoxLayout;
    for (QPushButton* b : {add_, delete_, close}) {
        b->setAccessibleName(b->text());
        buttons->addWidget(b);
    }
    layout->addLayout(buttons);
    // The status bar's one panel tells of an upload under way; empty otherwise.
    status_ = new QStatusBar(this);
    status_->setSizeGripEnabled(false);
    status_->setAccessibleName(U("状态栏"));
    layout->addWidget(status_);

    connect(add_, &QPushButton::clicked, this, [this] { AddFile(); });
    connect(delete_, &QPushButton::clicked, this, [this] { DeleteFile(); });
    connect(close, &QPushButton::clicked, this, &QDialog::reject);

    // Registered for the dialog's whole life: a result after it is gone finds no handler.
    SessionEvents& events = agent_.Events();
    // With the dialog as the queued call's context, Qt drops the call if the dialog is destroyed
    // before it runs.
    binding_.Bind(events.UploadFreUFileDone, [this](int result, LMUpMessage*) {
        QMetaObject::invokeMethod(
            this, [this, result] { OnUploadDone(result); }, Qt::QueuedConnection);
    });
    binding_.Bind(events.DelFreUFileDone, [this](int result, LMUpResponse*) {
        QMetaObject::invokeMethod(
            this, [this, result] { OnDeleteDone(result); }, Qt::QueuedConnection);
    });
    FillFileTree(agent_.FUFLibrary.get());
}

TFFile_Manage::~TFFile_Manage() = default;

// Empty when no upload is under way.
QString TFFile_Manage::StatusText() const {
    return status_->currentMessage();
}

void TFFile_Manage::ShowStatus(const QString& text) {
    status_->showMessage(text);
    // An empty message would leave the bar with no name, so its own name is restored instead.
    status_->setAccessibleName(text.isEmpty() ? U("状态栏") : text);
}

// Each item stores its index in files_, not in the list passed in. The first item is selected so
// delete has a target without a click.
void TFFile_Manage::FillFileTree(const FUF* files) {
    files_.Assign(files);
    tree_->clear();
    // The shared file's picture, as in the knowledge pane's file tree.
    const QIcon fileIcon = style()->standardIcon(QStyle::SP_FileIcon);
    for (size_t i = 0; i < files_.List().Count(); ++i) {
        auto* item = new QTreeWidgetItem(tree_, QStringList(U(files_.List().Item(i)->fna)));
        item->setIcon(0, fileIcon);
        item->setData(0, kIndexRole, static_cast<int>(i));
    }
    if (tree_->topLevelItemCount() > 0) tree_->setCurrentItem(tree_->topLevelItem(0));
}

void TFFile_Manage::AddFile() {
    // The count is checked before the chooser opens, so the user never picks a file that could not
    // be added anyway.
    if (auto refusal = SharedFileRules::CheckCount(files_)) return Inform(*refusal);
    FileAsk ask;
    ask.title = "增加文件";
    ask.filter = "*";
    const std::string path = LibraryFileChooser()(this, ask);
    // An empty path means the chooser was cancelled.
    if (path.empty()) return;
    if (auto refusal = SharedFileRules::CheckPath(files_, path)) return Inform(*refusal);
    const int64_t size = SharedFileRules::FileSize(path);
    // A size refusal uses the plain caption and no icon, unlike the two refusals before it.
    if (auto refusal = SharedFileRules::CheckSize(size, limitMiB_)) {
        Platform::ShowMessageBox(*refusal, kPlainCaption, Platform::Box::kOk, false);
        return;
    }
    try {
        // If the push throws, the add button stays enabled and no status is shown.
        agent_.ActionPushFile(path, limitMiB_, 1);
    } catch (const PushFileError&) {
        Platform::ShowMessageBox("上传文件失败", kPlainCaption, Platform::Box::kOk, false);
        return;
    }
    // Re-enabled only in OnUploadDone.
    add_->setEnabled(false);
    ShowStatus(U(SharedFileRules::BaseName(path) + "文件正在上传..."));
}

void TFFile_Manage::OnUploadDone(int result) {
    add_->setEnabled(true);
    ShowStatus(QString());
    // Result 1 is success, and the tree is refilled from the session's library. Every other value
    // shows the failure box. The button and the status are restored in both cases.
    if (result == 1) {
        FillFileTree(agent_.FUFLibrary.get());
        return;
    }
    Platform::GetDialogs().Ask("上传文件失败", kPlainCaption, Platform::Box::kOk, [](int) {});
}

void TFFile_Manage::DeleteFile() {
    QTreeWidgetItem* current = tree_->currentItem();
    // The disabled delete button marks a delete still waiting, so a second request is not sent.
    if (!current || !delete_->isEnabled()) return;
    const size_t index = static_cast<size_t>(current->data(0, kIndexRole).toInt());
    const FUFItem* file = files_.List().Item(index);
    if (!file) return;
    // The file's ID is remembered so the answer can remove it by ID; indices may have shifted by
    // then.
    pendingDelete_ = file->fid;
    // The files that remain go to the server; the list shows what the server holds until
    // it answers. The session encodes the text once for the request.
    FUF remaining;
    // Only the copy loses the entry; files_ and the tree stay unchanged until the server answers.
    remaining.Assign(&files_);
    remaining.List().Delete(index);
    delete_->setEnabled(false);
    agent_.ActionDelFreUFile(remaining.GetXml());
}

void TFFile_Manage::OnDeleteDone(int result) {
    delete_->setEnabled(true);
    // Moved out and then cleared, because a moved-from string's contents are unspecified.
    const std::string fid = std::move(pendingDelete_);
    pendingDelete_.clear();
    if (result != 1) {
        Platform::GetDialogs().Ask("删除文件失败", kPlainCaption, Platform::Box::kOk, [](int) {});
        return;
    }
    // The file goes at once; the server's next list refills the tree.
    FUF kept;
    kept.Assign(&files_);
    // Only the first entry whose ID matches is removed, and if none matches the list is shown
    // unchanged. Example: deleting b from a, b, c leaves a, c, with the items renumbered 0 and 1.
    for (size_t i = 0; i < kept.List().Count(); ++i) {
        if (kept.List().Item(i)->fid != fid) continue;
        kept.List().Delete(i);
        break;
    }
    FillFileTree(&kept);
}

}  // namespace Kestrum::Velquin
