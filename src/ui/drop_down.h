#pragma once
// A read-only drop-down that starts with nothing chosen, over items that may
// repeat (several entries of one service), each with an optional detail that
// tells namesakes apart (the login), shown in its tool tip and told to screen
// readers after the item: «mail — anna». A screen reader finds it named by its
// caption (its accessible name, which the choice never replaces), with the
// choice as its value and its text, or «Ничего не выбрано». An item whose text
// and detail repeat is told, and its tool tip says, its place among its
// namesakes: «mail — anna, 2 из 3 с этим названием». Each change of the choice from the keyboard is told as the focus
// moving to the chosen item, as Qt itself tells a choice made by typing a first
// letter: Orca speaks that, and says nothing of a combo box's change of name or
// of a selection change that names no child, which is all Qt sends for the arrow
// keys, Home and End.

#include <QComboBox>

#include <cstddef>

class QAccessibleInterface;

namespace ui {

class DropDown : public QComboBox {
    Q_OBJECT
public:
    // `details` is empty, or holds one detail per item.
    DropDown(const QStringList& items, const QStringList& details, QWidget* parent);

    // Changes the item at `index` and its detail.
    void setItem(int index, const QString& text, const QString& detail);
    // Adds an item and its detail at the end.
    void appendItem(const QString& text, const QString& detail);

    // What a screen reader says of the item at `index`, or of no choice at -1.
    QString spokenItem(int index) const;
    // The place of the item at `index` among the items told alike, «2 из 3 с этим
    // названием»; empty when it has none.
    QString placeOf(int index) const;
    static QString nothingChosen() { return QStringLiteral("Ничего не выбрано"); }

private:
    void tellChoice(int index);
};

// An item told with its detail: «mail — anna».
QString withDetail(const QString& text, const QString& detail);
// An item's place among the items told alike, «2 из 3 с этим названием»; empty
// when no other is told alike.
QString placeText(std::size_t ordinal, std::size_t namesakes);
// An item told with that place, when it has one: «mail — anna, 2 из 3 с этим названием».
QString withPlace(const QString& told, std::size_t ordinal, std::size_t namesakes);

// The accessible object of a drop-down.
QAccessibleInterface* dropDownAccessible(DropDown* dropDown);

} // namespace ui
