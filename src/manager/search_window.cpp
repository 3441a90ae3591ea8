// Invariant: the window searches the entries its list window holds, and closes
// with that window; its own copies (the search's lower-case texts) are wiped
// when it closes.
#include "manager/search_window.h"

#include "manager/entry_text.h"
#include "manager/known_entry.h"
#include "search/entry_search.h"
#include "ui/accessibility.h"
#include "ui/drop_down.h"
#include "ui/window.h"

#include <QAbstractListModel>
#include <QKeyEvent>
#include <QTimer>

#include <algorithm>
#include <optional>

namespace manager {

namespace {

// The matches of the text typed, one row each: «СЕРВИС — ЛОГИН», with its place
// among the entries that share both. Rows are made only when a view asks for them.
class Matches : public QAbstractListModel {
public:
    Matches(std::shared_ptr<ListedEntries> listed, QObject* parent)
        : QAbstractListModel(parent), listed_(std::move(listed))
    {
        learnEntries();
    }

    // Finds `text` anew.
    void find(const QString& text)
    {
        text_ = text.toUtf8();
        beginResetModel();
        rows_ = search_ ? search_->find(std::string_view(text_.constData(), std::size_t(text_.size()))) : std::vector<std::size_t>{};
        endResetModel();
    }

    // After an entry changed: the search and the places are made again from the list's entries.
    void learnEntries()
    {
        search_.emplace(listed_->read.entries);
        places_ = search::namesakePlaces(listed_->read.entries);
        find(QString::fromUtf8(text_));
    }

    // Drops the search's copies of the entries and every row.
    void forget()
    {
        beginResetModel();
        search_.reset();
        rows_.clear();
        endResetModel();
    }

    [[nodiscard]] std::size_t entryAt(int row) const { return rows_[std::size_t(row)]; }
    [[nodiscard]] QString placeAt(int row) const
    {
        const search::Place& place = places_[entryAt(row)];
        return ui::placeText(place.ordinal, place.namesakes);
    }
    [[nodiscard]] std::size_t found() const { return rows_.size(); }
    [[nodiscard]] std::size_t total() const { return listed_->read.entries.size(); }

    int rowCount(const QModelIndex& parent) const override { return parent.isValid() ? 0 : int(rows_.size()); }

    QVariant data(const QModelIndex& index, int role) const override
    {
        if (!index.isValid() || std::size_t(index.row()) >= rows_.size())
            return {};
        if (role != Qt::DisplayRole && role != Qt::ToolTipRole && role != Qt::AccessibleTextRole)
            return {};
        const std::size_t at = rows_[std::size_t(index.row())];
        const vault::Pieces& entry = listed_->read.entries[at];
        return ui::withPlace(ui::withDetail(pieceText(entry, 0), pieceText(entry, 1)), places_[at].ordinal,
                             places_[at].namesakes);
    }

private:
    std::shared_ptr<ListedEntries> listed_;
    std::optional<search::EntrySearch> search_;
    std::vector<search::Place> places_;
    std::vector<std::size_t> rows_;
    QByteArray text_;
};

// Down in the field moves into the matches; Enter there opens the chosen match, or the first.
class FieldKeys : public QObject {
public:
    FieldKeys(QListView* rows, std::function<void()> open, QObject* parent)
        : QObject(parent), rows_(rows), open_(std::move(open))
    {
    }

    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() != QEvent::KeyPress)
            return QObject::eventFilter(watched, event);
        const int key = static_cast<QKeyEvent*>(event)->key();
        if (key == Qt::Key_Down && rows_->model()->rowCount() > 0) {
            const QModelIndex chosen = rows_->currentIndex();
            // Chosen once the rows have the focus, so that a screen reader is told which row has it.
            rows_->setCurrentIndex({});
            rows_->setFocus(Qt::TabFocusReason);
            rows_->setCurrentIndex(chosen.isValid() ? chosen : rows_->model()->index(0, 0));
            return true;
        }
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            open_();
            return true;
        }
        return QObject::eventFilter(watched, event);
    }

private:
    QListView* rows_;
    std::function<void()> open_;
};

QString countText(const Matches& matches)
{
    return QStringLiteral("Найдено: %1 из %2").arg(matches.found()).arg(matches.total());
}

} // namespace

void openSearchWindow(const vault::Directory& directory, std::shared_ptr<ListedEntries> listed, ui::Window* list)
{
    using namespace ui;
    Window* window = Window::application(QStringLiteral("Поиск записи"), {420, 460});
    window->text({50, 35}, QStringLiteral("Найти:"), textFont(12, Bold));
    QLineEdit* field = window->field(QStringLiteral("Search"), topLeft(95, 18, 305, 35));
    field->setAccessibleName(QStringLiteral("Найти"));
    auto* matches = new Matches(listed, window);
    QListView* rows = window->rows(QStringLiteral("Matches"), topLeft(20, 68, 380, 330), matches,
                                   QStringLiteral("Найденные записи"));
    QLabel* count = window->label(QStringLiteral("Found"), {20, 412}, countText(*matches), textFont(10));
    window->setToolTip(QStringLiteral("Стрелка вниз — к найденным записям, Enter или двойной щелчок — открыть запись"));

    const auto openRow = [directory, listed, matches](int row) {
        if (row >= 0 && std::size_t(row) < matches->found())
            openListedEntry(directory, listed, matches->entryAt(row), matches->placeAt(row));
    };
    QObject::connect(rows, &QListView::activated, window, [openRow](const QModelIndex& index) { openRow(index.row()); });
    field->installEventFilter(new FieldKeys(rows, [rows, openRow] {
        openRow(rows->currentIndex().isValid() ? rows->currentIndex().row() : 0);
    }, window));

    // A screen reader hears the count once typing pauses, not at every key.
    auto* pause = new QTimer(window);
    pause->setSingleShot(true);
    pause->setInterval(500);
    QObject::connect(pause, &QTimer::timeout, window, [window, count] { announceNotice(window, count->text()); });
    const auto showCount = [matches, count] {
        count->setText(countText(*matches));
        count->adjustSize();
    };
    QObject::connect(field, &QLineEdit::textChanged, window, [=](const QString& text) {
        matches->find(text);
        showCount();
        pause->start();
    });

    // Runs after the list window's own handler, which has already taken the change in:
    // a change to an entry of another list costs this one nothing.
    QObject::connect(&EntryNews::instance(), &EntryNews::changed, window,
                     [matches, showCount, listed](const vault::LineIdentity&, const KnownEntry& after) {
                         if (std::none_of(listed->read.lines.begin(), listed->read.lines.end(),
                                          [&after](const vault::LineIdentity& line) { return sameLine(line, after.line); }))
                             return;
                         matches->learnEntries();
                         showCount();
                     });
    // An entry back from the bin may have joined the list.
    QObject::connect(&EntryNews::instance(), &EntryNews::restored, window, [matches, showCount] {
        matches->learnEntries();
        showCount();
    });
    QObject::connect(list, &Window::closing, window, &QWidget::close);
    QObject::connect(window, &Window::closing, matches, &Matches::forget);
    window->openTypedInto(field);
}

} // namespace manager
