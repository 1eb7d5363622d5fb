#pragma once
// Test-side handle on the fake vendor library: points the session at it with
// ACSRC_VENDOR_LIBRARY and reaches its scripting entries through dlopen (the
// same handle the session gets, so both see one state).

#include <cstdlib>
#include <ostream>
#include <stdexcept>
#include <string>
#include <vector>

#include "platform/SharedLibrary.h"
#include "TestBuildPaths.h"

struct VendorWrite {
    std::string data;
    bool end;
    bool operator==(const VendorWrite&) const = default;
    friend void PrintTo(const VendorWrite& write, std::ostream* out)
    {
        *out << '"' << write.data << '"' << (write.end ? " END" : " no END");
    }
};

class FakeVendorControl {
public:
    explicit FakeVendorControl(const std::string& path = ACSRC_FAKE_VENDOR_LIBRARY)
    {
        ::setenv("ACSRC_VENDOR_LIBRARY", path.c_str(), 1);
        std::string error;
        if (!m_library.Load(path, error))
            throw std::runtime_error(error);
        Call<void (*)()>("fakevendor_reset")();
    }
    ~FakeVendorControl() { ::unsetenv("ACSRC_VENDOR_LIBRARY"); }

    void QueueReply(const std::string& reply)
    {
        Call<void (*)(const char*, unsigned long)>("fakevendor_queue_reply")(reply.data(), reply.size());
    }
    // A read after a write of exactly command answers reply; several answers
    // for one command are given in turn, the last one repeating.
    void Answer(const std::string& command, const std::string& reply)
    {
        Call<void (*)(const char*, const char*, unsigned long)>("fakevendor_add_answer")(command.c_str(), reply.data(),
                                                                                         reply.size());
    }
    // The command's answers are forgotten; replies come from the queue again.
    void ClearAnswers(const std::string& command)
    {
        Call<void (*)(const char*)>("fakevendor_clear_answers")(command.c_str());
    }
    // Replaces the command's answers by one that keeps repeating.
    void SetAnswer(const std::string& command, const std::string& reply)
    {
        ClearAnswers(command);
        Answer(command, reply);
    }
    // The next write of exactly command fails with error, whose library text is text.
    void FailCommand(const std::string& command, int error, const char* text)
    {
        Call<void (*)(const char*, int, const char*)>("fakevendor_fail_command")(command.c_str(), error, text);
    }
    // The next call of entry fails with error, whose library text is text.
    void FailNext(const char* entry, int error, const char* text) { FailAfter(entry, 0, error, text); }
    // The call of entry after callsBefore successful ones fails.
    void FailAfter(const char* entry, int callsBefore, int error, const char* text)
    {
        Call<void (*)(const char*, int, int, const char*)>("fakevendor_fail_after")(entry, callsBefore, error, text);
    }
    void ClaimExtra(unsigned long bytes) { Call<void (*)(unsigned long)>("fakevendor_claim_extra")(bytes); }
    std::vector<VendorWrite> Writes()
    {
        std::vector<VendorWrite> writes;
        const int count = Call<int (*)()>("fakevendor_write_count")();
        for (int i = 0; i < count; ++i) {
            unsigned long length = 0;
            int end = 0;
            const char* data =
                Call<const char* (*)(int, unsigned long*, int*)>("fakevendor_write_data")(i, &length, &end);
            writes.push_back({std::string(data, length), end != 0});
        }
        return writes;
    }
    std::vector<std::string> WrittenTexts()
    {
        std::vector<std::string> texts;
        for (const auto& write : Writes())
            texts.push_back(write.data);
        return texts;
    }
    // Only the listed addresses ("zqib8,12") answer from now on.
    void AddListener(const char* address) { Call<void (*)(const char*)>("fakevendor_add_listener")(address); }
    // Every address text the session opened, in order.
    std::vector<std::string> Opened()
    {
        std::vector<std::string> opened;
        const int count = Call<int (*)()>("fakevendor_opened_count")();
        for (int i = 0; i < count; ++i)
            opened.emplace_back(Call<const char* (*)(int)>("fakevendor_opened")(i));
        return opened;
    }
    int CallCount(const char* entry) { return Call<int (*)(const char*)>("fakevendor_call_count")(entry); }
    long LastTimeout() { return Call<long (*)()>("fakevendor_last_timeout")(); }
    long TimeoutAtLastRead() { return Call<long (*)()>("fakevendor_timeout_at_last_read")(); }
    // The buffer size that the last iread was given.
    unsigned long LastReadSize() { return Call<unsigned long (*)()>("fakevendor_last_read_size")(); }
    std::string LastAddress() { return Call<const char* (*)()>("fakevendor_last_address")(); }

private:
    template <class Function>
    Function Call(const char* name)
    {
        auto function = m_library.Entry<Function>(name);
        if (!function)
            throw std::runtime_error(std::string("fake vendor library lacks ") + name);
        return function;
    }

    SharedLibrary m_library;
};
