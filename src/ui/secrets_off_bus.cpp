#include "ui/secrets_off_bus.h"

#include "ui/masked_field.h"

#include <QAccessible>
#include <QAccessibleWidget>

namespace ui {

namespace {

// Only the caption, never the text, and always a password text.
class MaskedFieldAccessible : public QAccessibleWidget {
public:
    explicit MaskedFieldAccessible(QWidget* field) : QAccessibleWidget(field, QAccessible::EditableText) {}

    QString text(QAccessible::Text t) const override { return t == QAccessible::Name ? widget()->accessibleName() : QString(); }

    QAccessible::State state() const override
    {
        QAccessible::State state = QAccessibleWidget::state();
        state.passwordEdit = true;
        state.editable = true;
        return state;
    }
};

bool isTextEvent(QAccessible::Event type)
{
    switch (type) {
    case QAccessible::TextInserted:
    case QAccessible::TextRemoved:
    case QAccessible::TextUpdated:
    case QAccessible::TextCaretMoved:
    case QAccessible::TextSelectionChanged:
    case QAccessible::ValueChanged:
    case QAccessible::NameChanged:
        return true;
    default:
        return false;
    }
}

// Where events go on: the handler this filter replaced, else Qt's own bridge.
QAccessible::UpdateHandler handlerBelow = nullptr;

// Qt's field reports every typed character with the event, masked or not.
void keepMaskedTextOff(QAccessibleEvent* event)
{
    if (isTextEvent(event->type()) && qobject_cast<MaskedField*>(event->object()))
        return;
    if (handlerBelow)
        return handlerBelow(event);
    // With no handler installed, Qt hands events to its bridge; whatever handler is
    // on top (this one, or one installed over it) is put back afterwards.
    const QAccessible::UpdateHandler top = QAccessible::installUpdateHandler(nullptr);
    QAccessible::updateAccessibility(event);
    QAccessible::installUpdateHandler(top);
}

} // namespace

QAccessibleInterface* maskedFieldAccessible(MaskedField* field) { return new MaskedFieldAccessible(field); }

void keepMaskedTextOffTheBus()
{
    handlerBelow = QAccessible::installUpdateHandler(keepMaskedTextOff);
    if (handlerBelow == keepMaskedTextOff)
        handlerBelow = nullptr;
}

} // namespace ui
