#pragma once
#include <QString>
#include <string>

class QComboBox;

namespace Kestrum::Velquin {

// The most characters a cell, tab, label or balloon lays out: more than any of them can show
// on a screen, so outside text of a megabyte costs no more to draw than a screenful.
inline constexpr int kMostCharsLaidOut = 1024;

// The first `maxChars` UTF-16 units of `text`, never ending inside a surrogate pair; the text
// itself when it is not longer.
QString LaidOutPrefix(const QString& text, int maxChars = kMostCharsLaidOut);

// A tooltip that shows the text exactly as typed (escaped rich text, so nothing from a
// visitor or the server is read as markup). Empty for an empty text.
QString PlainToolTip(const QString& text);

// A name from the server as widgets show it, whole (FullShownName: one line, its direction
// controls neutralised, isolated). A widget too narrow for it elides it and shows the
// NameToolTip.
QString ShownNameText(const std::string& name);
// Its tooltip: the whole name, one line and isolated, as plain text.
QString NameToolTip(const std::string& name);

// Appends a combo line showing the whole `name` with `data` under Qt::UserRole and the name
// as its tooltip, so a line the list elides can still be read.
void AddNameItem(QComboBox* box, const std::string& name, const QString& data);

}  // namespace Kestrum::Velquin
