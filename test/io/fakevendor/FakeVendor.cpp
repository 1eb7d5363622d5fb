// A stand-in for the instrument maker's I/O library, built as a real shared
// library so that the session loads it with dlopen exactly like the real one.
// A test scripts it through the fakevendor_* entries: it records every write
// with its END flag, answers reads from a queue and fails a call on demand.
// Replies can also be tied to a command: a read after a write of that exact
// command takes the command's next answer (its last answer keeps repeating)
// before the queue is consulted, so a long sequence of queries can be
// scripted without depending on their order.
//
// Compile definitions remove entries to make the broken variants:
// FAKEVENDOR_WITHOUT_IREAD (a required entry) and FAKEVENDOR_WITHOUT_OPTIONAL
// (isettimeout, igetlulist, igetluinfo).

#include <algorithm>
#include <cstring>
#include <deque>
#include <map>
#include <string>
#include <vector>

#define EXPORT extern "C" __attribute__((visibility("default")))

namespace {

struct Written {
    std::string data;
    int end;
};

struct Failure {
    int error;
    std::string text;
    int callsBefore; // successful calls still to come before the failure
};

struct State {
    std::deque<std::string> replies;
    std::vector<Written> writes;
    std::map<std::string, Failure> failNext;
    std::map<std::string, int> calls;
    std::map<int, std::string> errorTexts;
    std::string lastAddress;
    long lastTimeout = -1;
    long timeoutAtLastRead = -1;
    unsigned long lastReadSize = 0;
    int lastErrno = 0;
    int nextId = 1;
    unsigned long claimExtra = 0;
    int luList[3] = {7, 8, -1};
    // With listeners set, only those addresses ("zqib8,12") answer writes.
    std::vector<std::string> listeners;
    std::map<int, std::string> addressOfId;
    std::vector<std::string> opened;
    // Replies tied to a command, and the writes that fail by their text.
    std::map<std::string, std::deque<std::string>> answers;
    std::map<std::string, Failure> failingCommands;
    std::string lastWritten;
};

constexpr int kNoListener = 8;

State& S()
{
    static State state;
    return state;
}

// Counts the call and returns the scripted error for it, or 0.
int Scripted(const char* entry)
{
    ++S().calls[entry];
    auto failure = S().failNext.find(entry);
    if (failure == S().failNext.end())
        return 0;
    if (failure->second.callsBefore > 0) {
        --failure->second.callsBefore;
        return 0;
    }
    const int error = failure->second.error;
    S().errorTexts[error] = failure->second.text;
    S().lastErrno = error;
    S().failNext.erase(failure);
    return error;
}

} // namespace

// ---- scripting interface for tests ----
EXPORT void fakevendor_reset() { S() = State(); }
EXPORT void fakevendor_queue_reply(const char* data, unsigned long length) { S().replies.emplace_back(data, length); }
EXPORT void fakevendor_fail_after(const char* entry, int callsBefore, int error, const char* text)
{
    S().failNext[entry] = {error, text, callsBefore};
}
EXPORT void fakevendor_add_answer(const char* command, const char* reply, unsigned long length)
{
    S().answers[command].emplace_back(reply, length);
}
EXPORT void fakevendor_clear_answers(const char* command) { S().answers.erase(command); }
EXPORT void fakevendor_fail_command(const char* command, int error, const char* text)
{
    S().failingCommands[command] = {error, text, 0};
}
EXPORT void fakevendor_claim_extra(unsigned long bytes) { S().claimExtra = bytes; }
EXPORT int fakevendor_write_count() { return static_cast<int>(S().writes.size()); }
EXPORT const char* fakevendor_write_data(int index, unsigned long* length, int* end)
{
    const Written& written = S().writes.at(static_cast<size_t>(index));
    *length = written.data.size();
    *end = written.end;
    return written.data.data();
}
EXPORT void fakevendor_add_listener(const char* address) { S().listeners.emplace_back(address); }
EXPORT int fakevendor_opened_count() { return static_cast<int>(S().opened.size()); }
EXPORT const char* fakevendor_opened(int index) { return S().opened.at(static_cast<size_t>(index)).c_str(); }
EXPORT int fakevendor_call_count(const char* entry) { return S().calls[entry]; }
EXPORT long fakevendor_last_timeout() { return S().lastTimeout; }
EXPORT long fakevendor_timeout_at_last_read() { return S().timeoutAtLastRead; }
EXPORT unsigned long fakevendor_last_read_size() { return S().lastReadSize; }
EXPORT const char* fakevendor_last_address() { return S().lastAddress.c_str(); }

// ---- the library's interface ----
EXPORT int iopen(const char* address)
{
    S().lastAddress = address;
    S().opened.emplace_back(address);
    if (Scripted("iopen"))
        return 0;
    S().addressOfId[S().nextId] = address;
    return S().nextId++;
}

EXPORT int iwrite(int id, const char* buffer, unsigned long length, int end, unsigned long* actual)
{
    if (const int error = Scripted("iwrite"))
        return error;
    const auto& listeners = S().listeners;
    if (!listeners.empty() &&
        std::find(listeners.begin(), listeners.end(), S().addressOfId[id]) == listeners.end()) {
        S().errorTexts[kNoListener] = "No listeners";
        S().lastErrno = kNoListener;
        return kNoListener;
    }
    const std::string written(buffer, length);
    auto failing = S().failingCommands.find(written);
    if (failing != S().failingCommands.end()) {
        const int error = failing->second.error;
        S().errorTexts[error] = failing->second.text;
        S().lastErrno = error;
        S().failingCommands.erase(failing);
        return error;
    }
    S().lastWritten = written;
    S().writes.push_back({written, end});
    if (actual)
        *actual = length;
    return 0;
}

#ifndef FAKEVENDOR_WITHOUT_IREAD
EXPORT int iread(int, char* buffer, unsigned long size, int* reason, unsigned long* actual)
{
    S().timeoutAtLastRead = S().lastTimeout;
    S().lastReadSize = size;
    if (const int error = Scripted("iread"))
        return error;
    std::string reply;
    auto answers = S().answers.find(S().lastWritten);
    if (answers != S().answers.end() && !answers->second.empty()) {
        reply = answers->second.front();
        if (answers->second.size() > 1)
            answers->second.pop_front();
    } else if (!S().replies.empty()) {
        reply = S().replies.front();
        S().replies.pop_front();
    }
    const unsigned long count = std::min<unsigned long>(reply.size(), size);
    std::memcpy(buffer, reply.data(), count);
    if (reason)
        *reason = 4; // end of message
    if (actual)
        *actual = count + S().claimExtra;
    return 0;
}
#endif

EXPORT int itermchr(int, int) { return Scripted("itermchr"); }
EXPORT int iclose(int) { return Scripted("iclose"); }
EXPORT int iclear(int) { return Scripted("iclear"); }
EXPORT int itimeout(int, long) { return Scripted("itimeout"); }
EXPORT int igeterrno() { return S().lastErrno; }
EXPORT const char* igeterrstr(int error)
{
    auto text = S().errorTexts.find(error);
    return text == S().errorTexts.end() ? "Unknown error" : text->second.c_str();
}

#ifndef FAKEVENDOR_WITHOUT_OPTIONAL
EXPORT int isettimeout(int, long milliseconds)
{
    S().lastTimeout = milliseconds;
    return Scripted("isettimeout");
}

EXPORT int igetlulist(int** units)
{
    *units = S().luList;
    return Scripted("igetlulist");
}

EXPORT int igetluinfo(int unit, void* record)
{
    if (const int error = Scripted("igetluinfo"))
        return error;
    std::memcpy(record, &unit, sizeof unit);
    const std::string name = "zqib" + std::to_string(unit);
    std::strncpy(static_cast<char*>(record) + sizeof unit, name.c_str(), 31);
    return 0;
}
#endif
