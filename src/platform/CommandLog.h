#pragma once
// The program-wide command log: every command sent to the instrument and
// every reply received goes to the one attached sink (the command viewer
// window, or the command line's --log printer). With no sink nothing is kept.

#include <functional>
#include <string>

class CommandLogSink {
public:
    virtual ~CommandLogSink() = default;
    virtual void LogCommandText(const std::string& text, bool sent) = 0;
};

class CommandLog {
public:
    static void Attach(CommandLogSink* sink);
    static void Detach(CommandLogSink* sink); // only if it is the attached one
    static void Record(const std::string& text, bool sent);

    // The GUI installs what creates (true) or destroys (false) the viewer window.
    static void SetWindowController(std::function<void(bool show)> controller);
    static void ShowWindow(bool show);
};
