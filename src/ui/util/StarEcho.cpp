/*
 * Gives a line edit its own proxy style, so its password echo shows '*' for each character and
 * masks it without delay.
 */
#include "ui/util/StarEcho.h"

#include <QLineEdit>
#include <QProxyStyle>

namespace Kestrum::Velquin {
namespace {

class StarEchoStyle : public QProxyStyle {
public:
    int styleHint(StyleHint hint, const QStyleOption* option, const QWidget* widget,
                  QStyleHintReturn* returnData) const override {
        if (hint == QStyle::SH_LineEdit_PasswordCharacter) return '*';
        // A zero mask delay hides each typed character at once instead of briefly showing it.
        if (hint == QStyle::SH_LineEdit_PasswordMaskDelay) return 0;
        return QProxyStyle::styleHint(hint, option, widget, returnData);
    }
};

}  // namespace

void UseStarEcho(QLineEdit* edit) {
    auto* style = new StarEchoStyle;
    // Parented to the edit, the style is deleted along with it.
    style->setParent(edit);
    edit->setStyle(style);
    edit->setEchoMode(QLineEdit::Password);
}

}  // namespace Kestrum::Velquin
