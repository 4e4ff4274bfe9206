/*
 * Implements the shared form helpers: accessible names without mnemonic ampersands, tool buttons
 * tied to an action's visibility, labelled form rows, an edit limit that widens for stored values,
 * a combo refilled on drop-down, the information boxes and the override cursor. AddEdit, AddCombo
 * and AddMemo all create the control, set its object name, name it through Name and add it as a
 * row whose label is converted by U. Busy pairs each cursor it pushes with one restore.
 */
#include "ui/widgets/FormUi.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QFontMetrics>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QToolButton>
#include <algorithm>

#include "platform/Dialogs.h"
#include "ui/platform/QtDialogs.h"

namespace Kestrum::Velquin::FormUi {

void Name(QWidget* control, const QString& captionOrHint) {
    QString name = captionOrHint;
    // Every '&' goes, so "保存(&S)" is read as "保存(S)" rather than with the mnemonic marker.
    name.remove(QLatin1Char('&'));
    control->setAccessibleName(name.trimmed());
}

QToolButton* ActionButton(QAction* action, QWidget* parent) {
    auto* button = new QToolButton(parent);
    button->setDefaultAction(action);
    // The signal reports later changes only, so the current visibility is copied here first.
    button->setVisible(action->isVisible());
    // The button is the connection's context, so the link ends when the button is destroyed.
    QObject::connect(action, &QAction::visibleChanged, button,
                     [button, action] { button->setVisible(action->isVisible()); });
    return button;
}

QLabel* PlainLabel(const QString& text, const char* objectName) {
    auto* label = new QLabel(text);
    label->setObjectName(QString::fromLatin1(objectName));
    // Plain text, so a caption holding markup characters is shown literally.
    label->setTextFormat(Qt::PlainText);
    Name(label, text);
    return label;
}

int TitleBarWidth(const QWidget& window) {
    const QFontMetrics metrics(QApplication::font("QMdiSubWindowTitleBar"));
    // Measured in the font Qt uses for MDI title bars; the allowance adds room for what the window
    // manager draws beside the caption.
    return metrics.horizontalAdvance(window.windowTitle()) + Ui::QtDialogs::kTitleBarAllowance;
}

QLineEdit* AddEdit(QFormLayout* form, const char* label, const char* objectName, int maxLength) {
    auto* edit = new QLineEdit;
    edit->setObjectName(QString::fromLatin1(objectName));
    edit->setMaxLength(maxLength);
    Name(edit, U(label));
    form->addRow(U(label), edit);
    return edit;
}

void ShowText(QLineEdit* edit, const QString& text) {
    constexpr const char* kTypingLimit = "typingMaxLength";
    // The first call records the typing limit in a dynamic property, so a limit widened by an
    // earlier call is never taken as the typing limit: with 50, showing 80 characters sets 80, and
    // showing 10 later sets max(50, 10) = 50 again.
    if (!edit->property(kTypingLimit).isValid()) edit->setProperty(kTypingLimit, edit->maxLength());
    const int typing = edit->property(kTypingLimit).toInt();
    edit->setMaxLength(std::max(typing, static_cast<int>(text.size())));
    edit->setText(text);
}

PickCombo::PickCombo(Items items, QWidget* parent) : QComboBox(parent), items_(std::move(items)) {
    // Editable with NoInsert: the typed text stays in the edit but is never added to the list.
    setEditable(true);
    setInsertPolicy(QComboBox::NoInsert);
}

void PickCombo::Refill() {
    // Saved first because clear() also empties the edit text.
    const QString text = currentText();
    clear();
    // With no provider the list stays empty and only the typed text remains.
    if (items_)
        for (const std::string& item : items_()) addItem(Q(item));
    setEditText(text);
}

void PickCombo::showPopup() {
    // Refilled before every drop-down, so the list reflects the provider at that moment.
    Refill();
    QComboBox::showPopup();
}

PickCombo* AddCombo(QFormLayout* form, const char* label, const char* objectName,
                    PickCombo::Items items, int maxLength) {
    auto* combo = new PickCombo(std::move(items));
    combo->setObjectName(QString::fromLatin1(objectName));
    // The limit goes on the combo's line edit, where the typing happens.
    combo->lineEdit()->setMaxLength(maxLength);
    Name(combo, U(label));
    form->addRow(U(label), combo);
    return combo;
}

QPlainTextEdit* AddMemo(QFormLayout* form, const char* label, const char* objectName) {
    auto* memo = new QPlainTextEdit;
    memo->setObjectName(QString::fromLatin1(objectName));
    Name(memo, U(label));
    form->addRow(U(label), memo);
    return memo;
}

void Inform(const std::string& text) {
    Platform::ShowMessageBox(text, kCaption, Platform::Box::kOk | Platform::Box::kIconInformation,
                             true);
}

void InformLater(const std::string& text) {
    // The answer is ignored; only the box itself matters.
    Platform::GetDialogs().Ask(text, kCaption, Platform::Box::kOk | Platform::Box::kIconInformation,
                               [](int) {});
}

void Busy::Set(bool busy) {
    // Repeated calls with the same state do nothing, so each setOverrideCursor is matched by
    // exactly one restoreOverrideCursor and the application's cursor stack stays balanced.
    if (busy == busy_) return;
    busy_ = busy;
    if (busy)
        QApplication::setOverrideCursor(Qt::WaitCursor);
    else
        QApplication::restoreOverrideCursor();
}

}  // namespace Kestrum::Velquin::FormUi
