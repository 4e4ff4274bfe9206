#pragma once
#include <QPixmap>
#include <QSize>

namespace Kestrum::Velquin::BalloonPictures {

// The notice windows' own pictures, drawn once at the sizes the windows are laid out for.
// Colours that the windows make see-through.
inline constexpr QRgb kRequestClear = 0xFFFF00FF;  // fuchsia
inline constexpr QRgb kHistoryClear = 0xFFFFFBF0;  // cream

QPixmap CommonBackground();   // 293 x 50
QPixmap SystemBackground();   // 194 x 50
QPixmap RequestBackground();  // 197 x 89, fuchsia outside the rounded body
QPixmap HistoryBackground();  // 208 x 141, cream outside the rounded body
// The request balloon's icons, 48 x 48: 0 chat request, 1 refusal, 2 file, 3 transfer,
// 4 operator message, 5 visitor message, 6 reminder.
QPixmap RequestIcon(int index);
// Row icons of the unhandled window by entry kind, 16 x 16.
QPixmap RowIcon(int kind);
// Page arrows, 10 x 19: 0 next enabled, 1 next disabled, 2 previous enabled, 3 previous
// disabled.
QPixmap PageArrow(int index);
// Close pictures of the given size, normal or under the mouse.
QPixmap Close(QSize size, bool hover);

}  // namespace Kestrum::Velquin::BalloonPictures
