/*
 * Answers Qt's accessibility queries for the kit's windows, and sends events when messages show or
 * hide. kitFactory picks an interface by class name; a window's interface then lists its children
 * by calling readingOrder afresh, mixing real widgets with texts that exist only as canvas items.
 * Those texts have no QObject, so canvasTextInterface makes an object for each on demand and files
 * its id under the item's address until the canvas is destroyed. The slot announcements go through
 * the same registered objects, so an event and a query about one text meet the same object.
 */
#include "ui/accessibility.h"

#include "ui/drop_down.h"
#include "ui/masked_field.h"
#include "ui/read_only_text.h"
#include "ui/secret_text.h"
#include "ui/secrets_off_bus.h"
#include "ui/style.h"
#include "ui/window.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QHash>
#include <QPointer>

#include <algorithm>
#include <vector>

namespace ui {

namespace {

// A canvas text as a read-only text object.
class CanvasTextAccessible : public QAccessibleInterface, public ReadOnlyText {
public:
    CanvasTextAccessible(Canvas* canvas, const CanvasItem* item) : canvas_(canvas), item_(item) {}

    bool isValid() const override { return canvas_; }
    QObject* object() const override { return nullptr; }
    QWindow* window() const override { return canvas_ ? canvas_->window()->windowHandle() : nullptr; }
    QAccessibleInterface* childAt(int, int) const override { return nullptr; }
    QAccessibleInterface* parent() const override { return canvas_ ? QAccessible::queryAccessibleInterface(canvas_->window()) : nullptr; }
    QAccessibleInterface* child(int) const override { return nullptr; }
    int childCount() const override { return 0; }
    int indexOfChild(const QAccessibleInterface*) const override { return -1; }
    using ReadOnlyText::text; // beside the object's texts, not hidden by them
    QString text(QAccessible::Text t) const override { return t == QAccessible::Name ? wholeText() : QString(); }
    void setText(QAccessible::Text, const QString&) override {}
    QRect rect() const override
    {
        if (!canvas_)
            return {};
        // textRect answers in canvas coordinates, while accessibility rectangles are in screen
        // ones: only the corner is mapped, the size carries over.
        const QRect box = Canvas::textRect(*item_);
        return {canvas_->mapToGlobal(box.topLeft()), box.size()};
    }
    // A message slot is a notification: screen readers speak one as it shows.
    QAccessible::Role role() const override { return item_->name.isEmpty() ? QAccessible::StaticText : QAccessible::Notification; }
    QAccessible::State state() const override
    {
        QAccessible::State state;
        state.readOnly = true;
        state.invisible = !canvas_ || !canvas_->isVisible();
        return state;
    }
    void* interface_cast(QAccessible::InterfaceType type) override
    {
        // The caller gets a bare void pointer, so it must be the address of the text interface
        // base, which under multiple inheritance can differ from that of this object.
        return type == QAccessible::TextInterface ? static_cast<QAccessibleTextInterface*>(this) : nullptr;
    }

    QString wholeText() const override { return canvas_ ? item_->text : QString(); }

private:
    // Null once the canvas is destroyed; rect and wholeText test it before they read item_, which
    // does not outlive the canvas.
    QPointer<Canvas> canvas_;
    const CanvasItem* item_;
};

// What a widget has just done, told as a notification over it: a screen reader
// speaks a notification as it shows.
class NoticeAccessible : public QAccessibleInterface {
public:
    void tell(QWidget* about, const QString& text)
    {
        about_ = about;
        text_ = text;
    }

    bool isValid() const override { return true; }
    QObject* object() const override { return nullptr; }
    QAccessibleInterface* childAt(int, int) const override { return nullptr; }
    QAccessibleInterface* parent() const override { return about_ ? QAccessible::queryAccessibleInterface(about_) : nullptr; }
    QAccessibleInterface* child(int) const override { return nullptr; }
    int childCount() const override { return 0; }
    int indexOfChild(const QAccessibleInterface*) const override { return -1; }
    QString text(QAccessible::Text t) const override { return t == QAccessible::Name ? text_ : QString(); }
    void setText(QAccessible::Text, const QString&) override {}
    QRect rect() const override { return about_ ? QRect(about_->mapToGlobal(QPoint(0, 0)), about_->size()) : QRect(); }
    QAccessible::Role role() const override { return QAccessible::Notification; }
    QAccessible::State state() const override { return {}; }

private:
    // The notice object outlives the widgets it speaks of; when one is gone, parent is null and
    // rect empty.
    QPointer<QWidget> about_;
    QString text_;
};

// One child of a window: a widget or a visible canvas text, with its place.
struct Child {
    // Just one of widget and text is set; interfaceOf goes by whether widget is null.
    QWidget* widget = nullptr;
    const CanvasItem* text = nullptr;
    // For a text in canvas coordinates, for a widget in window ones: readingOrder compares them
    // directly, which holds as long as the canvas lies at the window's origin.
    QRect box;
};

// Top to bottom by lines, each line left to right. A line is what lies at the
// height of its first item: items whose vertical centre falls within its span.
std::vector<Child> readingOrder(const Window* window)
{
    std::vector<Child> children;
    if (Canvas* canvas = window->canvas())
        for (const auto& item : canvas->items())
            if (item->kind == CanvasItem::Kind::Text && item->fill != colour::white)
                children.push_back({nullptr, item.get(), Canvas::textRect(*item)});
    for (QObject* object : window->children()) {
        auto* widget = qobject_cast<QWidget*>(object);
        // Dialogs parented to this window are windows themselves and are skipped. isHidden, unlike
        // !isVisible, keeps widgets that wait only for the window itself to be shown.
        if (widget && widget != window->canvas() && !widget->isWindow() && !widget->isHidden())
            children.push_back({widget, nullptr, widget->geometry()});
    }
    std::stable_sort(children.begin(), children.end(),
                     [](const Child& a, const Child& b) { return a.box.center().y() < b.box.center().y(); });
    // Takes one line per turn. With a first box of top 100 and height 30, bottom is 129: an item
    // centred at 129 joins the line, one centred at 130 starts the next. The sort by centre above
    // is what lets the search stop at the first item outside.
    for (auto line = children.begin(); line != children.end();) {
        const QRect first = line->box;
        auto end = std::find_if(line, children.end(), [&first](const Child& c) {
            return c.box.center().y() > first.bottom() || c.box.center().y() < first.top();
        });
        std::stable_sort(line, end, [](const Child& a, const Child& b) { return a.box.left() < b.box.left(); });
        line = end;
    }
    return children;
}

QAccessibleInterface* interfaceOf(const Window* window, const Child& child)
{
    // Both branches give the same pointer for the same child each time, on which indexOfChild
    // relies.
    return child.widget ? QAccessible::queryAccessibleInterface(child.widget) : canvasTextInterface(window->canvas(), child.text);
}

// An application window is a frame, a dialog a dialog. Without a title, the
// window is named by its headline, its first canvas text.
class WindowAccessible : public QAccessibleWidget {
public:
    explicit WindowAccessible(Window* window)
        : QAccessibleWidget(window, window->isApplicationWindow() ? QAccessible::Window : QAccessible::Dialog)
    {
    }

    QString text(QAccessible::Text t) const override
    {
        if (t != QAccessible::Name || !kitWindow()->windowTitle().isEmpty() || !kitWindow()->canvas())
            return QAccessibleWidget::text(t);
        // Goes by the canvas's own item order, not reading order; named items, the message slots,
        // are passed over.
        for (const auto& item : kitWindow()->canvas()->items())
            if (item->kind == CanvasItem::Kind::Text && item->name.isEmpty())
                return item->text;
        return {};
    }

    // Computed anew on each call, so an index holds only until a child shows, hides or moves.
    int childCount() const override { return int(readingOrder(kitWindow()).size()); }

    QAccessibleInterface* child(int index) const override
    {
        const std::vector<Child> children = readingOrder(kitWindow());
        return index >= 0 && index < int(children.size()) ? interfaceOf(kitWindow(), children[std::size_t(index)]) : nullptr;
    }

    int indexOfChild(const QAccessibleInterface* wanted) const override
    {
        const std::vector<Child> children = readingOrder(kitWindow());
        for (std::size_t i = 0; i < children.size(); ++i)
            if (interfaceOf(kitWindow(), children[i]) == wanted)
                return int(i);
        return -1;
    }

    QAccessibleInterface* childAt(int x, int y) const override
    {
        // Screen coordinates, as rect gives them; where children overlap, the first in reading
        // order wins.
        for (const Child& child : readingOrder(kitWindow()))
            if (QAccessibleInterface* found = interfaceOf(kitWindow(), child); found->rect().contains(x, y))
                return found;
        return nullptr;
    }

private:
    Window* kitWindow() const { return static_cast<Window*>(widget()); }
};

// A login or password in the entry window: named by its whole value, however
// much of it is shown, and copied by its action.
class SecretTextAccessible : public QAccessibleWidget {
public:
    explicit SecretTextAccessible(SecretText* text) : QAccessibleWidget(text, QAccessible::StaticText) {}

    QString text(QAccessible::Text t) const override
    {
        switch (t) {
        case QAccessible::Name: return secret()->value();
        case QAccessible::Description: return secret()->accessibleDescription();
        default: return {};
        }
    }

    // The copy action comes ahead of those Qt gives a widget; the methods below leave other names
    // to the base.
    QStringList actionNames() const override { return QStringList{SecretText::copyActionName()} + QAccessibleWidget::actionNames(); }
    QString localizedActionName(const QString& name) const override
    {
        return name == SecretText::copyActionName() ? name : QAccessibleWidget::localizedActionName(name);
    }
    QString localizedActionDescription(const QString& name) const override
    {
        return name == SecretText::copyActionName() ? name : QAccessibleWidget::localizedActionDescription(name);
    }
    void doAction(const QString& name) override
    {
        if (name == SecretText::copyActionName())
            secret()->copy();
        else
            QAccessibleWidget::doAction(name);
    }

private:
    SecretText* secret() const { return static_cast<SecretText*>(widget()); }
};

// Qt calls this with an object's class name and, on null, again with each base class's name, so a
// class derived from Window still reaches its branch. The strings must match the names Q_OBJECT
// records, namespace included, or the object falls back to Qt's generic interface. Qt owns what is
// returned.
QAccessibleInterface* kitFactory(const QString& className, QObject* object)
{
    if (className == QLatin1String("ui::Window"))
        return new WindowAccessible(static_cast<Window*>(object));
    if (className == QLatin1String("ui::MaskedField"))
        return maskedFieldAccessible(static_cast<MaskedField*>(object));
    if (className == QLatin1String("ui::DropDown"))
        return dropDownAccessible(static_cast<DropDown*>(object));
    if (className == QLatin1String("ui::SecretText"))
        return new SecretTextAccessible(static_cast<SecretText*>(object));
    return nullptr;
}

QHash<const CanvasItem*, QAccessible::Id>& textIds()
{
    // Ids rather than pointers, since Qt owns the registered objects. Entries leave through the
    // destroyed handler in canvasTextInterface.
    static QHash<const CanvasItem*, QAccessible::Id> ids;
    return ids;
}

} // namespace

void installAccessibility()
{
    // Must come before the first query about a kit object: Qt caches the interface it makes, so an
    // earlier one would remain in use.
    QAccessible::installFactory(kitFactory);
    keepMaskedTextOffTheBus();
}

QAccessibleInterface* canvasTextInterface(Canvas* canvas, const CanvasItem* item)
{
    auto& ids = textIds();
    if (const auto found = ids.constFind(item); found != ids.cend())
        return QAccessible::accessibleInterface(*found);
    auto* text = new CanvasTextAccessible(canvas, item);
    ids.insert(item, QAccessible::registerAccessibleInterface(text));
    // The item dies with its canvas: its object goes then, before a new item at the same address could ask.
    QObject::connect(canvas, &QObject::destroyed, [item] { QAccessible::deleteAccessibleInterface(textIds().take(item)); });
    return text;
}

void announceNotice(QWidget* about, const QString& text)
{
    static const QAccessible::Id id = QAccessible::registerAccessibleInterface(new NoticeAccessible);
    auto* notice = static_cast<NoticeAccessible*>(QAccessible::accessibleInterface(id));
    // Filled in before the event goes out, so that whoever reads the object on hearing of it finds
    // the new text.
    notice->tell(about, text);
    QAccessibleEvent shown(notice, QAccessible::ObjectShow);
    QAccessible::updateAccessibility(&shown);
}

void announceSlotShown(Canvas* canvas, const CanvasItem* item)
{
    QAccessibleInterface* text = canvasTextInterface(canvas, item);
    QAccessibleEvent created(text, QAccessible::ObjectCreated);
    QAccessible::updateAccessibility(&created);
    QAccessibleEvent shown(text, QAccessible::ObjectShow);
    QAccessible::updateAccessibility(&shown);
    // The whole text counts as inserted at position 0, so the caller must set item->text before
    // announcing.
    QAccessibleTextInsertEvent inserted(text, 0, item->text);
    QAccessible::updateAccessibility(&inserted);
}

void announceSlotHidden(Canvas* canvas, const CanvasItem* item)
{
    // The object stays registered after this, and the next showing of the slot uses it again.
    QAccessibleEvent hidden(canvasTextInterface(canvas, item), QAccessible::ObjectHide);
    QAccessible::updateAccessibility(&hidden);
}

} // namespace ui
