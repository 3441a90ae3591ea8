#pragma once
// An entry as the list and entry windows know it: its pieces, and its line in
// the store as the unlock read it. When one window has written that line, it
// tells the others through EntryNews, so that every window showing the entry
// shows it as it now is; so too a change of the master password, to the windows
// that hold its key.

#include "vault/store.h"

#include <QObject>
#include <QString>

namespace manager {

struct KnownEntry {
    vault::Pieces pieces;
    vault::LineIdentity line;
    bool removed = false; // its line was removed by one of this program's windows
    QString place;        // among entries of its service and login in the list: «2 из 3 с этим названием», or empty
};

// Whether two identities name the same line, wherever it stands.
[[nodiscard]] inline bool sameLine(const vault::LineIdentity& a, const vault::LineIdentity& b)
{
    return a.size == b.size && a.hash == b.hash;
}

class EntryNews : public QObject {
    Q_OBJECT
public:
    static EntryNews& instance();

signals:
    // The line `before` now holds `after`.
    void changed(const vault::LineIdentity& before, const manager::KnownEntry& after);
    void removed(const vault::LineIdentity& line);
    // A line is back in the store: one a window removed, or one from the bin.
    void restored(const manager::KnownEntry& entry);
    // The master password was changed: `key` opens the store from now on.
    void masterChanged(const vault::VaultKey& key);
};

} // namespace manager
