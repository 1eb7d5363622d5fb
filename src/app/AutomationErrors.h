#pragma once
// Names and texts of the errors the automation interfaces answer with.

inline constexpr const char* kAutomationFailedError = "Tarvone.Document.Error.Failed";
inline constexpr const char* kAutomationBusyError = "Tarvone.Document.Error.Busy";
inline constexpr const char* kAutomationBusyText =
    "Another automation call is still running: the program waits for its user to answer a message.";
inline constexpr const char* kAutomationModalText =
    "The program's user has a dialog window open; try the call again when it is closed.";
// The interface name reaches the session as 8-bit text of at most 255 bytes.
inline constexpr int kMaxInterfaceNameBytes = 255;
