// Invariant: the audit runs on its own thread over the window's own copy of the
// entries; the window reads only its progress until it has finished, and closing
// the window stops it and waits for it.
#include "manager/health_report_window.h"

#include "housekeeping/audit.h"
#include "housekeeping/audit_text.h"
#include "housekeeping/master_strength.h"
#include "ui/accessibility.h"
#include "ui/failure_window.h"
#include "ui/vault_text.h"
#include "ui/window.h"

#include <QFileDialog>
#include <QHeaderView>
#include <QPointer>
#include <QTimer>

#include <cmath>
#include <memory>
#include <optional>
#include <thread>

namespace manager {

namespace {

// One audit on its own thread, owned by its window: destroyed with it, it stops the audit and waits.
class AuditJob : public QObject {
public:
    AuditJob(QObject* window, std::shared_ptr<const vault::Entries> entries, std::optional<breach_list::BreachList> list)
        : QObject(window), entries_(std::move(entries)), list_(std::move(list)), worker_([this] {
              audit_ = housekeeping::auditEntries(*entries_, list_ ? &*list_ : nullptr, &progress_);
              finished_ = true;
          })
    {
    }
    ~AuditJob() override { progress_.stop = true; }
    AuditJob(const AuditJob&) = delete;
    AuditJob& operator=(const AuditJob&) = delete;

    [[nodiscard]] bool finished() const { return finished_; }
    [[nodiscard]] const housekeeping::Progress& progress() const { return progress_; }
    [[nodiscard]] const housekeeping::Audit& audit() const { return audit_; } // once finished

private:
    housekeeping::Progress progress_;
    std::atomic<bool> finished_{false};
    housekeeping::Audit audit_;
    std::shared_ptr<const vault::Entries> entries_; // the window's snapshot, shared by its audits
    std::optional<breach_list::BreachList> list_;
    std::jthread worker_; // last: it starts once everything it uses is there, and ends first
};

// A finding as a sentence of its own, from a capital letter.
QString sentence(const std::string& finding)
{
    QString text = ui::textOf(finding);
    if (!text.isEmpty())
        text[0] = text[0].toUpper();
    return text;
}

// Fills `table` with one row per finding, breached entries first.
void fillTable(QTreeWidget* table, const housekeeping::Audit& audit)
{
    QList<QTreeWidgetItem*> rows; // added at once: one by one, a large store's rows would take long
    for (const housekeeping::EntryFindings* entry : housekeeping::reportOrder(audit))
        for (const std::string& finding : housekeeping::findingSentences(*entry))
            rows << ui::Window::tableRow(QStringList{QString::number(entry->number), ui::textOf(entry->service),
                                                     ui::textOf(entry->login), sentence(finding)});
    table->clear();
    table->addTopLevelItems(rows);
    table->resizeColumnToContents(0);
    // The findings' column as wide as its longest finding; the table scrolls sideways to it.
    table->header()->setStretchLastSection(false);
    table->resizeColumnToContents(3);
}

} // namespace

void openHealthReport(const vault::Directory& directory, vault::Entries entries, double masterBits)
{
    using namespace ui;
    Window* window = Window::application(QStringLiteral("Проверка паролей"), {700, 540}, Window::Resize::Both);
    window->text({350, 30}, QStringLiteral("Проверка паролей"), headerFont(19));
    window->text({350, 62}, QStringLiteral("Мастер-пароль: %1 подбора по оценке zxcvbn.")
                                .arg(textOf(housekeeping::guessesWords(masterBits))));
    window->text({350, 82}, QStringLiteral("Ключ файла Key — один SHA-256 без замедления: одна видеокарта"));
    window->text({350, 102}, QStringLiteral("(10 миллиардов попыток в секунду) подберет мастер-пароль за время: %1.")
                                 .arg(textOf(housekeeping::timeToFindWords(masterBits))));
    window->line({10, 122}, {690, 122});
    QLabel* progress = window->label(QStringLiteral("Report_Progress"), {20, 132}, QString(), textFont(10));
    QTreeWidget* table = window->table(QStringLiteral("Report"), topLeft(20, 160, 660, 300),
                                       {QStringLiteral("№"), QStringLiteral("Сервис"), QStringLiteral("Логин"), QStringLiteral("Находка")},
                                       QStringLiteral("Находки проверки паролей"));

    const auto shared = std::make_shared<const vault::Entries>(std::move(entries));
    auto* poll = new QTimer(window);
    auto current = std::make_shared<QPointer<AuditJob>>();
    // Starts an audit, with the list or without, in place of any before it.
    const auto start = [=](std::optional<breach_list::BreachList> list) {
        delete current->data();
        auto* job = new AuditJob(window, shared, std::move(list));
        *current = job;
        progress->setText(QStringLiteral("Проверено паролей: 0"));
        progress->adjustSize();
        QObject::disconnect(poll, nullptr, nullptr, nullptr);
        QObject::connect(poll, &QTimer::timeout, job, [=] {
            if (!job->finished()) {
                progress->setText(QStringLiteral("Проверено паролей: %1 из %2")
                                      .arg(job->progress().done.load())
                                      .arg(job->progress().total.load()));
                progress->adjustSize();
                return;
            }
            poll->stop();
            const housekeeping::Audit& audit = job->audit();
            fillTable(table, audit);
            QString summary = textOf(housekeeping::summaryText(audit));
            if (audit.listFault || audit.hashFailed)
                summary += QStringLiteral(" Список утечек прочитать не удалось.");
            progress->setText(summary);
            progress->adjustSize();
            announceNotice(window, summary);
        });
        poll->start(50);
    };
    start(std::nullopt);

    QPushButton* breaches = window->button(QStringLiteral("Report_Breaches"), ButtonStyle::Plain, QStringLiteral("Проверить по списку утечек…"),
                   headerFont(10), topLeft(220, 475, 260, 45), [=] {
                       auto* chooser = new QFileDialog(window, QStringLiteral("Список утечек"));
                       chooser->setOption(QFileDialog::DontUseNativeDialog);
                       chooser->setFileMode(QFileDialog::ExistingFile);
                       chooser->setAttribute(Qt::WA_DeleteOnClose);
                       QObject::connect(chooser, &QFileDialog::fileSelected, window, [=](const QString& path) {
                           breach_list::Fault fault;
                           std::optional<breach_list::BreachList> list =
                               breach_list::BreachList::open(directory, path.toStdString(), fault);
                           if (!list)
                               return openLinesWindow(QStringLiteral("Ошибка"),
                                                      {QStringLiteral("Файл «%1» не прочитать как список утечек").arg(path),
                                                       QStringLiteral("в формате «упорядоченный по хэшу».")});
                           start(std::move(list));
                       });
                       chooser->show();
                   });
    // A wider or taller window gives the table the room: the rest keeps its place.
    const QSize layout = window->size();
    QObject::connect(window, &Window::resized, table, [=](QSize size) {
        const QSize grown = size - layout;
        table->resize(660 + grown.width(), 300 + grown.height());
        breaches->move(220 + grown.width() / 2, 475 + grown.height());
    });
    window->open();
}

} // namespace manager
