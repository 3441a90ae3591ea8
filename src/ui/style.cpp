#include "ui/style.h"

#include "ui/palette.h"

#include <QFontDatabase>
#include <QPainter>
#include <QStyleFactory>
#include <QStyleOption>
#include <QWidget>

namespace ui {

namespace {

QFont familyFont(const char* family, int size, int styles)
{
    registerFonts(styles);
    // The family names name no installed font: the substitution set up at start
    // makes them fall back to the default family.
    QFont font(QString::fromLatin1(family));
    if (size < 0)
        font.setPixelSize(-size);
    else
        font.setPointSize(size);
    font.setBold(styles & Bold);
    font.setItalic(styles & Italic);
    font.setUnderline(styles & Underline);
    return withFixedRendering(font);
}

} // namespace

void registerFonts(int styles)
{
    // The layouts fit only this family: the program carries it rather than trust
    // what is installed, which may lack it or substitute a wider one. The italic
    // faces, which one window uses, are registered when first asked for.
    auto add = [](std::initializer_list<const char*> faces) {
        for (const char* face : faces)
            QFontDatabase::addApplicationFont(QStringLiteral(":/ui/fonts/LiberationSans-%1.ttf").arg(QLatin1String(face)));
        return true;
    };
    [[maybe_unused]] static const bool upright = add({"Regular", "Bold"});
    if (styles & Italic) {
        [[maybe_unused]] static const bool italic = add({"Italic", "BoldItalic"});
    }
}

QFont withFixedRendering(QFont font)
{
    // Fontconfig's per-system rules would otherwise decide hinting and subpixel
    // rendering: these are the values Debian's defaults give.
    font.setHintingPreference(QFont::PreferVerticalHinting);
    font.setStyleStrategy(QFont::StyleStrategy(QFont::PreferAntialias | QFont::NoSubpixelAntialias));
    return font;
}

namespace {

QString raisedBorder(const QColor& light, const QColor& dark)
{
    return QStringLiteral("border-style: solid; border-width: 2px; border-color: %1 %2 %2 %1;")
        .arg(light.name(), dark.name());
}

} // namespace

QFont headerFont(int size) { return familyFont("header_font", size, Bold); }

QFont textFont(int size, int styles) { return familyFont("text_font", size, styles); }

QFont textFontDefaultSize() { return textFont(defaultPointSize); }

QString buttonStyleSheet(ButtonStyle style)
{
    auto rule = [](const QColor& background, const QColor& text, const QColor& activeBackground,
                   const QColor& activeText, const QString& border) {
        return QStringLiteral("QPushButton { background: %1; color: %2; %5 }"
                              "QPushButton:hover, QPushButton:pressed { background: %3; color: %4; }")
            .arg(background.name(), text.name(), activeBackground.name(), activeText.name(), border);
    };
    switch (style) {
    case ButtonStyle::Primary:
        return rule(colour::royalblue, colour::white, colour::royalblue3, colour::white,
                    raisedBorder(colour::royalblue.lighter(140), colour::royalblue.darker(170)));
    case ButtonStyle::Plain:
        return rule(colour::white, colour::black, colour::gainsboro, colour::black,
                    raisedBorder(colour::white, QColor(0x80, 0x80, 0x80)));
    case ButtonStyle::Link:
        return rule(colour::white, colour::black, colour::white, colour::black, QStringLiteral("border: none;"));
    }
    return {};
}

QString fieldStyleSheet()
{
    return QStringLiteral("QLineEdit { background: %1; color: %2; border-style: solid; border-width: 2px;"
                          " border-color: #808080 #ffffff #ffffff #808080; }")
        .arg(colour::gray95.name(), colour::black.name());
}

QString toggleStyleSheet() { return QStringLiteral("QCheckBox { background: white; border: none; }"); }

KitStyle::KitStyle() : QProxyStyle(QStyleFactory::create(QStringLiteral("Fusion"))) {}

QPalette KitStyle::standardPalette() const { return lightPalette(); }

int KitStyle::styleHint(StyleHint hint, const QStyleOption* option, const QWidget* widget,
                        QStyleHintReturn* returnData) const
{
    if (hint == SH_LineEdit_PasswordCharacter)
        return '*';
    return QProxyStyle::styleHint(hint, option, widget, returnData);
}

void KitStyle::drawPrimitive(PrimitiveElement element, const QStyleOption* option, QPainter* painter,
                             const QWidget* widget) const
{
    if (element == PE_FrameFocusRect) {
        // Keyboard focus, plainly visible on every background the windows use:
        // a dotted frame just inside the widget, light on the blue buttons.
        const bool light = widget && widget->property(lightFocusFrame).toBool();
        painter->save();
        painter->setPen(QPen(light ? colour::white : colour::black, 1, Qt::DotLine));
        painter->setBrush(Qt::NoBrush);
        painter->drawRect(option->rect.adjusted(0, 0, -1, -1));
        painter->restore();
        return;
    }
    QProxyStyle::drawPrimitive(element, option, painter, widget);
}

} // namespace ui
