#pragma once
// What must never reach the accessibility bus: the text of a masked field (a
// master password), however it got there (typed, pasted, set by the program)
// and whether it shows masked or in clear. No event may carry it: inserted,
// removed or replaced text, a caret or selection move, a new value or name. Its
// accessible object is a password text named by its caption alone, with no
// text, no value and no description to ask for.
//
// A login or password in an entry window is not such a secret: it is on screen
// in clear, and a screen reader reads it in full (see SecretText).

class QAccessibleInterface;

namespace ui {

class MaskedField;

// The accessible object of a masked field.
QAccessibleInterface* maskedFieldAccessible(MaskedField* field);

// Drops every text event of a masked field before Qt's bridge sees it; events
// that pass go on to the update handler installed now, if any (a test's log).
void keepMaskedTextOffTheBus();

} // namespace ui
