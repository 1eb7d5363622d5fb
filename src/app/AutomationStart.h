#pragma once
// `acsrc --automation`: the program as an automation server on the session
// bus, started by a client (directly or through the bus's activation file).
// It shows no window until a message has to be shown. A second start while
// a server runs leaves the clients to the running one and ends at once.
// The server ends on SIGTERM, SIGINT or SIGHUP, when the session bus goes
// away, or when the user closes its main window.

// Runs the server until it ends; returns the exit code.
int RunAutomationServer();
