#pragma once
// A LAN instrument (or a device behind a LAN/GPIB gateway) over VXI-11, the
// ONC RPC protocol of LXI instruments: the core channel is found through the
// portmapper on port 111 and called with libtirpc (create_link with the
// device name, device_write with END, device_read up to END, device_clear,
// destroy_link). Debian's liblxi finds instruments on the local networks
// (lxi_discover); it does not carry the messages, because its receive lets
// an instrument write past the caller's buffer by sending more than was asked
// for, ignores create_link's error (an unknown device name would open), has
// no device clear, and waits 25 s for an instrument that stopped answering.
// Here every call is bounded by the session's timeout plus a margin, a reply
// longer than asked for is refused, and the server's error codes come back
// with their texts ("device not accessible").
//
// Replies are read up to END; the trailing newline is dropped. Commands are
// sent with END and a newline, in pieces when longer than the instrument
// takes at once. An instrument that goes away makes each transfer fail at
// once; the calls run with SIGPIPE blocked, since libtirpc writes to its
// sockets with write().
//
// Failures return a session status (IoStatus.h) and leave a number and text
// in the session's error record: the VXI-11 error code where the server gave
// one, else the status.

#include <cstdint>
#include <string>
#include <vector>

#include "io/InstrumentTransport.h"

struct __rpc_client;
struct timeval;

class CVxi11Transport final : public CInstrumentTransport {
public:
    // host: a name or IPv4 address; device: "inst0", "gpib0,5", ...
    CVxi11Transport(IoLastError& error, std::string host, std::string device);
    ~CVxi11Transport() override;

    const std::string& Host() const { return m_host; }
    const std::string& Device() const { return m_device; }
    bool IsOpen() const { return m_client != nullptr; }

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
    // A failure the instrument reported with a VXI-11 error code.
    int DeviceError(int status, const std::string& operation, int error);
    // "the device inst0 at host", for the texts.
    std::string Place() const;
    timeval CallTimeout() const;
    // Reads into buffer until END, the termination character or maxLen bytes.
    int Read(char* buffer, int maxLen, int& count, const char* nothing);

    std::string m_host;
    std::string m_device;
    __rpc_client* m_client = nullptr;
    int m_lid = -1;
    unsigned m_maxWrite = 0; // the most one device_write may carry (0: no limit)
    int m_timeoutMs = 5000;
};
