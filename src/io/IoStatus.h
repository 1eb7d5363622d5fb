#pragma once
// Status numbers of the I/O session and the drivers. Operations return them;
// a CAcSrcException carries one as its number. Other values are the vendor
// library's error numbers or the NI-488.2 iberr value.

enum IoStatus : int {
    IO_OK = 0,
    EXC_FOREIGN = 99,         // a foreign exception converted by ToAcSrcException
    SRC_OUT_OF_LIMITS = 100,  // the driver refused a value; nothing was sent
    SERIAL_READ_FAILED = 101,
    SERIAL_WRITE_FAILED = 102,
    IO_NOT_OPEN = 200,
    IO_BAD_TYPE = 202,
    IO_RANGE = 203,
    IO_OPEN_FAILED = 204,
    IO_WRITE_FAILED = 205,
    IO_READ_FAILED = 206,
    IO_LIB_LOAD_FAILED = 207,
    IO_LIB_CORRUPT = 208,
    SERIAL_PURGE_FAILED = 209,
};

// The transports, in the order of the I/O configuration dialog's list.
enum IoType : int {
    VendorGpib = 0,
    NiGpib = 1,
    SerialPort = 2,
    Simulation = 3,
    Lan = 4,      // a raw SCPI socket or VXI-11 (LanTransport.h)
    Prologix = 5, // GPIB through a Prologix adapter on a serial device or TCP
};
