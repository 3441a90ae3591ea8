// Invariant: the audit runs on its own thread over the window's own copy of the
// entries; the window reads only its progress until it has finished, and closing
// the window stops it and waits for it.
#include "manager/health_report_window.h"

#include "housekeeping/audit.h"
#include "housekeeping/master_strength.h"
#include "ui/accessibility.h"
#include "ui/failure_window.h"
#include "ui/vault_text.h"
#include "ui/window.h"

#include <QFileDialog>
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

QString numbers(const std::vector<std::size_t>& list)
{
    QStringList texts;
    for (const std::size_t number : list)
        texts << QString::number(number);
    return texts.join(QStringLiteral(", "));
}

// The findings of one entry, each a sentence that names entries by their numbers.
QStringList findingsOf(const housekeeping::EntryFindings& entry)
{
    QStringList findings;
    if (!entry.reusedWith.empty())
        findings << QStringLiteral("Тот же пароль, что у записей %1.").arg(numbers(entry.reusedWith));
    if (entry.weak)
        // Rounded down, with the decimal comma, as the companion writes it.
        findings << QStringLiteral("Слабый пароль: %1 бит по оценке zxcvbn, нужно не меньше %2.")
                        .arg(QString::number(std::floor(entry.bits * 10) / 10, 'f', 1).replace(u'.', u','))
                        .arg(housekeeping::strongBits);
    if (!entry.namesakes.empty())
        findings << QStringLiteral("Тот же сервис и логин, что у записей %1.").arg(numbers(entry.namesakes));
    if (entry.isBreached())
        findings << QStringLiteral("Пароль есть в списке утечек: %1.").arg(ui::textOf(*entry.breached));
    return findings;
}

// Fills `table` with a row for each entry with findings; the number of such entries.
int fillTable(QTreeWidget* table, const housekeeping::Audit& audit)
{
    QList<QTreeWidgetItem*> rows; // added at once: one by one, a large store's rows would take long
    for (const housekeeping::EntryFindings& entry : audit.entries)
        if (const QStringList findings = findingsOf(entry); !findings.isEmpty())
            rows << new QTreeWidgetItem(QStringList{QString::number(entry.number), ui::textOf(entry.service),
                                                    ui::textOf(entry.login), findings.join(u' ')});
    table->clear();
    table->addTopLevelItems(rows);
    table->resizeColumnToContents(0);
    return int(rows.size());
}

} // namespace

void openHealthReport(const vault::Directory& directory, vault::Entries entries, double masterBits)
{
    using namespace ui;
    Window* window = Window::application(QStringLiteral("Проверка паролей"), {700, 540});
    window->text({350, 30}, QStringLiteral("Проверка паролей"), headerFont(19));
    window->text({350, 62}, QStringLiteral("Мастер-пароль: около 10^%1 попыток подбора по оценке zxcvbn.")
                                .arg(std::lround(masterBits * std::log10(2.0))));
    window->text({350, 82}, QStringLiteral("Ключ файла Key — один SHA-256 без замедления: одна видеокарта"));
    window->text({350, 102}, QStringLiteral("(10^10 попыток в секунду) подберет мастер-пароль за время: %1.")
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
            const int found = fillTable(table, audit);
            QString summary = QStringLiteral("Записей: %1, с находками: %2.").arg(audit.entries.size()).arg(found);
            if (audit.listFault || audit.hashFailed)
                summary += QStringLiteral(" Список утечек прочитать не удалось.");
            else if (audit.breachesChecked)
                summary += QStringLiteral(" Проверено по списку утечек.");
            progress->setText(summary);
            progress->adjustSize();
            announceNotice(window, summary);
        });
        poll->start(50);
    };
    start(std::nullopt);

    window->button(QStringLiteral("Report_Breaches"), ButtonStyle::Plain, QStringLiteral("Проверить по списку утечек…"),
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
    window->open();
}

} // namespace manager
