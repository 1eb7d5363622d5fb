#pragma once
// acsrc-cli build surge-sag|dropout|inrush|ring ... --out FILE.tls: the
// Tests menu's transient builders without the window. The parameters not
// given come from the application profile entries the dialogs use, and the
// ones used are written back there as the dialogs' OK does. The list is
// timed against the connected source's present voltage and frequency, or
// against --at V,F, and written as the transient editor saves it.
//
// The dialogs' questions go to stderr. Below 1 V (surge/sag, dropout) and on
// a source without DC offset (ring) the command stops with status 1 unless
// --yes answers them; --yes also switches an AC-coupled source to AC+DC for
// the ring signal. The inrush advice is printed and the list is built.

#include "CliCommand.h"

void AddBuildCommand(CommandTable& commands);
