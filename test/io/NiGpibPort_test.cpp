/*
 * Checks CNiGpibPort's static helpers and how it behaves with no driver. TimeoutCode maps a
 * requested timeout in milliseconds to a code and to the step it rounds up to. ErrorText builds a
 * message from an operation name and an iberr value. A port whose library path points at a missing
 * file fails on open and on write.
 */
#include "io/NiGpibPort.h"

#include <gtest/gtest.h>

namespace {

TEST(NiGpibPort, TimeoutRounding)
{
    struct Case {
        int requested;
        int code;
        int rounded;
    };
    // Requests round up to the next step: 2 gives 3 ms (code 6) and 31 gives 100 ms (code 9). Zero
    // or negative gives code 0, and anything above 10000 clamps to 30000 (code 14).
    const Case cases[] = {
        {-5, 0, 0},        {0, 0, 0},         {1, 5, 1},           {2, 6, 3},         {3, 6, 3},
        {4, 7, 10},        {30, 8, 30},       {31, 9, 100},        {300, 10, 300},    {1000, 11, 1000},
        {2000, 12, 3000},  {5000, 13, 10000}, {10000, 13, 10000},  {10001, 14, 30000}, {64000, 14, 30000},
    };
    for (const Case& c : cases) {
        int rounded = -1;
        EXPECT_EQ(CNiGpibPort::TimeoutCode(c.requested, rounded), c.code) << c.requested;
        EXPECT_EQ(rounded, c.rounded) << c.requested;
    }
}

TEST(NiGpibPort, ErrorTexts)
{
    struct Case {
        const char* operation;
        int iberr;
        const char* text;
    };
    // The text depends on the operation as well as iberr: 14 reads differently for clear, read and
    // write. Values with no entry give "Unknown error returned = n".
    const Case cases[] = {
        {"open", 0, "Board not installed/out of device descriptors."},
        {"open", 4, "Invalid argument; pad, sad, tmo or eos."},
        {"open", 2, "Unknown error returned = 2."},
        {"clear", 14, "No device connected to GPIB."},
        {"close", 7, "Board not installed/improperly configured."},
        {"read", 6, "Timed out before all data returned."},
        {"read", 14, "No devices connected to GPIB"},
        {"write", 2, "No listeners detected on bus."},
        {"write", 14, "No devices connected to GPIB."},
        {"write", 99, "Unknown error returned = 99."},
    };
    for (const Case& c : cases)
        EXPECT_EQ(CNiGpibPort::ErrorText(c.operation, c.iberr), c.text) << c.operation << " " << c.iberr;
}

TEST(NiGpibPort, WithoutDriverEveryCallFailsWithIberrZero)
{
    ::setenv("ACSRC_NI488_LIBRARY", "/nonexistent/libni4882.so", 1);
    CNiGpibPort port;
    // The requested 5000 ms comes back as 10000, the rounding step from the table above.
    port.Configure(5000, 5, 0);
    EXPECT_EQ(port.GetTimeout(), 10000);
    // Open reports failure as 1 and Write as 0, each with iberr 0 and a text saying the driver is
    // missing.
    EXPECT_EQ(port.Open(), 1);
    EXPECT_EQ(port.GetLastErrorNumber(), 0);
    EXPECT_EQ(port.GetLastErrorText(),
              "Error in OpenConnection/ibdev(): (GPIB)Board not installed/out of device descriptors.");
    EXPECT_EQ(port.Write("*IDN?"), 0);
    EXPECT_EQ(port.GetLastErrorText(), "(GPIB)Invalid device handle/NI-488.2 driver not installed.");
    ::unsetenv("ACSRC_NI488_LIBRARY");
}

} // namespace
