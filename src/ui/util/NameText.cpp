/*
 * Turns server names and outside text into what widgets lay out and show: a bounded prefix, an
 * escaped tooltip, and combo lines that carry both.
 */
#include "ui/util/NameText.h"

#include <QComboBox>

#include "util/ShownName.h"

namespace Kestrum::Velquin {

QString LaidOutPrefix(const QString& text, int maxChars) {
    if (text.size() <= maxChars) return text;
    int cut = maxChars;
    // With maxChars 3 and a surrogate pair at units 2 and 3, unit 2 is high, so cut drops to 2 and
    // the pair is not split.
    if (cut > 0 && text.at(cut - 1).isHighSurrogate()) --cut;
    return text.left(cut);
}

QString PlainToolTip(const QString& text) {
    if (text.isEmpty()) return {};
    return QStringLiteral("<qt>") + text.toHtmlEscaped() + QStringLiteral("</qt>");
}

QString ShownNameText(const std::string& name) {
    return QString::fromStdString(FullShownName(name));
}

QString NameToolTip(const std::string& name) {
    return PlainToolTip(QString::fromStdString(FullShownName(name)));
}

void AddNameItem(QComboBox* box, const std::string& name, const QString& data) {
    box->addItem(ShownNameText(name), data);
    // count() - 1 is the line just added, so its tooltip lands on it.
    box->setItemData(box->count() - 1, NameToolTip(name), Qt::ToolTipRole);
}

}  // namespace Kestrum::Velquin
