#pragma once

class CACPowerSource;
class CTransientList;

// The source's present output (the list's InitialState) and its limits, as
// the transient editor and the generated-list writer start a list. What was
// read before a failure stays. Throws CAcSrcException when a query fails.
void ReadSourceIntoList(CACPowerSource& source, CTransientList& list);
