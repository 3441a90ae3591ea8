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

namespace ui {

namespace {

// Qt's own texts (the fields' context menus) in Russian, like the rest. They are
// loaded when the first context menu is asked for: nothing else needs them, and
// start-up need not wait for them.
class QtTextsInRussian : public QObject {
public:
    using QObject::QObject;

    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::ContextMenu && !loaded_) {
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

} // namespace

void initialise(QApplication& application)
{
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
