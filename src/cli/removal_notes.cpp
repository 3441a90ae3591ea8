/*
 * Warns on err about a lost group; being only a remark, it leaves the exit status alone.
 */
#include "cli/removal_notes.h"

namespace cli {

void tellGroupLost(Session& session, bool groupLost)
{
    if (groupLost)
        session.err << "Файл Passwords остался вашим, но его прежнюю группу сохранить не удалось (вы не входите в нее): "
                       "теперь он в вашей основной группе.\n";
}

} // namespace cli
