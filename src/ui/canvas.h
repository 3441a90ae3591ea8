#pragma once
// A white drawing surface holding one-line texts and one-pixel lines, painted in
// creation order unless an item is raised above the others.

#include <QColor>
#include <QFont>
#include <QLine>
#include <QPoint>
#include <QRect>
#include <QString>
#include <QWidget>

#include <memory>
#include <vector>

namespace ui {

struct CanvasItem {
    enum class Kind { Text, Line };
    Kind kind = Kind::Text;
    QString name;
    QPoint centre;   // text: the centre of its bounding box
    QLine line;      // line: its end points
    QString text;
    QFont font;
    QColor fill;
};

class Canvas : public QWidget {
    Q_OBJECT
public:
    explicit Canvas(QWidget* parent);

    CanvasItem* addText(QPoint centre, const QString& text, const QFont& font, const QColor& fill,
                        const QString& name = {});
    CanvasItem* addLine(QPoint from, QPoint to);

    void raise(CanvasItem* item);
    void setFill(CanvasItem* item, const QColor& fill);

    // Items in drawing order, bottom first.
    const std::vector<std::unique_ptr<CanvasItem>>& items() const { return items_; }
    const CanvasItem* find(const QString& name) const;
    // The rectangle a text item covers.
    static QRect textRect(const CanvasItem& item);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    std::vector<std::unique_ptr<CanvasItem>> items_;
};

} // namespace ui
