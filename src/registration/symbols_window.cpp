/*
 * Lays out a fixed reference page of captions and character samples in a new window on each call,
 * and tracks only the newest through a weak pointer, which the closing call goes through.
 */
#include "registration/symbols_window.h"

#include "ui/window.h"

#include <QPointer>

namespace registration {

namespace {

// The most recently opened allowed-symbols window; earlier ones stay open when
// registration ends, as they always have.
QPointer<ui::Window> latest;

} // namespace

void openSymbolsWindow()
{
    using namespace ui;
    // The coordinates below are written for this size: the lowest row is at y 440 of 480, so added
    // rows or a smaller window mean moving them by hand.
    Window* window = Window::application(QString(), {400, 480});
    window->line({10, 70}, {390, 70});
    window->text({200, 36}, QStringLiteral("Допустимые символы:"), headerFont(19));
    window->text({183, 100}, QStringLiteral("Латинские прописные и строчные буквы:"), textFont(12));
    window->text({90, 130}, QStringLiteral("•     A, a;  B, b..."), textFont(12, Bold | Italic));
    window->text({55, 180}, QStringLiteral("Символы"), textFont(12));
    window->text({126, 210}, QStringLiteral("-     Знаки пунктуации:"), textFont(12, Bold | Italic));
    window->text({172, 240}, QStringLiteral("•       .    ,    -    !    ?    :    ;    \"    '    (    )"), textFont(12));
    window->text({172, 270}, QStringLiteral("-     Дополнительная пунктуация:"), textFont(12, Bold | Italic));
    window->text({175, 300}, QStringLiteral("•       #    @    $    %    &    /    +    =    *"), textFont(12));
    window->text({110, 330}, QStringLiteral("-     Скобки и знаки:"), textFont(12, Bold | Italic));
    window->text({197, 360}, QStringLiteral("•       [    ]    {    }    <    >    ^    \\    |    `    ~    _"), textFont(12));
    window->text({50, 410}, QStringLiteral("Цифры:"), textFont(12));
    window->text({164, 440}, QStringLiteral("•     0    1    2    3    4    5    6    7    8    9"), textFont(12, Bold | Italic));
    window->open();
    latest = window;
}

void closeSymbolsWindow()
{
    // Null before the first opening and again once the window is destroyed, since QPointer clears
    // itself; then there is nothing to close.
    if (latest)
        latest->close();
}

} // namespace registration
