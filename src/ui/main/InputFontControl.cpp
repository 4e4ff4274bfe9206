/*
 * Keeps the chat inputs' font and colour in step with the [Font] setting and the two radio menu
 * entries. Each choice passes a style through Use, which records it as current_ and hands the
 * QFont and optional colour to the apply callback. The custom entry asks the chooser for a style,
 * clamps its size and stores it, while the default entry only sets isDefault. FontOf, ColourOf and
 * StyleOf convert between the stored style and Qt's font and colour.
 */
#include "ui/main/InputFontControl.h"

#include <QAction>
#include <QActionGroup>
#include <QColorDialog>
#include <QDialog>
#include <QDialogButtonBox>
#include <QFontDialog>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>
#include <algorithm>

#include "config/FontConfig.h"
#include "ui/frame/ControlRegistry.h"

namespace Kestrum::Velquin {

using AppConfig::InputFontStyle;

InputFontControl::InputFontControl(ControlRegistry& controls, QWidget* dialogParent, Apply apply,
                                   QObject* parent)
    : QObject(parent), controls_(controls), dialogParent_(dialogParent), apply_(std::move(apply)) {
    // The real dialog unless SetChooser puts another in its place.
    chooser_ = &InputFontControl::RunDialog;
    // The group makes the two entries exclusive: checking one unchecks the other.
    auto* group = new QActionGroup(this);
    QAction* custom = controls_.AddAction("MenuItemSetFont", "自定义字体", this);
    QAction* standard = controls_.AddAction("MenuDefaultFont", "默认字体", this);
    for (QAction* action : {custom, standard}) {
        action->setCheckable(true);
        group->addAction(action);
    }
    // Checked to match the inputs as designed; ApplyStored checks the default entry instead when
    // isDefault is set.
    custom->setChecked(true);
    connect(custom, &QAction::triggered, this, [this] { MenuItemSetFontClick(); });
    connect(standard, &QAction::triggered, this, [this] { MenuDefaultFontClick(); });
}

void InputFontControl::ApplyStored() {
    const auto& config = AppConfig::FontConfig::Instance();
    if (config.GetIsDefault()) {
        controls_.Action("MenuDefaultFont")->setChecked(true);
        Use(AppConfig::DefaultInputFontStyle());
        return;
    }
    // A FontStyle text that ParseFontStyle cannot read leaves current_ and the inputs unchanged,
    // with the custom entry still checked.
    if (const auto style = AppConfig::ParseFontStyle(config.GetFontStyle())) Use(*style);
}

void InputFontControl::MenuItemSetFontClick() {
    // The dialog starts from current_, the last style used, not from the stored text.
    const std::optional<InputFontStyle> chosen = chooser_(dialogParent_, current_);
    if (!chosen) {
        // Cancel: the radio entry the operator clicked goes back to the font in force.
        const bool standard = AppConfig::FontConfig::Instance().GetIsDefault();
        controls_.Action(standard ? "MenuDefaultFont" : "MenuItemSetFont")->setChecked(true);
        return;
    }
    InputFontStyle style = *chosen;
    // A size outside 8 to 36 is pulled in: 6 becomes 8, and 48 becomes 36.
    style.size = std::clamp(style.size, kMinSize, kMaxSize);
    Use(style);
    auto& config = AppConfig::FontConfig::Instance();
    config.SetFontStyle(AppConfig::FormatFontStyle(style));
    config.SetIsDefault(false);
    controls_.Action("MenuItemSetFont")->setChecked(true);
}

void InputFontControl::MenuDefaultFontClick() {
    // Only the flag changes; the stored FontStyle text is kept.
    AppConfig::FontConfig::Instance().SetIsDefault(true);
    controls_.Action("MenuDefaultFont")->setChecked(true);
    Use(AppConfig::DefaultInputFontStyle());
}

void InputFontControl::Use(const InputFontStyle& style) {
    current_ = style;
    if (apply_) apply_(FontOf(style), ColourOf(style));
}

QFont InputFontControl::FontOf(const InputFontStyle& style) {
    QFont font(QString::fromStdString(style.name));
    font.setPointSize(style.size);
    font.setBold(style.bold);
    font.setItalic(style.italic);
    font.setUnderline(style.underline);
    font.setStrikeOut(style.strikeOut);
    return font;
}

std::optional<QColor> InputFontControl::ColourOf(const InputFontStyle& style) {
    if (!style.colour) return std::nullopt;
    // The stored value is a 24-bit RGB number, and fromRgb makes it opaque: 0xFF0000 is red.
    return QColor::fromRgb(static_cast<QRgb>(*style.colour));
}

InputFontStyle InputFontControl::StyleOf(const QFont& font, const std::optional<QColor>& colour,
                                         int charset) {
    InputFontStyle style;
    style.charset = charset;
    style.name = font.family().toStdString();
    // A font sized in pixels reports a pointSize of -1, so the style keeps its own default size
    // then.
    style.size = font.pointSize() > 0 ? font.pointSize() : style.size;
    style.bold = font.bold();
    style.italic = font.italic();
    style.underline = font.underline();
    style.strikeOut = font.strikeOut();
    // Only the RGB bits are kept, because rgb() carries alpha in its top byte: opaque red
    // 0xFFFF0000 is stored as 0xFF0000. An invalid or absent colour leaves the style without one.
    if (colour && colour->isValid()) style.colour = colour->rgb() & 0xFFFFFF;
    return style;
}

std::optional<InputFontStyle> InputFontControl::RunDialog(QWidget* parent,
                                                          const InputFontStyle& start) {
    QDialog dialog(parent);
    dialog.setWindowTitle(QString::fromUtf8("字体"));
    auto* layout = new QVBoxLayout(&dialog);
    // Qt's font dialog as a part of this one: its own buttons give way to ours.
    auto* fonts = new QFontDialog(FontOf(start), &dialog);
    fonts->setWindowFlags(Qt::Widget);
    fonts->setOptions(QFontDialog::NoButtons);
    layout->addWidget(fonts);

    std::optional<QColor> colour = ColourOf(start);
    auto* row = new QHBoxLayout;
    auto* label = new QLabel(QString::fromUtf8("颜色:"), &dialog);
    auto* swatch = new QPushButton(&dialog);
    swatch->setObjectName(QStringLiteral("Button_FontColour"));
    label->setBuddy(swatch);
    // With no colour chosen, the button is drawn in the window-text colour and named "默认颜色" rather
    // than a hex name such as #FF0000.
    auto showColour = [&] {
        const QColor shown = colour ? *colour : dialog.palette().color(QPalette::WindowText);
        const QString name =
            colour ? shown.name(QColor::HexRgb).toUpper() : QString::fromUtf8("默认颜色");
        swatch->setText(name);
        swatch->setAccessibleName(QString::fromUtf8("颜色: ") + name);
        swatch->setStyleSheet(QStringLiteral("QPushButton { color: %1; }").arg(shown.name()));
    };
    showColour();
    QObject::connect(swatch, &QPushButton::clicked, &dialog, [&] {
        const QColor chosen =
            QColorDialog::getColor(colour.value_or(dialog.palette().color(QPalette::WindowText)),
                                   &dialog, QString::fromUtf8("颜色"));
        // Cancelling the colour dialog gives an invalid colour, which keeps the previous choice.
        if (!chosen.isValid()) return;
        colour = chosen;
        showColour();
    });
    auto* standard = new QPushButton(QString::fromUtf8("默认颜色"), &dialog);
    QObject::connect(standard, &QPushButton::clicked, &dialog, [&] {
        // Clears the choice, so StyleOf stores no colour and the inputs use the desktop's text
        // colour.
        colour.reset();
        showColour();
    });
    row->addWidget(label);
    row->addWidget(swatch);
    row->addWidget(standard);
    row->addStretch(1);
    layout->addLayout(row);

    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, &dialog);
    buttons->button(QDialogButtonBox::Ok)->setText(QString::fromUtf8("确定"));
    buttons->button(QDialogButtonBox::Cancel)->setText(QString::fromUtf8("取消"));
    QObject::connect(buttons, &QDialogButtonBox::accepted, &dialog, &QDialog::accept);
    QObject::connect(buttons, &QDialogButtonBox::rejected, &dialog, &QDialog::reject);
    layout->addWidget(buttons);

    // Cancel or closing the box gives nothing, so the caller re-checks the entry of the font in
    // force.
    if (dialog.exec() != QDialog::Accepted) return std::nullopt;
    // The charset is not shown in the dialog; it passes through from the starting style.
    return StyleOf(fonts->currentFont(), colour, start.charset);
}

}  // namespace Kestrum::Velquin
