/*
 * Builds the card forms' category row and converts memo text between the CR LF line ends it is
 * stored with and the LF line ends the memo control edits.
 */
#include "ui/records/RecordUi.h"

#include <QFormLayout>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>

namespace Kestrum::Velquin::RecordUi {

CategoryRow AddCategoryRow(QFormLayout* form, PickCombo::Items categories, const char* comboName,
                           const char* buttonName) {
    constexpr const char* kLabel = "分    类:";
    auto* row = new QHBoxLayout;
    CategoryRow parts{new PickCombo(std::move(categories)), new QPushButton(U("管理"))};
    parts.combo->setObjectName(QString::fromLatin1(comboName));
    // Typing in the combo's text entry stops at 50 characters.
    parts.combo->lineEdit()->setMaxLength(50);
    Name(parts.combo, U(kLabel));
    parts.manage->setObjectName(QString::fromLatin1(buttonName));
    Name(parts.manage, parts.manage->text());
    row->addWidget(parts.combo, 1);
    row->addWidget(parts.manage);
    form->addRow(U(kLabel), row);
    return parts;
}

QString MemoText(const std::string& memo) {
    QString text = Q(memo);
    // Only CR LF pairs are changed: a stored "a\r\nb" shows as "a\nb", while a lone CR stays in
    // the text as it is.
    text.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    return text;
}

std::string CardMemo(const QString& text) {
    // Every LF becomes CR LF, so "a\nb" goes back as "a\r\nb".
    return S(text.split(QLatin1Char('\n')).join(QLatin1String("\r\n")));
}

}  // namespace Kestrum::Velquin::RecordUi
