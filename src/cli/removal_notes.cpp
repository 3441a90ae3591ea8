#include "cli/removal_notes.h"

#include "failure_text/failure_text.h"

namespace cli {

void tellRemovalError(Session& session, std::error_code error)
{
    if (error)
        session.err << "Не удалось дополнить список удаленных записей: " << failure_text::failureText(error)
                    << " При объединении копий прежняя запись может вернуться.\n";
}

void tellGroupLost(Session& session, bool groupLost)
{
    if (groupLost)
        session.err << "Файл Passwords остался вашим, но его прежнюю группу сохранить не удалось (вы не входите в нее): "
                       "теперь он в вашей основной группе.\n";
}

} // namespace cli
