#pragma once
// The main view's waveshape list holds the source's catalogue names
// ("SINUSOID", "SQUARE", "CSINUSOID", the user's waveforms); the source
// answers "FUNC?" with a short form ("SIN", and through the maker's library
// with a blank for the line end). The entry shown is the first name that
// begins with the reply without its trailing blanks, in any case.

#include <string>
#include <vector>

// The entry's index in names; -1 when no name begins with the reply.
int FindShapeListEntry(const std::vector<std::string>& names, const std::string& reply);
