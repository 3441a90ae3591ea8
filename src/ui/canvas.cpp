/*
 * Keeps a list of heap-held items and repaints all of it on each paint event, so list order is
 * stacking order. Adding, raising or recolouring an item changes the list and calls update(),
 * which only schedules a later paint. The pointers from addText and addLine serve as handles for
 * raise and setFill; they survive growth and reordering of the list, since only the owning
 * unique_ptrs move.
 */
#include "ui/canvas.h"

#include "ui/style.h"

#include <QFontMetrics>
#include <QPainter>

#include <algorithm>

namespace ui {

Canvas::Canvas(QWidget* parent) : QWidget(parent)
{
    setAutoFillBackground(true);
    QPalette p = palette();
    p.setColor(QPalette::Window, colour::white);
    setPalette(p);
}

CanvasItem* Canvas::addText(QPoint centre, const QString& text, const QFont& font, const QColor& fill,
                            const QString& name)
{
    auto item = std::make_unique<CanvasItem>();
    item->kind = CanvasItem::Kind::Text;
    item->name = name;
    item->centre = centre;
    item->text = text;
    item->font = font;
    item->fill = fill;
    items_.push_back(std::move(item));
    update();
    return items_.back().get();
}

CanvasItem* Canvas::addLine(QPoint from, QPoint to)
{
    auto item = std::make_unique<CanvasItem>();
    item->kind = CanvasItem::Kind::Line;
    item->line = QLine(from, to);
    item->fill = colour::black;
    items_.push_back(std::move(item));
    update();
    return items_.back().get();
}

void Canvas::raise(CanvasItem* item)
{
    auto it = std::find_if(items_.begin(), items_.end(), [item](const auto& p) { return p.get() == item; });
    // Rotating keeps the others in order: raising b in a, b, c, d gives a, c, d, b. A pointer not
    // in the list changes nothing.
    if (it != items_.end())
        std::rotate(it, it + 1, items_.end());
    update();
}

void Canvas::setFill(CanvasItem* item, const QColor& fill)
{
    item->fill = fill;
    update();
}

const CanvasItem* Canvas::find(const QString& name) const
{
    // Searches from the bottom, so among items sharing a name the lowest wins, and raising one can
    // change the answer.
    for (const auto& item : items_)
        if (item->name == name)
            return item.get();
    return nullptr;
}

QRect Canvas::textRect(const CanvasItem& item)
{
    const QFontMetrics metrics(item.font);
    const int width = metrics.horizontalAdvance(item.text);
    const int height = metrics.height();
    return {item.centre.x() - width / 2, item.centre.y() - height / 2, width, height};
}

void Canvas::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    for (const auto& item : items_) {
        painter.setPen(item->fill);
        if (item->kind == CanvasItem::Kind::Line) {
            painter.drawLine(item->line);
            continue;
        }
        painter.setFont(item->font);
        const QRect box = textRect(*item);
        // drawText takes the baseline, not the top edge, hence the added ascent.
        painter.drawText(box.left(), box.top() + QFontMetrics(item->font).ascent(), item->text);
    }
}

} // namespace ui
