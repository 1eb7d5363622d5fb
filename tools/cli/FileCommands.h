#pragma once
// The file commands of acsrc-cli:
//
//   show FILE     prints a transient list (*.tls), arbitrary waveform (*.wfm)
//                 or modulation profile (*.mpf) as JSON: every header field
//                 and every step or sample, in file order. The extension
//                 picks the reader; a file with another extension is
//                 recognised by its magic text (*.wfm, *.mpf). Texts are
//                 converted from Latin-1 to UTF-8; a number that is not
//                 finite is printed as null.
//   export FILE.wfm --voltage|--harmonics --tab|--comma OUT.txt
//                 writes the waveform's text export.
//
// Exit codes: 0 done, 1 a file could not be read or written (with the
// reason on err), 2 a usage error.

#include <ostream>
#include <string>
#include <vector>

int RunShowFile(const std::string& path, std::ostream& out, std::ostream& err);
// args are the words after "export".
int RunExportWaveform(const std::vector<std::string>& args, std::ostream& err);

extern const char* const EXPORT_USAGE;
