#include "ui/kit.h"

#include "ui/palette.h"
#include "ui/style.h"

#include <QApplication>
#include <QFont>
#include <QFontDatabase>
#include <QIcon>
#include <QLibraryInfo>
#include <QLocale>
#include <QTranslator>

namespace ui {

void initialise(QApplication& application)
{
    // The layouts fit only this family: the program carries it rather than trust
    // what is installed, which may lack it or substitute a wider one.
    for (const char* style : {"Regular", "Bold", "Italic", "BoldItalic"})
        QFontDatabase::addApplicationFont(QStringLiteral(":/ui/fonts/LiberationSans-%1.ttf").arg(QLatin1String(style)));
    application.setStyle(new KitStyle);
    // After the style: setting a style resets the palette to the style's, which a desktop theme colours.
    application.setPalette(lightPalette());
    QFont font(QString::fromLatin1(Default_Family));
    font.setPointSize(Default_Point_Size);
    application.setFont(withFixedRendering(font));
    QFont::insertSubstitution(QStringLiteral("header_font"), QString::fromLatin1(Default_Family));
    QFont::insertSubstitution(QStringLiteral("text_font"), QString::fromLatin1(Default_Family));
    application.setQuitOnLastWindowClosed(false);
    application.setWindowIcon(QIcon(QStringLiteral(":/ui/password-manager.svg")));
    // Qt's own texts (the fields' context menus) in Russian, like the rest.
    auto* translator = new QTranslator(&application);
    if (translator->load(QLocale(QLocale::Russian), QStringLiteral("qtbase"), QStringLiteral("_"),
                         QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
        QApplication::installTranslator(translator);
}

void silenceQtMessages()
{
    qInstallMessageHandler([](QtMsgType, const QMessageLogContext&, const QString&) {});
}

Application::Application(const char* name)
    : name_(name)
    , argv_{name_.data(), nullptr}
    , application_(argc_, argv_)
{
    initialise(application_);
}

} // namespace ui
