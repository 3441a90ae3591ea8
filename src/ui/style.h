#pragma once
// The look of every element: colours, fonts and the style rules of buttons,
// fields and toggles.

#include <QColor>
#include <QFont>
#include <QProxyStyle>
#include <QString>

namespace ui {

namespace colour {
inline const QColor white{0xFF, 0xFF, 0xFF};
inline const QColor black{0x00, 0x00, 0x00};
inline const QColor red{0xFF, 0x00, 0x00};
inline const QColor royalblue{0x41, 0x69, 0xE1};
inline const QColor royalblue3{0x3A, 0x5F, 0xCD};
inline const QColor gray95{0xF2, 0xF2, 0xF2};
inline const QColor gainsboro{0xDC, 0xDC, 0xDC};
} // namespace colour

// The family every font falls back to, and the application's default size.
inline constexpr const char* defaultFamily = "Liberation Sans";
inline constexpr int defaultPointSize = 10;

enum FontStyle { Plain = 0, Bold = 1, Italic = 2, Underline = 4 };

// Registers the program's own faces of the default family: upright ones always,
// italic ones once `styles` holds Italic.
void registerFonts(int styles);

// The font with its hinting and antialiasing fixed, whatever the system's font configuration says.
QFont withFixedRendering(QFont font);

// "header_font N bold": always bold. A negative size is in pixels.
QFont headerFont(int size);
// "text_font N" with the given styles. A negative size is in pixels.
QFont textFont(int size, int styles = Plain);
// "text_font" at the application's default size.
QFont textFontDefaultSize();

enum class ButtonStyle { Primary, Plain, Link };
// A widget property: true draws its keyboard focus frame light, for a dark background.
inline constexpr const char* lightFocusFrame = "lightFocusFrame";
QString buttonStyleSheet(ButtonStyle style);
QString fieldStyleSheet();
QString toggleStyleSheet();

// Stars for masked fields; a plainly visible frame around the widget with keyboard focus.
class KitStyle : public QProxyStyle {
public:
    KitStyle();
    // The program's own palette, whatever palette a desktop theme would give the style.
    QPalette standardPalette() const override;
    int styleHint(StyleHint hint, const QStyleOption* option, const QWidget* widget,
                  QStyleHintReturn* returnData) const override;
    void drawPrimitive(PrimitiveElement element, const QStyleOption* option, QPainter* painter,
                       const QWidget* widget) const override;
};

} // namespace ui
