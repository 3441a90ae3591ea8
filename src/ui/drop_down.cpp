#include "ui/drop_down.h"

#include "ui/read_only_text.h"
#include "ui/vault_text.h"
#include "wording/wording.h"

#include <QAccessibleWidget>
#include <QHash>
#include <QListView>
#include <QStringListModel>

#include <vector>

namespace ui {

namespace {

// The items, each also with its detail and what a screen reader says of it.
class SpokenItems : public QStringListModel {
public:
    SpokenItems(const QStringList& items, const QStringList& details, QObject* parent)
        : QStringListModel(items, parent), details_(details)
    {
        // A changed item may join or leave its namesakes: count them again when next asked.
        connect(this, &QAbstractItemModel::dataChanged, this, [this] { places_.clear(); });
    }

    QVariant data(const QModelIndex& index, int role) const override
    {
        if (role == Qt::AccessibleTextRole && index.isValid())
            return spoken(index.row());
        if (role == Qt::ToolTipRole && index.isValid() && !details_.isEmpty())
            return spoken(index.row());
        return QStringListModel::data(index, role);
    }

    void setItem(int row, const QString& text, const QString& detail)
    {
        if (!details_.isEmpty())
            details_[row] = detail;
        setData(index(row), text);
    }

    void appendItem(const QString& text, const QString& detail)
    {
        const int row = rowCount();
        if (details_.size() == row) // one detail per item, or none at all
            details_.append(detail);
        places_.clear();
        insertRows(row, 1);
        setData(index(row), text);
    }

    QString spoken(int row) const
    {
        const Place place = placeOf(row);
        return withPlace(told(row), std::size_t(place.ordinal), std::size_t(place.namesakes));
    }

    QString placeText(int row) const
    {
        const Place place = placeOf(row);
        return ui::placeText(std::size_t(place.ordinal), std::size_t(place.namesakes));
    }

private:
    // The item with its detail, when it has one.
    QString told(int row) const
    {
        const QString text = QStringListModel::data(index(row), Qt::DisplayRole).toString();
        return details_.isEmpty() ? text : withDetail(text, details_[row]);
    }

    // An item's place among the items told alike, from 1.
    struct Place {
        int ordinal;
        int namesakes;
    };

    Place placeOf(int row) const
    {
        // Counted when a screen reader first asks, and again after a change.
        if (places_.empty()) {
            QStringList items;
            items.reserve(rowCount());
            for (int i = 0; i < rowCount(); ++i)
                items.append(told(i));
            QHash<QString, int> counts;
            places_.reserve(std::size_t(items.size()));
            for (const QString& item : items)
                places_.push_back({++counts[item], 0});
            for (qsizetype i = 0; i < items.size(); ++i)
                places_[std::size_t(i)].namesakes = counts.value(items[i]);
        }
        return places_[std::size_t(row)];
    }

    QStringList details_;
    mutable std::vector<Place> places_;
};

// Named by its caption alone; the choice is its value, and its text for screen
// readers that read a combo box's value from its text (Orca does). No value
// interface: with one, Orca answers a change by repeating the caption.
class DropDownAccessible : public QAccessibleWidget, public ReadOnlyText {
public:
    explicit DropDownAccessible(DropDown* dropDown) : QAccessibleWidget(dropDown, QAccessible::ComboBox) {}

    using ReadOnlyText::text; // beside the object's texts, not hidden by them
    QString text(QAccessible::Text t) const override
    {
        switch (t) {
        case QAccessible::Name: return widget()->accessibleName();
        case QAccessible::Value: return wholeText();
        default: return QAccessibleWidget::text(t);
        }
    }
    QString wholeText() const override { return dropDown()->spokenItem(dropDown()->currentIndex()); }

    // Its list, as Qt's own combo box has it: the list names this drop-down as its parent.
    int childCount() const override { return 1; }
    QAccessibleInterface* child(int index) const override
    {
        return index == 0 ? QAccessible::queryAccessibleInterface(dropDown()->view()) : nullptr;
    }
    int indexOfChild(const QAccessibleInterface* child) const override
    {
        return child && child->object() == dropDown()->view() ? 0 : -1;
    }
    QAccessibleInterface* childAt(int, int) const override { return nullptr; }

    QAccessible::State state() const override
    {
        QAccessible::State state = QAccessibleWidget::state();
        state.expandable = true;
        state.expanded = dropDown()->view()->isVisible();
        return state;
    }

    // Opening and closing its list, as Qt's own combo box does.
    QStringList actionNames() const override { return {showMenuAction(), pressAction()}; }
    void doAction(const QString& name) override
    {
        if (name != showMenuAction() && name != pressAction())
            return;
        if (dropDown()->view()->isVisible())
            dropDown()->hidePopup();
        else
            dropDown()->showPopup();
    }

    void* interface_cast(QAccessible::InterfaceType type) override
    {
        return type == QAccessible::TextInterface ? static_cast<QAccessibleTextInterface*>(this)
                                                  : QAccessibleWidget::interface_cast(type);
    }

private:
    DropDown* dropDown() const { return static_cast<DropDown*>(widget()); }
};

} // namespace

DropDown::DropDown(const QStringList& items, const QStringList& details, QWidget* parent) : QComboBox(parent)
{
    // A list model and no size scan over the items: stores can hold many entries.
    setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    if (auto* list = qobject_cast<QListView*>(view()))
        list->setUniformItemSizes(true);
    setModel(new SpokenItems(items, details, this));
    setCurrentIndex(-1);
    connect(this, &QComboBox::currentIndexChanged, this, &DropDown::tellChoice);
}

void DropDown::setItem(int index, const QString& text, const QString& detail)
{
    static_cast<SpokenItems*>(model())->setItem(index, text, detail);
}

void DropDown::appendItem(const QString& text, const QString& detail)
{
    static_cast<SpokenItems*>(model())->appendItem(text, detail);
}

QString withDetail(const QString& text, const QString& detail) { return QStringLiteral("%1 — %2").arg(text, detail); }

QString placeText(std::size_t ordinal, std::size_t namesakes)
{
    return namesakes <= 1 ? QString() : textOf(wording::placeAmongNamesakes(ordinal, namesakes));
}

QString withPlace(const QString& told, std::size_t ordinal, std::size_t namesakes)
{
    const QString place = placeText(ordinal, namesakes);
    return place.isEmpty() ? told : QStringLiteral("%1, %2").arg(told, place);
}

QString DropDown::spokenItem(int index) const
{
    return index < 0 ? nothingChosen() : static_cast<const SpokenItems*>(model())->spoken(index);
}

QString DropDown::placeOf(int index) const
{
    return index < 0 ? QString() : static_cast<const SpokenItems*>(model())->placeText(index);
}

void DropDown::tellChoice(int index)
{
    // Only a choice made here with the list closed: an open list tells its items
    // itself, and a choice made while the focus is elsewhere moves no focus.
    if (index < 0 || !hasFocus() || view()->isVisible())
        return;
    QAccessibleEvent chosen(view(), QAccessible::Focus);
    chosen.setChild(index);
    QAccessible::updateAccessibility(&chosen);
}

QAccessibleInterface* dropDownAccessible(DropDown* dropDown) { return new DropDownAccessible(dropDown); }

} // namespace ui
