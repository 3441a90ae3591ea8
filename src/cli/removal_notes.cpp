#include "cli/removal_notes.h"

#include "cli/one_line.h"
#include "failure_text/failure_text.h"

namespace cli {

void tellRemovalError(Session& session, std::error_code error)
{
    if (error)
        session.err << "Не удалось дополнить список удаленных записей: " << failure_text::failureText(error)
                    << " При объединении копий прежняя запись может вернуться.\n";
}

std::string notBroughtBackText(std::string_view service, std::string_view login)
{
    return "Запись «" + oneLine(service) + "» (логин «" + oneLine(login) + "») удалена и не возвращена.";
}

} // namespace cli
