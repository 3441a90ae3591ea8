// Invariant: every text starts with "Использование: password-manager-cli" and
// the name of what it explains, and ends with a line feed; the general text
// lists every command of the table and every exit status.
#include "cli/help_texts.h"

namespace cli::help {

// The header declares these constants extern; without that include a const at namespace scope
// would stay local to this file. Adjacent literals join with nothing between them, so each piece
// carries its own line feed. Cyrillic letters take two bytes in UTF-8: align the columns by
// characters, not by bytes. The name change-master is too wide for the command column, so its
// description stands on the next line.
const std::string_view general =
    "Использование: password-manager-cli [--directory КАТАЛОГ] КОМАНДА [ПАРАМЕТРЫ]\n"
    "Работает с файлами Key и Passwords менеджера паролей в текущем каталоге\n"
    "(или в КАТАЛОГЕ). Мастер-пароль спрашивается на терминале без эха.\n"
    "\n"
    "Команды:\n"
    "  check     проверить мастер-пароль и каждую строку файла Passwords\n"
    "  list      вывести названия сервисов, по одному в строке\n"
    "  find      найти записи по части названия сервиса или логина\n"
    "  show      показать логин и пароль одной записи\n"
    "  add       добавить запись\n"
    "  edit      изменить сервис, логин или пароль записи\n"
    "  remove    удалить запись\n"
    "  generate  создать случайный пароль\n"
    "  export    выгрузить записи в KeePass 2 XML или CSV (без шифрования)\n"
    "  import    добавить записи из CSV (KeePassXC, Firefox, Chrome, Bitwarden)\n"
    "  salvage   скопировать все читаемые записи в новый каталог\n"
    "  change-master\n"
    "            сменить мастер-пароль\n"
    "  help      справка по команде\n"
    "\n"
    "Параметры всех команд:\n"
    "  --password-stdin      читать мастер-пароль из первой строки стандартного ввода\n"
    "  --directory КАТАЛОГ   работать с файлами этого каталога\n"
    "  -h, --help            справка; «КОМАНДА --help» — справка по команде\n"
    "  --version             версия программы\n"
    "\n"
    "Коды выхода:\n"
    "  0  выполнено\n"
    "  1  в файле Passwords есть поврежденные строки; отклонены строки CSV, запись\n"
    "     или новый мастер-пароль\n"
    "  2  неверная команда или параметры\n"
    "  3  неверный мастер-пароль\n"
    "  4  файл не удалось прочитать, создать или записать\n";

// The text promises that nothing is written, so a repair or a backup has no place in this command.
// One damaged line among many good ones is enough for status 1 of the general text.
const std::string_view check =
    "Использование: password-manager-cli check [--password-stdin]\n"
    "Проверяет мастер-пароль по файлу Key, расшифровывает каждую строку файла\n"
    "Passwords и выводит число записей и, для каждой поврежденной строки, ее номер\n"
    "и причину. Ничего не записывает. Код выхода 0, только если все строки читаются.\n";

// These numbers tie the commands together: list and find print them, and show, edit and remove
// take them in --number. They count from 1, so a zero-based index has to be shifted both when
// printed and when read back.
const std::string_view list =
    "Использование: password-manager-cli list [--numbers] [--password-stdin]\n"
    "Выводит названия сервисов, по одному в строке, в порядке сохранения.\n"
    "Логины и пароли не выводятся.\n"
    "  --numbers   перед названием — номер записи (с 1) и табуляция; эти номера\n"
    "              принимают show, edit и remove в --number\n";

// The order of the three tab-separated fields is a format that scripts may split on; changing it
// breaks them. Logins do appear here, unlike in the output of list.
const std::string_view find =
    "Использование: password-manager-cli find ТЕКСТ [--password-stdin]\n"
    "Выводит «номер<TAB>сервис<TAB>логин» для каждой записи, в названии сервиса\n"
    "или логине которой есть ТЕКСТ, без учета регистра. Пароли не выводятся.\n";

// A wrapped usage line is padded to start under the first argument: 14 characters of the opening
// word with its colon, a space, 20 of the program name, a space, 4 of the command and a space make
// 41. The list of duplicates goes to the error stream so that a pipeline reading standard output
// cannot take it for a password.
const std::string_view show =
    "Использование: password-manager-cli show СЕРВИС|--number N [--password-only]\n"
    "                                         [--password-stdin]\n"
    "Выводит строки «Сервис:», «Логин:» и «Пароль:» одной записи.\n"
    "  --number N        запись с номером N из «list --numbers»\n"
    "  --password-only   вывести только пароль и перевод строки (для конвейера)\n"
    "Если сервис есть в нескольких записях, их номера и логины выводятся в поток\n"
    "ошибок, а запись нужно выбрать по --number.\n";

// With --password-stdin the order of lines matters: the master password first, then the entry's
// password, given once and not twice as at the terminal. The range 8–128 and the default of 20
// also stand in the text of generate, so change them together.
const std::string_view add =
    "Использование: password-manager-cli add СЕРВИС ЛОГИН [--generate[=ДЛИНА]]\n"
    "                                        [--password-stdin]\n"
    "Добавляет запись. Пароль записи вводится дважды на терминале без эха, а с\n"
    "--password-stdin читается из строки после мастер-пароля. Запись проверяется по\n"
    "правилам окна добавления пароля. Менеджер паролей должен быть закрыт.\n"
    "  --generate[=ДЛИНА]   создать пароль (8–128 символов, по умолчанию 20) и\n"
    "                       один раз вывести его\n";

// The bar makes --new-password and --generate alternatives, while --service and --login can be
// combined with either. As the entry keeps its place, numbers printed before an edit still fit
// after it.
const std::string_view edit =
    "Использование: password-manager-cli edit СЕРВИС|--number N [--service ИМЯ]\n"
    "                                         [--login ЛОГИН]\n"
    "                                         [--new-password | --generate[=ДЛИНА]]\n"
    "                                         [--password-stdin]\n"
    "Изменяет одну запись; она остается на своем месте, остальные строки файла\n"
    "Passwords не меняются. Прежний файл сохраняется как\n"
    "Passwords.backup-ГГГГММДД-ЧЧММСС. Менеджер паролей должен быть закрыт.\n"
    "  --number N           запись с номером N из «list --numbers»\n"
    "  --service ИМЯ        новое название сервиса\n"
    "  --login ЛОГИН        новый логин\n"
    "  --new-password       новый пароль: дважды на терминале без эха, или строка\n"
    "                       после мастер-пароля с --password-stdin\n"
    "  --generate[=ДЛИНА]   создать новый пароль и один раз вывести его\n";

// The shred pattern also matches the Passwords copies kept by edit and change-master, which are
// named the same way, but not the Key.backup files of change-master. A change to the backup name
// must be made in all three texts and in this pattern.
const std::string_view remove =
    "Использование: password-manager-cli remove СЕРВИС|--number N [--password-stdin]\n"
    "Удаляет одну запись; остальные строки файла Passwords не меняются. Прежний\n"
    "файл сохраняется как Passwords.backup-ГГГГММДД-ЧЧММСС. Менеджер паролей\n"
    "должен быть закрыт.\n"
    "Удаленная запись остается в этой копии и в копиях, сделанных раньше.\n"
    "Когда они больше не нужны, удалите их: shred -u Passwords.backup-*\n"
    "  --number N   запись с номером N из «list --numbers»\n";

// The usage has no --password-stdin because no master password is read. The length is a plain
// argument here, but a value after an equals sign in add and edit. Even the shortest password, 8
// characters, has room for one of each of the four required kinds.
const std::string_view generate =
    "Использование: password-manager-cli generate [ДЛИНА]\n"
    "Выводит случайный пароль из ДЛИНЫ (8–128, по умолчанию 20) печатных символов\n"
    "ASCII без пробела, с хотя бы одной строчной и одной заглавной латинской\n"
    "буквой, цифрой и символом. Мастер-пароль не нужен.\n";

// The promise of a new, private file rests on ExportOutput::open(), which creates it with O_EXCL
// and the private file mode. The column names matter to import too: importRows() finds Title,
// Username and Password among them and passes over Group and Notes.
const std::string_view exportEntries =
    "Использование: password-manager-cli export --format keepass-xml|csv [-o ФАЙЛ]\n"
    "                                           [--to-terminal] [--password-stdin]\n"
    "Выгружает все записи: keepass-xml — файл KeePass 2 XML для\n"
    "«keepassxc-cli import», csv — столбцы Group, Title, Username, Password,\n"
    "URL, Notes, как у KeePassXC. Выгрузка НЕ зашифрована.\n"
    "  -o ФАЙЛ         создать новый файл (доступный только вам); существующий\n"
    "                  файл не перезаписывается\n"
    "  --to-terminal   разрешить вывод паролей на терминал\n";

// Only the usual column names are given here. importRows() also accepts login_username and
// login_password, and takes the host from url or login_uri when there is neither title nor name.
const std::string_view importEntries =
    "Использование: password-manager-cli import --format csv ФАЙЛ [--skip-invalid]\n"
    "                                           [--password-stdin]\n"
    "Добавляет записи из CSV, выгруженного KeePassXC, Firefox, Chrome или\n"
    "Bitwarden: название (title или name) становится названием сервиса,\n"
    "username — логином, password — паролем. Каждая строка проверяется по\n"
    "правилам окна добавления пароля; при отклоненных строках ничего не\n"
    "записывается, если не указан --skip-invalid. Записи добавляются одной\n"
    "записью на диск: все или ни одной.\n";

// Here -o names a directory to create, while in export it names a file. Lines are copied byte for
// byte, so they still need the same Key file, which is why its copy goes along.
const std::string_view salvage =
    "Использование: password-manager-cli salvage -o КАТАЛОГ [--password-stdin]\n"
    "Создает новый КАТАЛОГ (доступный только вам) с копией файла Key, файлом\n"
    "Passwords из всех читаемых строк (байт в байт) и файлом damaged-lines.txt со\n"
    "списком поврежденных строк. Исходные файлы не меняются.\n";

// The three lines of standard input are the current master password, the new one and the new one
// again; init reads two, having no current one. Key and Passwords are backed up as a pair because
// the old records open only with the old key.
const std::string_view changeMaster =
    "Использование: password-manager-cli change-master [--password-stdin]\n"
    "Меняет мастер-пароль. Спрашивает нынешний мастер-пароль и дважды новый на\n"
    "терминале без эха, а с --password-stdin читает их из первых трех строк\n"
    "стандартного ввода. Новый мастер-пароль проверяется по правилам окна\n"
    "регистрации. Все записи шифруются заново под новым ключом, новые файлы Key и\n"
    "Passwords проверяются новым паролем и только потом заменяют прежние, а\n"
    "прежние сохраняются как Key.backup-ГГГГММДД-ЧЧММСС и\n"
    "Passwords.backup-ГГГГММДД-ЧЧММСС: их открывает только прежний мастер-пароль.\n"
    "Менеджер паролей должен быть закрыт.\n";

// Takes one optional command name; the general text offers «КОМАНДА --help» as the other way to
// the same help.
const std::string_view help =
    "Использование: password-manager-cli help [КОМАНДА]\n"
    "Выводит общую справку или справку по КОМАНДЕ.\n";

} // namespace cli::help
