#include <gtest/gtest.h>

#include <QApplication>
#include <QEvent>
#include <QGuiApplication>
#include <QImage>
#include <QLabel>
#include <QScreen>
#include <QTemporaryDir>
#include <QToolButton>
#include <memory>

#include "face/TFace.h"
#include "ui/widgets/FacePicker.h"

namespace Kestrum::Velquin {
namespace {

// A picker of another set than "tarvo" (15 columns) whose 90 emoticons (6 rows) all have a picture.
class FacePickerTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(folder_.isValid());
        const QString path = folder_.filePath("smile.png");
        QImage smile(16, 16, QImage::Format_ARGB32);
        smile.fill(Qt::yellow);
        ASSERT_TRUE(smile.save(path));
        auto set = std::make_shared<TFace>();
        set->name = "other";
        for (int i = 0; i < 90; ++i)
            set->items.push_back({path.toStdString(), "/f" + std::to_string(i), "", ""});
        picker_ = std::make_unique<FacePicker>(set);
        picker_->show();
        cells_ = picker_->findChildren<QToolButton*>();
        ASSERT_EQ(cells_.size(), 90);
    }
    // The pointer enters the cell at (row, column).
    void Hover(int row, int column) {
        QEvent enter(QEvent::Enter);
        QApplication::sendEvent(cells_[row * picker_->Columns() + column], &enter);
    }
    bool PreviewAtLeft() const { return picker_->Preview()->x() == 0; }

    QTemporaryDir folder_;
    std::unique_ptr<FacePicker> picker_;
    QList<QToolButton*> cells_;
};

// The preview sits in a top corner and moves only when the pointer comes within a cell of
// it: pointer positions in between leave it where it is.
TEST_F(FacePickerTest, ThePreviewMovesToTheOtherCornerOnlyWhenThePointerComesNear) {
    ASSERT_EQ(picker_->Columns(), 15);
    ASSERT_EQ(picker_->Rows(), 6);
    struct Step {
        int row, column;
        bool left;  // where the preview is afterwards
    };
    const Step steps[] = {
        {3, 7, true},   // far from the preview at the left: it stays
        {0, 1, false},  // near it: it moves right
        {1, 7, false},  // the middle: it stays right
        {0, 0, false},  // the left is free now: it stays right
        {0, 13, true},  // near it at the right: it moves left
        {5, 14, true},  // bottom right, below its reach: it stays left
        {5, 0, true},   // bottom left, below its reach: it stays left
    };
    EXPECT_TRUE(PreviewAtLeft());
    for (const Step& step : steps) {
        Hover(step.row, step.column);
        EXPECT_TRUE(picker_->Preview()->isVisible());
        EXPECT_EQ(PreviewAtLeft(), step.left) << "row " << step.row << " column " << step.column;
    }
    QEvent leave(QEvent::Leave);
    QApplication::sendEvent(cells_[0], &leave);
    EXPECT_FALSE(picker_->Preview()->isVisible());
}

// Near any edge of the screen the picker opens wholly on it, below or above its button, so
// every emoticon can be chosen.
TEST_F(FacePickerTest, ThePickerOpensWhollyOnTheScreenNearItsEdges) {
    picker_->hide();
    QScreen* screen = QGuiApplication::primaryScreen();
    ASSERT_NE(screen, nullptr);
    const QRect area = screen->availableGeometry();
    QToolButton button;
    button.resize(24, 24);
    const QPoint corners[] = {area.topLeft(), area.bottomRight() - QPoint(23, 23),
                              QPoint(area.left(), area.bottom() - 23),
                              QPoint(area.right() - 23, area.top())};
    for (const QPoint& corner : corners) {
        button.move(corner);
        button.show();
        picker_->PopUpBelow(&button);
        EXPECT_TRUE(area.contains(picker_->frameGeometry()))
            << "below at " << corner.x() << "," << corner.y();
        picker_->hide();
        picker_->PopUpAbove(button.mapToGlobal(QPoint()));
        EXPECT_TRUE(area.contains(picker_->frameGeometry()))
            << "above at " << corner.x() << "," << corner.y();
        picker_->hide();
    }
}

}  // namespace
}  // namespace Kestrum::Velquin
