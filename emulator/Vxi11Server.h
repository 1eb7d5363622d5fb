#pragma once
// The VXI-11 host of acsrc-emu: the core channel of a LAN instrument (or of a
// LAN/GPIB gateway) over ONC RPC on TCP, registered with the portmapper of
// this machine so that clients find it the usual way (GETPORT of program
// 0x0607AF on port 111).
//
// Each device name (`inst0`, `gpib0,5`, ...; any case) leads to one emulated
// source. A link exchanges messages with it the way GPIB does: device_write
// with the END flag ends a program message, device_read returns the reply up
// to the requested size with END on its last byte (or stops after the
// termination character when the client asks for one), and a read with
// nothing to say waits the client's I/O timeout, then fails with error 15
// while the source queues -420. device_clear is the interface's device clear,
// device_trigger a group execute trigger, device_readstb a serial poll.
// Locks are held per link and released when the link or its connection goes.
//
// Not served: the abort channel (create_link answers abort port 0) and the
// interrupt channel (error 8), so SRQ is never delivered.
//
// One server per process: libtirpc's dispatch is process-wide.

#include <map>
#include <string>
#include <vector>

#include "EmuServer.h"

class CAcSourceEmulator;
struct svc_req;
struct __rpc_svcxprt;

class CVxi11Server : public CEmuFrontEnd {
public:
    CVxi11Server();
    ~CVxi11Server() override;
    CVxi11Server(const CVxi11Server&) = delete;
    CVxi11Server& operator=(const CVxi11Server&) = delete;

    // Makes the source answer this device name (case does not matter).
    void AddDevice(const std::string& name, CAcSourceEmulator& source);
    // Listens on address:port (0: a free port) and registers with the
    // portmapper; an empty text on success, else what went wrong.
    std::string Listen(const std::string& address, int port);
    int Port() const { return m_port; }
    void SetEventLog(void (*log)(const std::string&)) { m_eventLog = log; }

    void AddPollFds(std::vector<pollfd>& fds) override;
    void Serve(pollfd* fds, size_t count, int stopFd) override;

private:
    struct Device {
        std::string name;
        CAcSourceEmulator* source = nullptr;
        int lockOwner = 0; // the link holding the lock, 0 when none
    };
    struct Link {
        size_t device = 0;
        int connectionFd = -1;
    };

    static void Dispatch(svc_req* request, __rpc_svcxprt* transport);
    void Handle(svc_req* request, __rpc_svcxprt* transport);
    // The link's device, or null with error set to the VXI-11 error code.
    Device* LinkedDevice(int lid, int& error);
    // Forgets links whose connection closed without destroy_link.
    void DropClosedLinks();
    void ReleaseLink(int lid);
    void Event(const std::string& text);

    std::vector<Device> m_devices;
    std::map<int, Link> m_links;
    int m_nextLid = 1;
    int m_port = 0;
    int m_stopFd = -1;
    bool m_registered = false;
    __rpc_svcxprt* m_listener = nullptr;
    void (*m_eventLog)(const std::string&) = nullptr;
};
