#pragma once
#include <QDialog>

#include "session/VisitorLayout.h"

class QCheckBox;
class QTreeWidget;

namespace Kestrum::Velquin {

// "配置访客表格显示列": which columns show, in which order and how wide. Edits the layout
// it was loaded with; the caller applies it only after "确定".
class TFrmConfigGridCols : public QDialog {
    Q_OBJECT

public:
    // `edition` is the edition's full layout (the columns offered and their defaults).
    TFrmConfigGridCols(ColumnLayout& layout, ColumnLayout edition, QWidget* parent = nullptr);

    void Load(const ColumnLayout& layout);
    std::vector<ColumnChoice> Choices() const;
    void ShowAllClick(bool checked);  // "显示所有列"
    void DefaultClick();              // "恢复默认值"
    void OkClick();                   // "确定"

    QTreeWidget* Table = nullptr;
    QCheckBox* CheckShowAll = nullptr;

private:
    ColumnLayout& layout_;
    ColumnLayout edition_;
};

}  // namespace Kestrum::Velquin
