#pragma once
// acsrc-cli do160: the aircraft power-input test suite from the command line.
//   do160 estimate --power ac|dc [--category A|B|E|Z] [--tests LIST]
//   do160 run --power ac|dc --category A|B|E|Z [--tests LIST] [--manual]
//             [--percent P] [--min-power W] [--paper a4|letter] --report FILE.pdf
// LIST holds catalogue item numbers ("7,12"); every test by default. The run
// keeps real time against the connected source, prints the status line each
// second, asks the manual question on the terminal (only when standard
// input is the user's terminal; --manual needs one), records each test's result in FILE.pdf.txt as
// it ends, restores the output it found and writes the report (on the
// locale's paper unless --paper says) at the end, also after Ctrl+C or when
// the source stops answering. Other questions are answered as every
// acsrc-cli question is (CliQuestion.h). Exit status 0 when every test that
// ran passed, 1 otherwise (and after Ctrl+C, a lost source or a question
// answered No), 2 for usage errors and for a report path that cannot be
// written (checked before anything is sent).

#include <ostream>
#include <string>
#include <vector>

struct CliArguments;

extern const char* const DO160_USAGE;

int RunDo160(const CliArguments& arguments, const std::vector<std::string>& operands, std::ostream& out,
             std::ostream& err);
