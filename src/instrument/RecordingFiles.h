#pragma once
// The recording files that the simulated source plays back: plain sequences
// of 64-bit IEEE-754 doubles, least significant byte first, no header.
//
// A file is opened by its bare name in the working directory first, as the
// program always did. When it is not there the data folders are tried:
//   - the folder named by the environment variable ACSRC_DATA_DIR, when it is
//     set (it then replaces the two below; tests use it to choose exactly
//     which files exist);
//   - otherwise the installed data folder, then the build tree's data folder,
//     so that both an installed and an uninstalled program find the files
//     the build generates, from any working directory.

#include <string>
#include <vector>

// The folders tried after the working directory, in order.
std::vector<std::string> RecordingFolders();

// Reads up to maxCount values of the named recording into values and returns
// how many complete values were read (an incomplete last value is not
// counted). Returns -1, with a reason in error, when no such file can be
// opened.
int ReadRecording(const std::string& name, double* values, int maxCount, std::string& error);
