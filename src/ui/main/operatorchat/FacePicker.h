#pragma once
#include <QFrame>
#include <memory>
#include <string>

namespace Kestrum::Velquin {

class TFace;

// The emoticon picker of a chat input: a pop-up grid with one button per emoticon of a
// set (its picture, its face code as name and tip). Choosing one emits faceChosen and
// closes the pop-up. GUI thread only.
class FacePicker : public QFrame {
    Q_OBJECT
public:
    FacePicker(std::shared_ptr<const TFace> face, QWidget* parent = nullptr);

    // Opens below `anchor`.
    void PopUpBelow(QWidget* anchor);
    int FaceCount() const { return count_; }

signals:
    // `picturePath` is the local picture ("" when the emoticon has none).
    void faceChosen(const std::string& code, const QString& picturePath);

private:
    std::shared_ptr<const TFace> face_;
    int count_ = 0;
};

}  // namespace Kestrum::Velquin
