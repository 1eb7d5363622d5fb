/*
 * Starts a program as a child process with its standard output and error on pipes, and gives a
 * test bounded reads and complete writes on any descriptor. ReadReply waits at most kTimeoutMs
 * overall for a line, several lines or a byte count, and returns whatever arrived when time runs
 * out or the other end closes. EmuProcess reads the child's output through Line, collects its
 * error text through Stderr without blocking, and Stop sends a signal and reaps the child. The
 * destructor kills and reaps a child that Stop did not reap, then closes both pipes.
 */
#pragma once
// acsrc-emu started as a child process, and the reads and writes a test
// needs on its socket or pseudo-terminal.

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>


// Both the wait of ReadReply and the wait of Stop end after this many milliseconds.
inline constexpr int kTimeoutMs = 5000;

// Reads until `lines` replies ended with a newline (or count bytes arrived);
// what came so far on timeout.
inline std::string ReadReply(int fd, size_t count = 0, int lines = 1)
{
    std::string text;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(kTimeoutMs);
    // With a count, done once that many bytes arrived; otherwise done once the text ends in a
    // newline and holds at least `lines` of them, so "OK\nOK" is not two lines but "OK\nOK\n" is.
    auto complete = [&] {
        if (count)
            return text.size() >= count;
        return !text.empty() && text.back() == '\n' && std::count(text.begin(), text.end(), '\n') >= lines;
    };
    while (!complete()) {
        // Recomputed on each pass so the deadline bounds the whole read, not each wait.
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0)
            return text;
        pollfd wait{fd, POLLIN, 0};
        if (::poll(&wait, 1, static_cast<int>(left.count())) <= 0)
            return text;
        char buffer[65536];
        // With a count, never reads past it: with count 10 and 4 bytes held it reads at most 6,
        // leaving later bytes for the next call.
        const ssize_t n = ::read(fd, buffer, count ? std::min(sizeof buffer, count - text.size()) : sizeof buffer);
        // End of file or an error returns the partial text.
        if (n <= 0)
            return text;
        text.append(buffer, static_cast<size_t>(n));
    }
    return text;
}

// Writes every byte; false when the other side went away.
inline bool WriteAll(int fd, const std::string& text)
{
    size_t done = 0;
    while (done < text.size()) {
        // A write may take fewer bytes than asked, so it continues from where it stopped.
        const ssize_t n = ::write(fd, text.data() + done, text.size() - done);
        if (n <= 0)
            return false;
        done += static_cast<size_t>(n);
    }
    return true;
}

class EmuProcess {
public:
    EmuProcess(std::string program, std::vector<std::string> args)
    {
        int out[2];
        int err[2];
        // When a pipe cannot be made no child starts and m_pid stays -1.
        if (::pipe(out) != 0 || ::pipe(err) != 0)
            return;
        m_pid = ::fork();
        // In the child: output and errors go to the pipes, then the program replaces it;
        // _exit(127) ends a child whose exec failed without running the parent's cleanup.
        if (m_pid == 0) {
            ::dup2(out[1], STDOUT_FILENO);
            ::dup2(err[1], STDERR_FILENO);
            ::close(out[0]);
            ::close(err[0]);
            std::vector<char*> argv;
            argv.push_back(program.data());
            for (std::string& arg : args)
                argv.push_back(arg.data());
            argv.push_back(nullptr);
            ::execv(program.c_str(), argv.data());
            ::_exit(127);
        }
        ::close(out[1]);
        ::close(err[1]);
        // The parent keeps only the read ends; closing the write ends lets end of file arrive once
        // the child exits.
        m_stdout = out[0];
        m_stderr = err[0];
        ::fcntl(m_stderr, F_SETFL, O_NONBLOCK);
    }
    // Kills and reaps a child still running; a child Stop already reaped is left alone.
    ~EmuProcess()
    {
        if (m_pid > 0 && !m_exited) {
            ::kill(m_pid, SIGKILL);
            ::waitpid(m_pid, nullptr, 0);
        }
        ::close(m_stdout);
        ::close(m_stderr);
    }

    // One newline-ended line of standard output, or what came before the timeout.
    std::string Line() { return ReadReply(m_stdout); }
    pid_t Pid() const { return m_pid; }
    // Sends the signal and returns the exit status (-1 when it did not stop in time).
    int Stop(int signal)
    {
        ::kill(m_pid, signal);
        // Checks every 10 ms, 500 times, for the 5 s of kTimeoutMs.
        for (int i = 0; i < kTimeoutMs / 10; ++i) {
            int status = 0;
            if (::waitpid(m_pid, &status, WNOHANG) == m_pid) {
                m_exited = true;
                // A child ended by a signal reports 128 plus the signal number, as shells do.
                return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
            }
            ::usleep(10000);
        }
        return -1;
    }
    // Standard error is non-blocking, so this returns only what is already buffered and stops at
    // the first read that finds nothing or end of file.
    std::string Stderr()
    {
        std::string text;
        char buffer[4096];
        ssize_t n = 0;
        while ((n = ::read(m_stderr, buffer, sizeof buffer)) > 0)
            text.append(buffer, static_cast<size_t>(n));
        return text;
    }

private:
    pid_t m_pid = -1;
    int m_stdout = -1;
    int m_stderr = -1;
    bool m_exited = false;
};

