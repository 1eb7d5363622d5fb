#pragma once
// Opening the connection of acsrc-cli's options. On a real transport the
// source is identified at once, as the program does when it connects: a
// connection where nothing answers "*IDN?" is no source, and one that names
// a source the program does not serve is used only when the user says so
// (the I/O configuration's question, answered through the Prompt).

#include <ostream>

struct CliArguments;
class CACPowerSource;

// Opens and identifies (the capability word is then known); a live source
// reads number replies strictly from then on. False with the reason on err,
// the connection closed.
bool OpenIdentifiedSource(const CliArguments& arguments, CACPowerSource& source, std::ostream& err);
