#include "ui/kit.h"

#include "ui/accessibility.h"
#include "ui/palette.h"
#include "ui/style.h"

#include <QApplication>
#include <QEvent>
#include <QFont>
#include <QIcon>
#include <QImage>
#include <QPixmap>
#include <QResource>
#include <QLibraryInfo>
#include <QLocale>
#include <QTranslator>
#include <QtCore/private/qlocale_p.h>

namespace ui {

namespace {

// Qt's own texts (the fields' context menus, the file dialog) in Russian, like
// the rest. They are loaded when the first context menu or dialog of Qt's is
// asked for: nothing else needs them, and start-up need not wait for them.
class QtTextsInRussian : public QObject {
public:
    using QObject::QObject;

    bool eventFilter(QObject* watched, QEvent* event) override
    {
        const bool qtDialog = event->type() == QEvent::Show && watched->inherits("QDialog");
        if ((event->type() == QEvent::ContextMenu || qtDialog) && !loaded_) {
            loaded_ = true;
            auto* translator = new QTranslator(this);
            if (translator->load(QLocale(QLocale::Russian), QStringLiteral("qtbase"), QStringLiteral("_"),
                                 QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
                QCoreApplication::installTranslator(translator);
        }
        return QObject::eventFilter(watched, event);
    }

private:
    bool loaded_ = false;
};

// The system's locale as Qt sees it, Russian whatever the environment says: Qt's
// dialogs format sizes and dates in it, and the program reads no environment.
class RussianSystemLocale : public QSystemLocale {
public:
    QVariant query(QueryType type, QVariant) const override
    {
        switch (type) {
        case LanguageId: return QVariant::fromValue(uint(QLocale::Russian));
        case TerritoryId: return QVariant::fromValue(uint(QLocale::Russia));
        case ScriptId: return QVariant::fromValue(uint(QLocale::CyrillicScript));
        case UILanguages: return QStringList{QStringLiteral("ru-RU")};
        default: return {}; // Qt's own data of the language and territory above
        }
    }
    QLocale fallbackLocale() const override { return QLocale(QLocale::Russian, QLocale::Russia); }
};

} // namespace

void initialise(QApplication& application)
{
    static const RussianSystemLocale russian; // installs itself as the system's locale for as long as the program runs
    QLocale::setDefault(QLocale::system());
    registerFonts(Plain);
    application.setStyle(new KitStyle);
    // After the style: setting a style resets the palette to the style's, which a desktop theme colours.
    application.setPalette(lightPalette());
    QFont font(QString::fromLatin1(defaultFamily));
    font.setPointSize(defaultPointSize);
    application.setFont(withFixedRendering(font));
    QFont::insertSubstitution(QStringLiteral("header_font"), QString::fromLatin1(defaultFamily));
    QFont::insertSubstitution(QStringLiteral("text_font"), QString::fromLatin1(defaultFamily));
    application.setQuitOnLastWindowClosed(false);
    // Raw pixels: decoding any image format first loads every image plug-in.
    QIcon icon;
    for (int size : {32, 64}) {
        const QResource pixels(QStringLiteral(":/ui/icons/password-manager-%1.rgba").arg(size));
        const QByteArray bytes = pixels.uncompressedData();
        if (bytes.size() == size * size * 4)
            icon.addPixmap(QPixmap::fromImage(QImage(reinterpret_cast<const uchar*>(bytes.constData()), size, size,
                                                     QImage::Format_RGBA8888_Premultiplied)
                                                  .copy()));
    }
    application.setWindowIcon(icon);
    application.installEventFilter(new QtTextsInRussian(&application));
    installAccessibility();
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
