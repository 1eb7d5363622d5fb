#pragma once
// A raw SCPI socket on 127.0.0.1 in front of a source on another port (an
// acsrc-emu): every message goes through to the source, and the reply to a
// query named in the table is replaced, so a test can make a real source
// answer what no source should; a query named as the hang-up instead closes
// the connection. Messages and replies are lines; binary blocks do not
// pass. One connection at a time.

#include <arpa/inet.h>
#include <atomic>
#include <map>
#include <netinet/in.h>
#include <poll.h>
#include <string>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>

#include "EmuProcess.h"

class ReplyRewritingProxy {
public:
    // replies: the query as the program sends it -> the reply line instead.
    ReplyRewritingProxy(int sourcePort, std::map<std::string, std::string> replies, std::string hangUpOn = {})
        : m_sourcePort(sourcePort), m_replies(std::move(replies)), m_hangUpOn(std::move(hangUpOn))
    {
        m_listen = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in address = Loopback(0);
        ::bind(m_listen, reinterpret_cast<sockaddr*>(&address), sizeof address);
        ::listen(m_listen, 4);
        socklen_t length = sizeof address;
        ::getsockname(m_listen, reinterpret_cast<sockaddr*>(&address), &length);
        m_port = ntohs(address.sin_port);
        m_thread = std::thread([this] { Serve(); });
    }
    ~ReplyRewritingProxy()
    {
        m_stop = true;
        m_thread.join();
        ::close(m_listen);
    }
    ReplyRewritingProxy(const ReplyRewritingProxy&) = delete;
    ReplyRewritingProxy& operator=(const ReplyRewritingProxy&) = delete;

    int Port() const { return m_port; }
    std::string Resource() const { return "TCPIP0::127.0.0.1::" + std::to_string(m_port) + "::SOCKET"; }

private:
    static sockaddr_in Loopback(int port)
    {
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        address.sin_port = htons(static_cast<uint16_t>(port));
        return address;
    }

    void Serve()
    {
        while (!m_stop) {
            pollfd wait{m_listen, POLLIN, 0};
            if (::poll(&wait, 1, 20) <= 0)
                continue;
            const int client = ::accept(m_listen, nullptr, nullptr);
            if (client < 0)
                continue;
            const int source = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
            const sockaddr_in address = Loopback(m_sourcePort);
            if (::connect(source, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0)
                Relay(client, source);
            ::close(source);
            ::close(client);
        }
    }

    // Message by message until the program closes its end.
    void Relay(int client, int source)
    {
        std::string pending;
        while (!m_stop) {
            const size_t end = pending.find('\n');
            if (end == std::string::npos) {
                pollfd wait{client, POLLIN, 0};
                if (::poll(&wait, 1, 20) <= 0)
                    continue;
                char buffer[4096];
                const ssize_t n = ::read(client, buffer, sizeof buffer);
                if (n <= 0)
                    return;
                pending.append(buffer, static_cast<size_t>(n));
                continue;
            }
            const std::string message = pending.substr(0, end);
            pending.erase(0, end + 1);
            if (!m_hangUpOn.empty() && message == m_hangUpOn)
                return;
            WriteAll(source, message + "\n");
            if (message.find('?') == std::string::npos)
                continue;
            const std::string reply = ReadReply(source);
            const auto replaced = m_replies.find(message);
            WriteAll(client, replaced == m_replies.end() ? reply : replaced->second + "\n");
        }
    }

    int m_sourcePort;
    std::map<std::string, std::string> m_replies;
    std::string m_hangUpOn;
    int m_listen = -1;
    int m_port = 0;
    std::atomic<bool> m_stop{false};
    std::thread m_thread;
};
