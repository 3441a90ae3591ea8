#pragma once
// Opening the record text inside an entry record, for tests that damage one
// layer of a record (entryRecord() wraps it again).

#include "support/raw_sealer.h"
#include "vault/record.h"

#include <QStringList>

#include <string>

// The record text inside an entry record (hex, then Base64, undone).
std::string recordText(const std::string& entryRecord);

// `record` with one hex digit of its record text changed to `to` (by default to
// another value), `at` digits into the piece after `separators` record
// separators (from the end of the text when `at` is negative).
std::string changedDigit(const std::string& record, int separators, std::ptrdiff_t at, char to = 0);

// The pieces of a decoded record as texts.
QStringList pieceStrings(const vault::Pieces& pieces);
