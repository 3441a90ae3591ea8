#pragma once
// Opening and re-wrapping the record text inside an entry record, for tests
// that damage one layer of a record.

#include "vault/record.h"

#include <QStringList>

#include <string>

// The record text inside an entry record (hex, then Base64, undone).
std::string recordText(const std::string& entryRecord);
// The entry record that wraps a record text.
std::string entryRecord(const std::string& recordText);

// The pieces of a decoded record as texts.
QStringList pieceStrings(const vault::Pieces& pieces);
