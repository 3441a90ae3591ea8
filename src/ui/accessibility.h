#pragma once
// What screen readers see of the kit's windows: windows and dialogs with their
// roles, canvas texts as text objects in reading order, message slots announced
// when they show, notices, and the kit's own widgets (masked fields, whose text
// never reaches a screen reader: see secrets_off_bus.h; drop-downs; secret texts).

#include "ui/canvas.h"

class QAccessibleInterface;
class QString;
class QWidget;

namespace ui {

// Installs the kit's accessible interfaces and the filter that keeps masked
// fields' text off the accessibility bus, over the update handler installed
// now, if any (a test's log).
void installAccessibility();

// The accessible object of a canvas text.
QAccessibleInterface* canvasTextInterface(Canvas* canvas, const CanvasItem* item);

// Has screen readers speak `text`, a notice about what `about` has just done.
void announceNotice(QWidget* about, const QString& text);

// Tells screen readers that a message slot has just shown or hidden.
void announceSlotShown(Canvas* canvas, const CanvasItem* item);
void announceSlotHidden(Canvas* canvas, const CanvasItem* item);

} // namespace ui
