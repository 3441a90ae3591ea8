/*
 * Converts the window's text fields to the types the vault's rules take and returns their verdict
 * unchanged, adding no rule.
 */
#include "registration/master_rules.h"

#include "ui/typed_secret.h"

namespace registration {

MasterVerdict judgeRegistration(const QString& name, const QString& first, const QString& second)
{
    // Only whether a name was typed is passed on, not its text, so a single space counts as Typed.
    return vault::judgeMasterPassword(name.isEmpty() ? vault::UserName::Missing : vault::UserName::Typed,
                                      ui::secureUtf8(first), ui::secureUtf8(second));
}

} // namespace registration
