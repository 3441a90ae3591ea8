#pragma once
// Opening the record text inside an entry record, for tests that damage one
// layer of a record (entryRecord() wraps it again).

#include "support/raw_sealer.h"
#include "vault/record.h"

#include <QStringList>

#include <string>

// The record text inside an entry record (hex, then Base64, undone).
std::string recordText(const std::string& entryRecord);

// The pieces of a decoded record as texts.
QStringList pieceStrings(const vault::Pieces& pieces);
