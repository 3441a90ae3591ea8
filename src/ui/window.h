#pragma once
// A top-level window of the program: an application window (independent) or a
// dialog (belongs to the main application window of the moment and closes with
// it). Both are plain windows, never modal, deleted when closed. The builders of
// the program's windows lay their items out with the methods below.

#include "ui/canvas.h"
#include "ui/context_menu.h"
#include "ui/style.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QPointer>
#include <QPushButton>
#include <QTreeWidget>
#include <QWidget>

#include <functional>
#include <initializer_list>

namespace ui {

// A placed widget's rectangle, given by its top-left corner or by its centre.
inline QRect topLeft(int x, int y, int width, int height) { return {x, y, width, height}; }
inline QRect centred(int x, int y, int width, int height) { return {x - width / 2, y - height / 2, width, height}; }

// A validation message: a canvas text that is always there, hidden in white.
class Slot {
public:
    Slot() = default;
    Slot(Canvas* canvas, CanvasItem* item) : canvas_(canvas), item_(item) {}
    // Raise above every item of the canvas and turn red.
    void show() const;
    // Turn white; the drawing order stays.
    void hide() const;

private:
    Canvas* canvas_ = nullptr;
    CanvasItem* item_ = nullptr;
};

// A validating handler hides every slot of its window first (Window::hideSlots),
// then shows those of the first rule that fails.
void showSlots(std::initializer_list<Slot> messages);

class Window : public QWidget {
    Q_OBJECT
public:
    enum class Resize { Fixed, WidthOnly, Both }; // Both: never smaller than its layout

    static Window* application(const QString& title, QSize size, Resize resize = Resize::Fixed);
    // Belongs to the main application window open now, if there is one.
    static Window* dialog(const QString& title, QSize size);
    // An application window with a white background and no canvas.
    static Window* plainApplication(const QString& title, QSize size, Resize resize);

    // New dialogs belong to this window from now on.
    void becomeDialogOwner();
    // Shows the window once its items are laid out.
    void open();
    // Shows it with the keyboard focus in `field`: only for a window that exists
    // to be typed into (a search), the one exception to opening with no focus.
    void openTypedInto(QLineEdit* field);
    bool isApplicationWindow() const { return application_; }

    Canvas* canvas() const { return canvas_; }

    // The window's own context menu, filled by `items` each time it opens: wherever
    // the window is right-clicked, and for the Menu key and Shift+F10, unless the
    // widget under them has a menu of its own (a field, a login or password).
    void setContextMenu(MenuItems items) { menuItems_ = std::move(items); }

    // Every `name` below becomes the widget's or slot's fixed object name: it is the
    // string by which tests, the screenshot tool and accessibility tools find it.
    void text(QPoint centre, const QString& text, const QFont& font = QFont(), const QColor& fill = colour::black);
    void line(QPoint from, QPoint to);
    Slot slot(const QString& name, QPoint centre, const QString& text, const QFont& font);
    // Hides every slot of this window.
    void hideSlots() const;

    QLineEdit* field(const QString& name, QRect placement);
    QLineEdit* maskedField(const QString& name, QRect placement);
    QPushButton* button(const QString& name, ButtonStyle style, const QString& text, const QFont& font,
                        QRect placement, std::function<void()> handler);
    // A show-password toggle over the canvas at `centre`, at its natural size:
    // checked, it shows the text of `fields` in clear, else one "*" per character.
    QCheckBox* showPasswordToggle(const QString& name, QPoint centre, const QString& text,
                                  std::initializer_list<QLineEdit*> fields);
    QLabel* label(const QString& name, QPoint topLeft, const QString& text, const QFont& font);
    // A label for a login or password: copied whole, never selected (see SecretText).
    QLabel* secretLabel(const QString& name, QPoint topLeft, const QString& text, const QFont& font);
    // Read-only, nothing chosen at first; items may repeat, told apart by their
    // details when given (see DropDown).
    QComboBox* dropDown(const QString& name, QRect placement, const QStringList& items, const QStringList& details = {});
    // A read-only table of rows under `headers`, named `accessibleName` for screen
    // readers, which read each row cell by cell with its header.
    QTreeWidget* table(const QString& name, QRect placement, const QStringList& headers, const QString& accessibleName);
    // A row of such a table: each cell's tool tip and accessible text hold its
    // whole text, however narrow its column.
    static QTreeWidgetItem* tableRow(const QStringList& cells);
    // A read-only list of `model`'s rows, one line each, named `accessibleName`:
    // only the rows in sight are asked for their text, so a model of any size fills it at once.
    QListView* rows(const QString& name, QRect placement, QAbstractItemModel* model, const QString& accessibleName);

signals:
    void closing();
    // The window's new size, for the builders of the windows that can be resized.
    void resized(QSize size);

protected:
    void changeEvent(QEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    Window(const QString& title, QSize size, Resize resizing, bool application, bool withCanvas);
    void wipeTexts();

    bool application_;
    Resize resizing_;
    bool closed_ = false;
    Canvas* canvas_ = nullptr;
    QList<Slot> slots_;
    MenuItems menuItems_;
    QPointer<Window> owner_; // a dialog's owner
};

} // namespace ui
