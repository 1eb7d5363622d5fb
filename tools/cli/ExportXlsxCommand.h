#pragma once
// acsrc-cli export-xlsx [--mask HEX] OUT.xlsx: one measurement of the
// source's output into the workbook the program's "Send to spreadsheet"
// writes (the file is not opened). A selection without a chart the workbook
// exports is a usage error (2) found before anything is measured; a failed
// measurement exits 1 and writes no workbook.

#include "CliCommand.h"

void AddExportXlsxCommand(CommandTable& commands);
