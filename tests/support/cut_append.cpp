#include "support/cut_append.h"

#include "vault/store.h"

#include <QTest>

void writeCutAppend(const TempDir& dir, const std::string& store, const std::string& cut)
{
    dir.write("Passwords", store);
    vault::FileMark mark;
    QVERIFY(!vault::markWholeFile(dir.directory(), "Passwords", mark));
    dir.write(std::string(vault::appendRecordName), vault::appendRecordContent(dir.directory(), mark));
    dir.write("Passwords", store + cut); // in place, as the append writes
}
