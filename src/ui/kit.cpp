#include "ui/kit.h"

#include "ui/style.h"

#include <QApplication>
#include <QFont>

namespace ui {

void initialise(QApplication& application)
{
    application.setStyle(new KitStyle);
    QFont font(QString::fromLatin1(Default_Family));
    font.setPointSize(Default_Point_Size);
    application.setFont(font);
    QFont::insertSubstitution(QStringLiteral("header_font"), QString::fromLatin1(Default_Family));
    QFont::insertSubstitution(QStringLiteral("text_font"), QString::fromLatin1(Default_Family));
    application.setQuitOnLastWindowClosed(false);
}

void silenceQtMessages()
{
    qInstallMessageHandler([](QtMsgType, const QMessageLogContext&, const QString&) {});
}

} // namespace ui
