#pragma once
#include <QIcon>

namespace Kestrum::Velquin {

// The pictures of the visitor list, drawn once and cached: the state pictures (numbers of
// the state picture list), the important-customer flag and the search engines.
QIcon StatePicture(int index);
QIcon ImportantFlagPicture(bool set);
QIcon SearchEnginePictureIcon(int index);

}  // namespace Kestrum::Velquin
