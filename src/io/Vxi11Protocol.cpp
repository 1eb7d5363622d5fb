/*
 * Encodes and decodes each VXI-11 core-channel message with libtirpc's xdr_* primitives. Each
 * function works in either direction, as the XDR stream's mode decides, and stops at the first
 * field that fails. The order of each chain is the wire order, so reordering the calls changes the
 * protocol.
 */
#include "io/Vxi11Protocol.h"

namespace vxi11 {

bool_t XdrCreateLinkParms(XDR* xdrs, CreateLinkParms* p)
{
    // The device name is limited to kMaxDeviceName bytes. Decoding into a null device makes
    // xdr_string allocate the string.
    return xdr_int(xdrs, &p->clientId) && xdr_bool(xdrs, &p->lockDevice) && xdr_u_int(xdrs, &p->lockTimeout) &&
           xdr_string(xdrs, &p->device, kMaxDeviceName);
}

bool_t XdrCreateLinkResp(XDR* xdrs, CreateLinkResp* p)
{
    return xdr_int(xdrs, &p->error) && xdr_int(xdrs, &p->lid) && xdr_u_int(xdrs, &p->abortPort) &&
           xdr_u_int(xdrs, &p->maxRecvSize);
}

bool_t XdrDeviceWriteParms(XDR* xdrs, DeviceWriteParms* p)
{
    // xdr_bytes sends the length before the bytes, so decoding rejects a message longer than
    // kMaxWriteBytes before it allocates.
    return xdr_int(xdrs, &p->lid) && xdr_u_int(xdrs, &p->ioTimeout) && xdr_u_int(xdrs, &p->lockTimeout) &&
           xdr_int(xdrs, &p->flags) && xdr_bytes(xdrs, &p->data, &p->dataLength, kMaxWriteBytes);
}

bool_t XdrDeviceWriteResp(XDR* xdrs, DeviceWriteResp* p)
{
    return xdr_int(xdrs, &p->error) && xdr_u_int(xdrs, &p->size);
}

bool_t XdrDeviceReadParms(XDR* xdrs, DeviceReadParms* p)
{
    return xdr_int(xdrs, &p->lid) && xdr_u_int(xdrs, &p->requestSize) && xdr_u_int(xdrs, &p->ioTimeout) &&
           xdr_u_int(xdrs, &p->lockTimeout) && xdr_int(xdrs, &p->flags) && xdr_int(xdrs, &p->termChar);
}

bool_t XdrDeviceReadResp(XDR* xdrs, DeviceReadResp* p)
{
    // The byte limit is the caller's room and not a constant: a client that asked for 100 bytes
    // sets room to 100, so a 200-byte reply fails to decode. With the default ~0u, any length is
    // accepted.
    return xdr_int(xdrs, &p->error) && xdr_int(xdrs, &p->reason) &&
           xdr_bytes(xdrs, &p->data, &p->dataLength, p->room);
}

bool_t XdrDeviceReadStbResp(XDR* xdrs, DeviceReadStbResp* p)
{
    return xdr_int(xdrs, &p->error) && xdr_u_int(xdrs, &p->stb);
}

bool_t XdrDeviceGenericParms(XDR* xdrs, DeviceGenericParms* p)
{
    return xdr_int(xdrs, &p->lid) && xdr_int(xdrs, &p->flags) && xdr_u_int(xdrs, &p->lockTimeout) &&
           xdr_u_int(xdrs, &p->ioTimeout);
}

bool_t XdrDeviceLockParms(XDR* xdrs, DeviceLockParms* p)
{
    return xdr_int(xdrs, &p->lid) && xdr_int(xdrs, &p->flags) && xdr_u_int(xdrs, &p->lockTimeout);
}

bool_t XdrDeviceEnableSrqParms(XDR* xdrs, DeviceEnableSrqParms* p)
{
    return xdr_int(xdrs, &p->lid) && xdr_bool(xdrs, &p->enable) && xdr_bytes(xdrs, &p->handle, &p->handleLength, 40);
}

bool_t XdrDeviceError(XDR* xdrs, DeviceError* p) { return xdr_int(xdrs, &p->error); }

// The link id is sent alone as one XDR int. A bare error-code reply has the same layout, so it
// decodes with this function too.
bool_t XdrDeviceLink(XDR* xdrs, int* lid) { return xdr_int(xdrs, lid); }

} // namespace vxi11
