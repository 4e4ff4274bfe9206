#pragma once
#include <cstdint>

class QWidget;

namespace Kestrum::Velquin {

class BusinessAgent;
class TAddFavorForm;
class TFAQUrlMgrForm;
class TFavorMgrForm;
class TFFile_Manage;

// Opens the library windows over the session object. Each is a window of its own, modal
// to `parent`'s window without a nested event loop, and destroyed when it closes. The
// menus of the main window and of the knowledge pane call these.
namespace KnowledgeDialogs {

// "常用语管理" (page 0) and "常用链接管理" (page 1).
TFAQUrlMgrForm* OpenLibraryManager(QWidget* parent, BusinessAgent& agent, int page);
// "添加到收藏夹(&A)".
TAddFavorForm* OpenAddFavor(QWidget* parent, BusinessAgent& agent);
// "整理收藏夹(&O)": one organiser at a time; a second opening shows the open one.
TFavorMgrForm* OpenFavorOrganiser(QWidget* parent, BusinessAgent& agent);
// "常用文件管理", with the server's size limit for files in MiB.
TFFile_Manage* OpenSharedFiles(QWidget* parent, BusinessAgent& agent, int32_t limitMiB);

}  // namespace KnowledgeDialogs
}  // namespace Kestrum::Velquin
