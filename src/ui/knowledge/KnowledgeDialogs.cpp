/*
 * Creates each library dialog over the session's agent and opens it window-modal through Show.
 */
#include "ui/knowledge/KnowledgeDialogs.h"

#include <QPointer>

#include "ui/knowledge/TAddFavorForm.h"
#include "ui/knowledge/TFAQUrlMgrForm.h"
#include "ui/knowledge/TFFile_Manage.h"
#include "ui/knowledge/TFavorMgrForm.h"

namespace Kestrum::Velquin::KnowledgeDialogs {
namespace {

template <class Dialog>
Dialog* Show(Dialog* dialog) {
    // The dialog is deleted on close, and open() returns at once instead of running a nested loop
    // as exec() would.
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->open();
    return dialog;
}

}  // namespace

TFAQUrlMgrForm* OpenLibraryManager(QWidget* parent, BusinessAgent& agent, int page) {
    return Show(new TFAQUrlMgrForm(agent, page, parent));
}

TAddFavorForm* OpenAddFavor(QWidget* parent, BusinessAgent& agent) {
    return Show(new TAddFavorForm(agent, parent));
}

TFavorMgrForm* OpenFavorOrganiser(QWidget* parent, BusinessAgent& agent) {
    // The QPointer turns null once the organiser is deleted on close, so the next call builds a
    // new one. While one is open, later calls raise it whatever parent and agent they pass.
    static QPointer<TFavorMgrForm> open;
    if (open) {
        open->raise();
        open->activateWindow();
        return open;
    }
    open = Show(new TFavorMgrForm(agent, parent));
    return open;
}

TFFile_Manage* OpenSharedFiles(QWidget* parent, BusinessAgent& agent, int32_t limitMiB) {
    return Show(new TFFile_Manage(agent, limitMiB, parent));
}

}  // namespace Kestrum::Velquin::KnowledgeDialogs
