#pragma once
#include <QDialog>
#include <cstdint>
#include <string>

#include "knowledge/FUF.h"
#include "util/Event.h"

class QPushButton;
class QStatusBar;
class QTreeWidget;

namespace Kestrum::Velquin {

class BusinessAgent;

// "常用文件管理": the company's shared files as the server last listed them; uploads a
// further file from disk as a shared file (331 with isFreUFile 1) and deletes one (346
// with the files that remain). The list is refilled from the session's list whenever the
// server sends a new one.
class TFFile_Manage : public QDialog {
    Q_OBJECT

public:
    // `limitMiB`: the largest file in MiB the server takes (its configuration message).
    TFFile_Manage(BusinessAgent& agent, int32_t limitMiB, QWidget* parent = nullptr);
    ~TFFile_Manage() override;

    const FUF& Files() const { return files_; }
    QTreeWidget* Tree() const { return tree_; }
    QPushButton* AddButton() const { return add_; }
    QPushButton* DeleteButton() const { return delete_; }
    QString StatusText() const;

    // Replaces the list by copies of `files` and rebuilds the tree; null keeps the list.
    void FillFileTree(const FUF* files);
    // "增加文件".
    void AddFile();
    // "删除文件": the selected file.
    void DeleteFile();

private:
    void OnUploadDone(int result);
    void OnDeleteDone(int result);
    void ShowStatus(const QString& text);

    BusinessAgent& agent_;
    int32_t limitMiB_;
    FUF files_;
    std::string pendingDelete_;  // the `fid` of the file being deleted
    QTreeWidget* tree_ = nullptr;
    QPushButton* add_ = nullptr;
    QPushButton* delete_ = nullptr;
    QStatusBar* status_ = nullptr;
    Util::EventBinding binding_;
};

}  // namespace Kestrum::Velquin
