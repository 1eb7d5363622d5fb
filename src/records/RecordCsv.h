#pragma once
// Records as CSV (RFC 4180: commas, quotes doubled, CRLF line ends), one line
// per test row with its record's columns in front; a record without rows
// gets one line. Times are UTC as stored, so the file sorts and compares
// the same on every bench.

#include <ostream>
#include <vector>

#include "records/TestRecord.h"

void WriteRecordsCsv(std::ostream& out, const std::vector<TestRecord>& records);
