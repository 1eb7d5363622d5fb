#pragma once
// The recording files that the simulated source plays back: plain sequences
// of 64-bit IEEE-754 doubles, least significant byte first, no header.
//
// A file is opened by its bare name in the working directory first, as the
// program always did. When it is not there the data folders are tried:
//   - the folder named by the environment variable ACSRC_DATA_DIR, when it is
//     set (it then replaces the two below; tests use it to choose exactly
//     which files exist);
//   - otherwise PREFIX/share/acsrc beside the executable's PREFIX/bin (an
//     installed program under any prefix), then the configured installed
//     data folder, then, for a program that runs from its build tree only,
//     the build tree's data folder; so both an installed and an uninstalled
//     program find the files from any working directory.

#include <string>
#include <vector>

// The folders tried after the working directory, in order.
std::vector<std::string> RecordingFolders();

// Reads up to maxCount values of the named recording into values and returns
// how many complete values were read (an incomplete last value is not
// counted). Returns -1, with a reason in error, when no such file can be
// opened.
int ReadRecording(const std::string& name, double* values, int maxCount, std::string& error);
