#pragma once

class QLineEdit;

namespace Kestrum::Velquin {

// Makes a password box show "*" for every character, at once, as the operators know it
// from their other tools.
void UseStarEcho(QLineEdit* edit);

}  // namespace Kestrum::Velquin
