#pragma once
// acsrc-cli records: the kept test records.
//   records list [--since DATE] [--uut TEXT] [--verdict pass|fail|stopped|unfinished] [--kind KIND] [--json]
//   records show ID
//   records report ID -o FILE.pdf
//   records export --csv FILE [the list's filters]
//   records sync
// They read the configured database (--records, ACSRC_RECORDS_DATABASE, the
// profile's [Records] Database, else the bench's SQLite file); sync copies
// the records kept locally while the lab database was unreachable.

#include <ostream>
#include <string>
#include <vector>

struct CliArguments;

extern const char* const RECORDS_USAGE;

int RunRecords(const CliArguments& arguments, const std::vector<std::string>& operands, std::ostream& out,
               std::ostream& err);
