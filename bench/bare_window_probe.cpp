// Baselines of the start-up benchmark: a bare Qt window, or with "text" one
// window showing a line of text (which makes Qt load its font database).
#include "first_paint.h"

#include <QApplication>
#include <QLabel>

#include <cstring>

int main(int argc, char** argv)
{
    QApplication application(argc, argv);
    const bool withText = argc > 1 && std::strcmp(argv[1], "text") == 0;
    QLabel window(withText ? QString::fromUtf8("Пользовательское соглашение") : QString());
    window.resize(380, 425);
    window.show();
    return application.exec();
}
