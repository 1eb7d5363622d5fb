#pragma once
// acsrc-cli export-xlsx [--mask HEX] OUT.xlsx: one measurement of the
// source's output into the workbook the program's "Send to spreadsheet"
// writes (the file is not opened).

#include "CliCommand.h"

void AddExportXlsxCommand(CommandTable& commands);
