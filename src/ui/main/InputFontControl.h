#pragma once
#include <QColor>
#include <QFont>
#include <QObject>
#include <functional>
#include <optional>

#include "config/InputFontStyle.h"

class QWidget;

namespace Kestrum::Velquin {

class ControlRegistry;

// The font and colour of the chat inputs (the visitor-chat and the operator-chat input)
// and the [Font] setting behind them. It registers the radio entries "自定义字体"
// (MenuItemSetFont, checked at start) and "默认字体" (MenuDefaultFont). GUI thread only.
//
// - The custom font: a dialog (Qt's font dialog with a colour choice beside it) starts from
//   the current font; on OK both inputs take the chosen font and colour, [Font] FontStyle
//   and isDefault (false) are stored and "自定义字体" is checked; Cancel changes nothing.
// - The default font: "宋体", 10 points, no style, the window-text colour for both inputs;
//   isDefault becomes true, FontStyle keeps its text.
// - At creation the stored FontStyle is applied unless isDefault is set; a text that cannot
//   be read leaves the inputs as designed.
class InputFontControl : public QObject {
    Q_OBJECT

public:
    // Gives both inputs a font and a colour (none: the desktop's text colour).
    using Apply = std::function<void(const QFont&, const std::optional<QColor>&)>;
    // Asks for a font, starting from the given one; nothing on Cancel.
    using Chooser = std::function<std::optional<AppConfig::InputFontStyle>(
        QWidget* parent, const AppConfig::InputFontStyle& start)>;

    // The chosen font sizes stay within these points, as the dialog allows.
    static constexpr int kMinSize = 8;
    static constexpr int kMaxSize = 36;

    InputFontControl(ControlRegistry& controls, QWidget* dialogParent, Apply apply,
                     QObject* parent = nullptr);

    // The dialog; tests put their choice here.
    void SetChooser(Chooser chooser) { chooser_ = std::move(chooser); }

    void ApplyStored();
    void MenuItemSetFontClick();
    void MenuDefaultFontClick();

    const AppConfig::InputFontStyle& Current() const { return current_; }

    static QFont FontOf(const AppConfig::InputFontStyle& style);
    static std::optional<QColor> ColourOf(const AppConfig::InputFontStyle& style);
    // The style of a font and colour; the character set is `charset`.
    static AppConfig::InputFontStyle StyleOf(const QFont& font, const std::optional<QColor>& colour,
                                             int charset);
    // Qt's font dialog with a colour choice beside it.
    static std::optional<AppConfig::InputFontStyle> RunDialog(
        QWidget* parent, const AppConfig::InputFontStyle& start);

private:
    void Use(const AppConfig::InputFontStyle& style);

    ControlRegistry& controls_;
    QWidget* dialogParent_;
    Apply apply_;
    Chooser chooser_;
    AppConfig::InputFontStyle current_;
};

}  // namespace Kestrum::Velquin
