/*
 * Small factories for the evaluation windows' controls. Each one sets the object name from
 * Latin-1, the shown text from UTF-8, and the accessible name through FormUi::Name or
 * SetLabelText, so screen readers get the text that is shown.
 */
#include "ui/evaluation/EvaluationUi.h"

#include <QLabel>
#include <QPushButton>
#include <QToolButton>

#include "ui/widgets/FormUi.h"

namespace Kestrum::Velquin::EvaluationUi {

QToolButton* ToolButton(QWidget* parent, const char* name, const char* caption, const char* hint) {
    auto* button = new QToolButton(parent);
    button->setObjectName(QString::fromLatin1(name));
    button->setText(QString::fromUtf8(caption));
    const QString tip = hint ? QString::fromUtf8(hint) : QString();
    if (!tip.isEmpty()) {
        button->setToolTip(tip);
        button->setAccessibleDescription(tip);
    }
    // A caption that is blank after trimming falls back to the hint for the accessible name. That
    // name is empty when no hint was given either.
    FormUi::Name(
        button, QString::fromUtf8(caption).trimmed().isEmpty() ? tip : QString::fromUtf8(caption));
    return button;
}

QPushButton* PushButton(QWidget* parent, const char* name, const char* caption) {
    auto* button = new QPushButton(QString::fromUtf8(caption), parent);
    button->setObjectName(QString::fromLatin1(name));
    // Spaces are removed from the accessible name only. For example, the caption "提   交" is shown
    // as it is but gets the name "提交".
    FormUi::Name(button, QString::fromUtf8(caption).simplified().remove(QLatin1Char(' ')));
    return button;
}

QLabel* PlainLabel(QWidget* parent, const char* name, const QString& text) {
    auto* label = new QLabel(parent);
    label->setObjectName(QString::fromLatin1(name));
    label->setTextFormat(Qt::PlainText);
    SetLabelText(label, text);
    return label;
}

void SetLabelText(QLabel* label, const QString& text) {
    label->setText(text);
    label->setAccessibleName(text);
}

}  // namespace Kestrum::Velquin::EvaluationUi
