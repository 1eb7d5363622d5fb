#pragma once
// A LAN instrument (or a device behind a LAN/GPIB gateway) over VXI-11, the
// ONC RPC protocol of LXI instruments: messages go through Debian's liblxi
// (lxi_connect with the device name, lxi_send, lxi_receive), which finds the
// instrument's core channel through the portmapper on port 111.
//
// liblxi leaves three things out, which this class does over its own short
// ONC RPC link to the same device (libtirpc, bounded by the timeout):
//   * the link check at open: liblxi ignores create_link's error, so an
//     unknown device name would only show as writes of 0 bytes. Open asks
//     for the link itself first and reports the server's error code and
//     text ("device not accessible") as the last error;
//   * device clear (device_clear), which liblxi does not offer;
//   * a deadline for an unreachable host: connecting is bounded by the
//     timeout (liblxi's own connect waits whole seconds only).
// Replies are read up to END; the trailing newline is dropped. Commands are
// sent with END and a newline. An instrument that goes away makes each
// transfer fail at once; the calls run with SIGPIPE blocked, since libtirpc
// writes to its sockets with write().
//
// Limits of liblxi kept: an instrument that accepts a call and never
// answers holds a send or receive for libtirpc's 25 s call timeout, not the
// session's timeout; liblxi prints its own failures on standard error.
//
// Failures return a session status (IoStatus.h) and leave a number and text
// in the session's error record: the VXI-11 error code where the server gave
// one, else the status.

#include <cstdint>
#include <string>
#include <vector>

#include "io/InstrumentTransport.h"

class CVxi11Transport final : public CInstrumentTransport {
public:
    // host: a name or IPv4 address; device: "inst0", "gpib0,5", ...
    CVxi11Transport(IoLastError& error, std::string host, std::string device);
    ~CVxi11Transport() override;

    const std::string& Host() const { return m_host; }
    const std::string& Device() const { return m_device; }
    bool IsOpen() const { return m_link >= 0; }

    int Type() const override;
    int Open(TransportSettings& settings) override;
    int Close() override;
    int Write(const std::string& command) override;
    // Sends the command and reads one reply of at most maxLen bytes.
    int Query(const std::string& command, std::string& reply, int maxLen) override;
    // Reads what the instrument sends next (a binary block), up to END or
    // maxLen bytes.
    int ReadRaw(uint8_t* buffer, int maxLen, int& count) override;
    // The interface's device clear: the instrument drops its input and output.
    int Clear() override;
    // Takes effect at once for every following transfer.
    void SetTimeout(int milliseconds) override { m_timeoutMs = milliseconds; }

    // The text of a VXI-11 error code ("device not accessible").
    static std::string ErrorCodeText(int code);

    // What a VXI-11 search found: the instrument's address and its *IDN? reply.
    struct Found {
        std::string address;
        std::string identity;
    };
    // Asks every VXI-11 instrument on the local networks (broadcast on each
    // interface, or on the named one only: "lo" asks this machine alone) and
    // returns those that answered within the timeout (whole seconds, at least one).
    static std::vector<Found> Discover(int timeoutMs, const std::string& interfaceName = {});

private:
    int Fail(int status, int number, const std::string& operation, const std::string& text);
    // One call on a link of our own: create_link, then device_clear when
    // clear is true, then destroy_link. 0, or a status with the error set.
    int OwnLinkCall(bool clear, int status, const char* operation);

    std::string m_host;
    std::string m_device;
    int m_link = -1; // liblxi's session handle
    int m_timeoutMs = 5000;
};
