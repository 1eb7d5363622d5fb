/*
 * One static sink pointer and one static window callback hold all the state; Record and ShowWindow
 * do nothing while theirs is unset, and Detach ignores a sink that a later Attach replaced.
 */
#include "platform/CommandLog.h"

namespace {
CommandLogSink* g_sink = nullptr;
std::function<void(bool)>& WindowController()
{
    static std::function<void(bool)> controller;
    return controller;
}
} // namespace

void CommandLog::Attach(CommandLogSink* sink) { g_sink = sink; }

void CommandLog::Detach(CommandLogSink* sink)
{
    if (g_sink == sink)
        g_sink = nullptr;
}

void CommandLog::Record(const std::string& text, bool sent)
{
    if (g_sink)
        g_sink->LogCommandText(text, sent);
}

void CommandLog::SetWindowController(std::function<void(bool show)> controller)
{
    WindowController() = std::move(controller);
}

void CommandLog::ShowWindow(bool show)
{
    if (WindowController())
        WindowController()(show);
}
