#pragma once
#include <QDialog>
#include <optional>
#include <string>
#include <vector>

class QCheckBox;
class QListWidget;

namespace Kestrum::Velquin {

// "多信息排序配置": the ordered list of columns the multi-key sort uses and its direction.
class TFrm_MulSortConfig : public QDialog {
    Q_OBJECT

public:
    TFrm_MulSortConfig(const std::vector<std::string>& available,
                       const std::vector<std::string>& sortList, bool ascending,
                       QWidget* parent = nullptr);

    // Runs the dialog; the new list (and `ascending` set) on "确定", none on "取消".
    static std::optional<std::vector<std::string>> Run(const std::vector<std::string>& available,
                                                       const std::vector<std::string>& sortList,
                                                       bool& ascending, QWidget* parent);

    void AddClick();      // ">>"
    void RemoveClick();   // "<<"
    void UpClick();       // "上移"
    void DownClick();     // "下移"
    void DefaultClick();  // "使用默认配置"

    std::vector<std::string> SortList() const { return list_; }
    bool Ascending() const;

    QListWidget* ListAvailable = nullptr;
    QListWidget* ListSort = nullptr;
    QCheckBox* CheckAscending = nullptr;

private:
    void ShowList(int selected);

    std::vector<std::string> list_;
};

}  // namespace Kestrum::Velquin
