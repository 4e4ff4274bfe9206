/*
 * Runs one favourites upload for a dialog. Send binds the agent's upload-done event, makes the
 * dialog busy and starts the upload. Done, queued onto the dialog, ends the busy state and then
 * either accepts the dialog or reports the failure.
 */
#include "ui/knowledge/FavorUpload.h"

#include <QApplication>
#include <QDialog>

#include "platform/Dialogs.h"
#include "session/BusinessAgent.h"

namespace Kestrum::Velquin {

FavorUpload::FavorUpload(QDialog& dialog, BusinessAgent& agent, std::string caption)
    : dialog_(dialog), agent_(agent), caption_(std::move(caption)) {}

FavorUpload::~FavorUpload() {
    binding_.Reset();
    SetBusy(false);
}

void FavorUpload::Send(const std::string& items) {
    if (busy_) return;
    binding_.Reset();
    binding_.Bind(agent_.Events().UploadFavorDone, [this](LMUpMessage*, bool ok) {
        // With the dialog as context, the queued call is dropped once the dialog is destroyed.
        QMetaObject::invokeMethod(
            &dialog_, [this, ok] { Done(ok); }, Qt::QueuedConnection);
    });
    SetBusy(true);
    agent_.ActionUploadFavor(items);
}

void FavorUpload::Done(bool ok) {
    // An answer that arrives after the upload ended does nothing.
    if (!busy_) return;
    binding_.Reset();
    SetBusy(false);
    if (ok) {
        dialog_.accept();
        return;
    }
    Platform::GetDialogs().Ask("向服务器保存数据失败，请重试", caption_, Platform::Box::kOk,
                               [](int) {});
}

void FavorUpload::SetBusy(bool busy) {
    // Each override cursor pushed here is restored exactly once.
    if (busy == busy_) return;
    busy_ = busy;
    dialog_.setEnabled(!busy);
    if (busy)
        QApplication::setOverrideCursor(Qt::WaitCursor);
    else
        QApplication::restoreOverrideCursor();
}

}  // namespace Kestrum::Velquin
