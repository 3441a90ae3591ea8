#include "manager/known_entry.h"

#include <QCoreApplication>

namespace manager {

EntryNews& EntryNews::instance()
{
    // Created once, after the application object, and owned by it.
    static EntryNews* news = [] {
        auto* created = new EntryNews;
        created->setParent(QCoreApplication::instance());
        return created;
    }();
    return *news;
}

} // namespace manager
