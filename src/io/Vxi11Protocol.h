#pragma once
// The messages of the VXI-11 core channel (program 0x0607AF, version 1) and
// their XDR encodings, written out by hand for libtirpc's xdr_* primitives.
// The client transport and the emulator's VXI-11 host both speak them.
// Every 32-bit field of the protocol is an XDR int or unsigned int here, so
// the layout does not depend on the size of C's long.

#include <cstdint>
#include <string>

#include <rpc/rpc.h>

namespace vxi11 {

constexpr u_int kCoreProgram = 0x0607AF;
constexpr u_int kCoreVersion = 1;

// Procedures of the core channel.
enum Procedure : u_int {
    kCreateLink = 10,
    kDeviceWrite = 11,
    kDeviceRead = 12,
    kDeviceReadStb = 13,
    kDeviceTrigger = 14,
    kDeviceClear = 15,
    kDeviceRemote = 16,
    kDeviceLocal = 17,
    kDeviceLock = 18,
    kDeviceUnlock = 19,
    kDeviceEnableSrq = 20,
    kDeviceDoCmd = 22,
    kDestroyLink = 23,
    kCreateIntrChan = 25,
    kDestroyIntrChan = 26,
};

// Device_ErrorCode values.
enum ErrorCode : int {
    kNoError = 0,
    kSyntaxError = 1,
    kDeviceNotAccessible = 3,
    kInvalidLinkIdentifier = 4,
    kParameterError = 5,
    kOperationNotSupported = 8,
    kOutOfResources = 9,
    kDeviceLockedByAnotherLink = 11,
    kNoLockHeldByThisLink = 12,
    kIoTimeout = 15,
    kIoError = 17,
    kAbort = 23,
};

// Device_Flags bits.
constexpr int kFlagWaitLock = 0x01;
constexpr int kFlagEnd = 0x08;
constexpr int kFlagTermCharSet = 0x80;

// Reasons a read ended (Device_ReadResp.reason bits).
constexpr int kReasonRequestCount = 0x01;
constexpr int kReasonTermChar = 0x02;
constexpr int kReasonEnd = 0x04;

struct CreateLinkParms {
    int clientId = 0;
    bool_t lockDevice = 0;
    u_int lockTimeout = 0;
    char* device = nullptr; // owned by XDR: free with xdr_free
};

struct CreateLinkResp {
    int error = kNoError;
    int lid = 0;
    u_int abortPort = 0;
    u_int maxRecvSize = 0;
};

struct DeviceWriteParms {
    int lid = 0;
    u_int ioTimeout = 0;
    u_int lockTimeout = 0;
    int flags = 0;
    u_int dataLength = 0;
    char* data = nullptr; // owned by XDR: free with xdr_free
};

struct DeviceWriteResp {
    int error = kNoError;
    u_int size = 0;
};

struct DeviceReadParms {
    int lid = 0;
    u_int requestSize = 0;
    u_int ioTimeout = 0;
    u_int lockTimeout = 0;
    int flags = 0;
    int termChar = 0;
};

struct DeviceReadResp {
    int error = kNoError;
    int reason = 0;
    u_int dataLength = 0;
    char* data = nullptr; // borrowed: the server's reply, or the client's buffer to decode into
    // The most bytes a decode takes: a client sets it to its buffer's size,
    // so a reply longer than was asked for fails to decode instead of
    // overrunning the buffer.
    u_int room = ~0u;
};

struct DeviceReadStbResp {
    int error = kNoError;
    u_int stb = 0;
};

struct DeviceGenericParms {
    int lid = 0;
    int flags = 0;
    u_int lockTimeout = 0;
    u_int ioTimeout = 0;
};

struct DeviceLockParms {
    int lid = 0;
    int flags = 0;
    u_int lockTimeout = 0;
};

struct DeviceEnableSrqParms {
    int lid = 0;
    bool_t enable = 0;
    u_int handleLength = 0;
    char* handle = nullptr; // owned by XDR: free with xdr_free
};

struct DeviceError {
    int error = kNoError;
};

// The largest message a device_write may carry; a longer one fails to
// decode instead of making the server allocate it.
constexpr u_int kMaxWriteBytes = 1u << 20;
// Device names longer than this are refused while decoding.
constexpr u_int kMaxDeviceName = 256;

bool_t XdrCreateLinkParms(XDR* xdrs, CreateLinkParms* p);
bool_t XdrCreateLinkResp(XDR* xdrs, CreateLinkResp* p);
bool_t XdrDeviceWriteParms(XDR* xdrs, DeviceWriteParms* p);
bool_t XdrDeviceWriteResp(XDR* xdrs, DeviceWriteResp* p);
bool_t XdrDeviceReadParms(XDR* xdrs, DeviceReadParms* p);
bool_t XdrDeviceReadResp(XDR* xdrs, DeviceReadResp* p);
bool_t XdrDeviceReadStbResp(XDR* xdrs, DeviceReadStbResp* p);
bool_t XdrDeviceGenericParms(XDR* xdrs, DeviceGenericParms* p);
bool_t XdrDeviceLockParms(XDR* xdrs, DeviceLockParms* p);
bool_t XdrDeviceEnableSrqParms(XDR* xdrs, DeviceEnableSrqParms* p);
bool_t XdrDeviceError(XDR* xdrs, DeviceError* p);
bool_t XdrDeviceLink(XDR* xdrs, int* lid);

} // namespace vxi11
