#include "ui/window.h"

#include "ui/accessibility.h"
#include "ui/drop_down.h"
#include "ui/event_loop.h"
#include "ui/masked_field.h"
#include "ui/secret_text.h"
#include "ui/wipe.h"
#include "ui/x11_title.h"

#include <QCloseEvent>
#include <QResizeEvent>
#include <QMenu>
#include <QGuiApplication>
#include <QScreen>
#include <QWindow>
#include <QStyleOptionButton>
#include <QTimer>


#include <climits>

namespace ui {

namespace {

QPointer<Window>& dialogOwner()
{
    static QPointer<Window> owner;
    return owner;
}

bool onWayland() { return QGuiApplication::platformName().startsWith(QLatin1String("wayland")); }

QLineEdit* placeField(QLineEdit* edit, const QString& name, QRect placement)
{
    edit->setObjectName(name);
    edit->setMaxLength(INT_MAX);
    edit->setStyleSheet(fieldStyleSheet());
    edit->setGeometry(placement);
    return edit;
}

QLabel* placeLabel(QLabel* label, const QString& name, QPoint topLeft, const QFont& font)
{
    label->setObjectName(name);
    label->setFont(font);
    label->setStyleSheet(QStringLiteral("QLabel { background: white; color: black; }"));
    label->move(topLeft);
    label->adjustSize();
    return label;
}

} // namespace

void Slot::show() const
{
    Q_ASSERT(canvas_ && item_); // a slot made by Window::slot, never a default one
    canvas_->raise(item_);
    canvas_->setFill(item_, colour::red);
    announceSlotShown(canvas_, item_);
}

void Slot::hide() const
{
    Q_ASSERT(canvas_ && item_);
    if (item_->fill == colour::white)
        return;
    canvas_->setFill(item_, colour::white);
    announceSlotHidden(canvas_, item_);
}

void showSlots(std::initializer_list<Slot> messages)
{
    for (const Slot& slot : messages)
        slot.show();
}

Window::Window(const QString& title, QSize size, Resize resizing, bool application, bool withCanvas)
    : QWidget(nullptr, Qt::Window)
    , application_(application)
    , resizing_(resizing)
{
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(title);
    resize(size);
    // On Wayland a size the window cannot leave is fatal: maximizing it (Qt draws
    // a maximize button on every window there) ends the program with a protocol
    // error. There the size is kept by undoing each change instead (see below).
    if (resizing == Resize::WidthOnly) {
        // Narrow enough to shorten, wide enough to keep its title bar and labels.
        setMinimumSize(200, size.height());
        if (!onWayland())
            setMaximumHeight(size.height());
    } else if (resizing == Resize::Both) {
        setMinimumSize(size);
    } else {
        setMinimumSize(size);
        if (!onWayland())
            setMaximumSize(size);
    }
    QPalette p = palette();
    p.setColor(QPalette::Window, colour::white);
    setPalette(p);
    setAutoFillBackground(true);
    if (withCanvas) {
        canvas_ = new Canvas(this);
        canvas_->setGeometry(0, 0, size.width(), size.height());
    }
    if (application_)
        loop::markApplicationWindow(this);
}

Window* Window::application(const QString& title, QSize size, Resize resize)
{
    return new Window(title, size, resize, true, true);
}

Window* Window::dialog(const QString& title, QSize size)
{
    auto* window = new Window(title, size, Resize::Fixed, false, true);
    if (Window* owner = dialogOwner(); owner && !owner->closed_) {
        connect(owner, &Window::closing, window, &QWidget::close);
        window->owner_ = owner;
    }
    return window;
}

Window* Window::plainApplication(const QString& title, QSize size, Resize resize)
{
    return new Window(title, size, resize, true, false);
}

void Window::becomeDialogOwner() { dialogOwner() = this; }

void Window::open()
{
    // The window itself holds the focus at first, so that activating it focuses no
    // widget: a Space typed into a new window presses nothing and types nothing.
    // Tab then moves on to the first widget.
    setFocus();
    // A window manager keeps a dialog above its owner and places it near it; and
    // with no window manager, windows open in the middle rather than all at (0, 0).
    const QRect around = owner_ ? owner_->frameGeometry() : screen()->availableGeometry();
    move(around.center() - rect().center());
    if (owner_) {
        winId();
        windowHandle()->setTransientParent(owner_->windowHandle());
    }
    show();
    if (windowTitle().isEmpty())
        clearX11Title(this);
}

void Window::openTypedInto(QLineEdit* field)
{
    open();
    field->setFocus();
}

void Window::changeEvent(QEvent* event)
{
    QWidget::changeEvent(event);
    const Qt::WindowStates whole = Qt::WindowMaximized | Qt::WindowFullScreen;
    // A window of fixed size would only show white space around its layout when
    // maximized: maximizing it does nothing. (The width-only window maximizes.)
    if (event->type() == QEvent::WindowStateChange && resizing_ == Resize::Fixed && (windowState() & whole))
        QTimer::singleShot(0, this, [this, whole] { setWindowState(windowState() & ~whole); });
}

void Window::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    emit resized(event->size());
}

void Window::closeEvent(QCloseEvent* event)
{
    QWidget::closeEvent(event);
    if (!event->isAccepted() || closed_)
        return;
    closed_ = true;
    wipeTexts();
    emit closing();
    if (application_)
        loop::applicationWindowClosed();
}

void Window::contextMenuEvent(QContextMenuEvent* event)
{
    if (!menuItems_)
        return event->ignore();
    auto* menu = new QMenu(this);
    menuItems_(*menu);
    popUpMenu(menu, *event, this);
    event->accept();
}

void Window::keyPressEvent(QKeyEvent* event)
{
    // Reaches the window when the focus widget has no use for the key.
    if (!isContextMenuKey(*event))
        return QWidget::keyPressEvent(event);
    requestContextMenu(this);
    event->accept();
}

void Window::wipeTexts()
{
    // Fields and labels may hold passwords and logins: overwrite the one buffer
    // the widget and every copy of its text share before Qt frees it unwiped.
    for (QLineEdit* edit : findChildren<QLineEdit*>()) {
        wipeShared(edit->text());
        edit->clear();
    }
    for (SecretText* secret : findChildren<SecretText*>())
        secret->wipe();
    for (QLabel* label : findChildren<QLabel*>()) {
        wipeShared(label->text());
        label->clear();
    }
}

void Window::text(QPoint centre, const QString& text, const QFont& font, const QColor& fill)
{
    Q_ASSERT(canvas_); // a plain window has no canvas to draw on
    canvas_->addText(centre, text, font, fill);
}

void Window::line(QPoint from, QPoint to)
{
    Q_ASSERT(canvas_);
    canvas_->addLine(from, to);
}

Slot Window::slot(const QString& name, QPoint centre, const QString& text, const QFont& font)
{
    Q_ASSERT(canvas_);
    const Slot message(canvas_, canvas_->addText(centre, text, font, colour::white, name));
    slots_.append(message);
    return message;
}

void Window::hideSlots() const
{
    for (const Slot& message : slots_)
        message.hide();
}

QLineEdit* Window::field(const QString& name, QRect placement)
{
    return placeField(new QLineEdit(this), name, placement);
}

QLineEdit* Window::maskedField(const QString& name, QRect placement)
{
    auto* edit = new MaskedField(this);
    placeField(edit, name, placement);
    edit->setEchoMode(QLineEdit::Password);
    return edit;
}

QPushButton* Window::button(const QString& name, ButtonStyle style, const QString& text, const QFont& font,
                            QRect placement, std::function<void()> handler)
{
    auto* button = new QPushButton(text, this);
    button->setObjectName(name);
    button->setFont(font);
    button->setStyleSheet(buttonStyleSheet(style));
    // Focus comes only from Tab: a click presses the button without leaving a focus frame.
    button->setFocusPolicy(Qt::TabFocus);
    button->setProperty(lightFocusFrame, style == ButtonStyle::Primary);
    button->setGeometry(placement);
    connect(button, &QPushButton::clicked, this, std::move(handler));
    return button;
}

QCheckBox* Window::showPasswordToggle(const QString& name, QPoint centre, const QString& text,
                                     std::initializer_list<QLineEdit*> fields)
{
    // A child of the window, like every widget, so that it takes its place among them
    // for screen readers; drawn over the canvas all the same.
    auto* box = new QCheckBox(text, this);
    box->setObjectName(name);
    box->setStyleSheet(toggleStyleSheet());
    box->setFocusPolicy(Qt::TabFocus);
    // A toggle without text is centred on its check box alone: its natural size
    // holds room for a text after the box, which would pull the box to the left.
    QStyleOptionButton option;
    option.initFrom(box);
    const QSize natural = text.isEmpty() ? box->style()->subElementRect(QStyle::SE_CheckBoxIndicator, &option, box).size()
                                         : box->sizeHint();
    box->setGeometry(centred(centre.x(), centre.y(), natural.width(), natural.height()));
    QList<QPointer<QLineEdit>> shown(fields.begin(), fields.end());
    connect(box, &QCheckBox::clicked, this, [shown](bool clear) {
        for (const QPointer<QLineEdit>& field : shown)
            field->setEchoMode(clear ? QLineEdit::Normal : QLineEdit::Password);
    });
    return box;
}

QLabel* Window::label(const QString& name, QPoint topLeft, const QString& text, const QFont& font)
{
    return placeLabel(new QLabel(text, this), name, topLeft, font);
}

QLabel* Window::secretLabel(const QString& name, QPoint topLeft, const QString& text, const QFont& font)
{
    auto* secret = new SecretText(text, this);
    placeLabel(secret, name, topLeft, font);
    secret->fitToWindow();
    return secret;
}

QComboBox* Window::dropDown(const QString& name, QRect placement, const QStringList& items, const QStringList& details)
{
    auto* box = new DropDown(items, details, this);
    box->setObjectName(name);
    box->setGeometry(placement);
    return box;
}

QTreeWidget* Window::table(const QString& name, QRect placement, const QStringList& headers, const QString& accessibleName)
{
    auto* table = new QTreeWidget(this);
    table->setObjectName(name);
    table->setGeometry(placement);
    table->setHeaderLabels(headers);
    table->setRootIsDecorated(false);
    table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    table->setAccessibleName(accessibleName);
    table->setFont(textFont(10));
    return table;
}

QTreeWidgetItem* Window::tableRow(const QStringList& cells)
{
    auto* row = new QTreeWidgetItem(cells);
    for (int column = 0; column < row->columnCount(); ++column) {
        row->setToolTip(column, row->text(column));
        row->setData(column, Qt::AccessibleTextRole, row->text(column));
    }
    return row;
}

QListView* Window::rows(const QString& name, QRect placement, QAbstractItemModel* model, const QString& accessibleName)
{
    auto* rows = new QListView(this);
    rows->setObjectName(name);
    rows->setGeometry(placement);
    rows->setModel(model);
    rows->setUniformItemSizes(true); // the height of one row stands for all: no row is measured
    rows->setEditTriggers(QAbstractItemView::NoEditTriggers);
    rows->setAccessibleName(accessibleName);
    rows->setFont(textFont(10));
    return rows;
}

} // namespace ui
