#pragma once
// A builder's list saved without the transient editor (acsrc-cli build): the
// list and the *.tls header exactly as a newly opened editor holds them after
// LoadGeneratedList, so the file reads back in the editor as if the user had
// built the list there and saved it.

#include <string>

#include "tests/PowerLineBuilders.h"
#include "transient/TransientListFile.h"

class CACPowerSource;
class CTransientList;

// Replaces the steps of list (its InitialState and limits set) by the
// generated steps: only the times and the given parameters are programmed.
void LoadGeneratedSteps(CTransientList& list, const GeneratedTransient& generated);

// The editor's header after LoadGeneratedList: voltage on the left axis over
// the source's voltage range, nothing on the right, the time view over the
// whole list, one run, the measurement as generated.
TransientEditorHeader GeneratedListHeader(const CTransientList& list, const GeneratedTransient& generated,
                                          double voltageMin, double voltageMax);

// Reads the source, builds and writes the file. Throws CAcSrcException for
// a failed query and ArchiveError for a file that cannot be written.
void WriteGeneratedList(CACPowerSource& source, const GeneratedTransient& generated, const std::string& path);
