#pragma once
// The facts a record carries that the program finds itself: a new id, the
// time, the operator's login name, the computer's name, the program's
// version, the source's identity, and the time texts people read.

#include <ctime>
#include <optional>
#include <string>

struct TestRecord;

// A random (version 4) UUID.
std::string NewRecordId();
// "2026-12-16T21:48:58.000Z": milliseconds, so records of one second keep
// their order; the same length always, so the texts sort as times.
std::string UtcText(std::time_t time, int milliseconds = 0);
std::string UtcNow();
// A local calendar time (as the sequencer keeps its tests' times) in UTC.
std::string UtcFromLocal(const std::tm& local);
// "2026-12-16 22:48:58" in local time; the text itself when it is no UTC time.
std::string LocalTimeText(const std::string& utc);
// A date or time typed by a person in local time ("2026-12-01",
// "2026-12-01 08:30" or with a "T"), as UTC; nothing when it is neither.
std::optional<std::string> UtcFromLocalDate(const std::string& text);

std::string LoginName();
std::string HostName();
std::string ProgramVersion();

// Fills identity, model, serial number and firmware from a "*IDN?" reply
// ("maker,model,serial,firmware").
void SetSourceIdentity(TestRecord& record, const std::string& idnReply);
