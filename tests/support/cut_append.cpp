/*
 * Leaves the store as an append stopped after cut bytes would: its record is written while the
 * file holds whole lines alone, then the new bytes overlay the old unfinished tail.
 */
#include "support/cut_append.h"

#include "vault/store.h"

#include <QTest>

void writeCutAppend(const TempDir& dir, const std::string& store, const std::string& lines, std::size_t cut)
{
    const std::size_t lastLf = store.rfind('\n');
    const std::size_t boundary = lastLf == std::string::npos ? 0 : lastLf + 1;
    const std::string tail = store.substr(boundary);
    dir.write("Passwords", store.substr(0, boundary));
    vault::FileMark mark;
    QVERIFY(!vault::markWholeFile(dir.directory(), "Passwords", mark));
    dir.write(std::string(vault::appendRecordName), vault::appendRecordContent(dir.directory(), mark, tail, lines));
    std::string written = store.substr(0, boundary) + lines.substr(0, cut);
    // Store "a\nbc", lines "xyz" and cut 1 give "a\nxc".
    if (cut < tail.size())
        written += tail.substr(cut);
    dir.write("Passwords", written); // in place, as the append writes
}
