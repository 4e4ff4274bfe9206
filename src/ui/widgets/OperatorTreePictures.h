#pragma once
#include <QIcon>

namespace Kestrum::Velquin {

// The operator tree's pictures by index: 0 offline, 1 online, 2 busy, 3 away, 4 hidden,
// 6 an open department, 7 a closed one, 11 a skill group. Other indexes give a plain mark.
QIcon OperatorTreePicture(int index);
// An icon showing `picture`, and `selected` while the entry is selected.
QIcon OperatorTreeIcon(int picture, int selected);

}  // namespace Kestrum::Velquin
