#pragma once
// The ranges the I/O configuration dialog accepts, which the automation
// Open applies to its arguments too.

constexpr int IO_MAX_ADDRESS = 30;
constexpr int IO_MAX_TIMEOUT_MS = 64000;
