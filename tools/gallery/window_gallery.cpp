// window-gallery OUTDIR: builds every window of the program offscreen, with
// representative content, and writes one PNG per window into OUTDIR.
// Runs in a fresh temporary directory, so no user data is touched.

#include "app/gate.h"
#include "driver/window_driver.h"
#include "ui/event_loop.h"
#include "ui/kit.h"
#include "ui/window.h"

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QLineEdit>
#include <QTemporaryDir>

#include <cstdio>

namespace {

void fill(ui::Window* window, const char* field, const QString& text)
{
    window->findChild<QLineEdit*>(field)->setText(text);
}

class Gallery {
public:
    explicit Gallery(QString directory) : directory_(std::move(directory)) {}

    void shoot(ui::Window* window, const char* name)
    {
        if (!window) {
            std::fprintf(stderr, "window-gallery: no window for %s\n", name);
            failed_ = true;
            return;
        }
        const QString file = QDir(directory_).filePath(QString::fromLatin1(name) + ".png");
        if (!window->grab().save(file)) {
            std::fprintf(stderr, "window-gallery: cannot write %s\n", qPrintable(file));
            failed_ = true;
        }
    }

    bool failed() const { return failed_; }

private:
    QString directory_;
    bool failed_ = false;
};

} // namespace

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: window-gallery OUTDIR\n");
        return 2;
    }
    const QString out = QString::fromLocal8Bit(argv[1]);
    ui::silenceQtMessages();
    ui::Application application("window-gallery");
    ui::loop::setFinishedHandler({});
    QDir().mkpath(out);
    QTemporaryDir work;
    const vault::Directory directory(work.path().toStdString());
    Gallery gallery(out);

    app::runStartUp(directory);
    driver::settle();
    ui::Window* disclaimer = driver::findWindow(QString::fromUtf8("Пользовательское соглашение"));
    gallery.shoot(disclaimer, "01-disclaimer");
    driver::press(disclaimer, "Yes");
    driver::settle();

    ui::Window* registration = driver::findWindow(QString::fromUtf8("Регистрация"));
    gallery.shoot(registration, "02-registration");
    fill(registration, "username", QString::fromUtf8("Анна"));
    fill(registration, "password1", "Secret#2026");
    fill(registration, "password2", "Secret#2025");
    driver::press(registration, "clc");
    gallery.shoot(registration, "03-registration-message");
    fill(registration, "password2", "Secret#2026");
    ui::Window* done = driver::press(registration, "clc");
    gallery.shoot(done, "04-registration-done");
    gallery.shoot(driver::press(registration, "Allowed_sym"), "05-allowed-symbols");
    driver::press(done, "exit_but");

    ui::Window* main = driver::findWindow(QString::fromUtf8("Менеджер паролей"));
    gallery.shoot(main, "06-main");
    gallery.shoot(driver::press(main, "Sh_Pass"), "07-no-entries");

    ui::Window* add = driver::press(main, "Add_Pass");
    fill(add, "service", QString::fromUtf8("почта"));
    fill(add, "login", "anna@example.org");
    fill(add, "password", "correct horse");
    driver::press(add, "Pass_Save");
    gallery.shoot(add, "08-add-entry-message");
    fill(add, "service", "mail");
    ui::Window* confirmation = driver::press(add, "Pass_Save");
    fill(confirmation, "Confirm", "Secret#2026");
    gallery.shoot(confirmation, "09-save-confirmation");
    gallery.shoot(driver::press(confirmation, "Save"), "10-saved-notice");

    ui::Window* unlock = driver::press(main, "Sh_Pass");
    fill(unlock, "Show_pass_in", "Secret#2026");
    gallery.shoot(unlock, "11-unlock");
    ui::Window* list = driver::press(unlock, "Show");
    list->findChild<QComboBox*>("com")->setCurrentIndex(0);
    gallery.shoot(list, "12-list");
    gallery.shoot(driver::press(list, "Show_I"), "13-entry");

    for (ui::Window* w : driver::openWindows())
        w->close();
    driver::settle();
    return gallery.failed() ? 1 : 0;
}
