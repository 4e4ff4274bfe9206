#pragma once
#include <QString>
#include <string>

class QComboBox;

namespace Kestrum::Velquin {

// A tooltip that shows the text exactly as typed (escaped rich text, so nothing from a
// visitor or the server is read as markup). Empty for an empty text.
QString PlainToolTip(const QString& text);

// A name from the server as widgets show it (ShownName: one line, isolated, elided in the
// middle).
QString ShownNameText(const std::string& name);
// Its tooltip: the whole name, one line and isolated, as plain text.
QString NameToolTip(const std::string& name);

// Appends a combo line showing `name` with `data` under Qt::UserRole and the whole name as
// its tooltip.
void AddNameItem(QComboBox* box, const std::string& name, const QString& data);

}  // namespace Kestrum::Velquin
