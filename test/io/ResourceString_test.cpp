// Resource strings: every form the program reads, the settings each stands
// for, the string the settings give back, and a message for each mistake.
#include <gtest/gtest.h>

#include <algorithm>

#include "io/IoStatus.h"
#include "io/ResourceString.h"

namespace {

// Each case parses one accepted spelling and checks every field of the resulting IoResource, then
// feeds those fields back to FormatResource to get the canonical text; a null formatted entry
// skips that round trip.
TEST(ResourceString, FormsAndTheirSettings)
{
    // One accepted resource text and the settings it must yield; -1 marks a field the form leaves
    // unset, as the LAN rows leave address, board and COM.
    struct Case {
        const char* text;
        int ioType;
        const char* interfaceName;
        // Expected keepsInterfaceName; in the table it is true only for the three rows whose
        // interfaceName is empty (GPIB-VENDOR0, ASRL2 and SIM).
        bool keepsName;
        int address;
        int board;
        int com;
        const char* formatted; // what the settings give back
    };
    // The rows show normalisation: lower-case "tcpip" and "socket" come back in upper case,
    // "TCPIP0::host::INSTR" gains inst0, TCPIP1 is formatted as TCPIP0, and the blanks around SIM
    // are dropped.
    const Case cases[] = {
        {"TCPIP0::10.1.2.3::5025::SOCKET", Lan, "10.1.2.3:5025", false, -1, -1, -1, "TCPIP0::10.1.2.3::5025::SOCKET"},
        {"tcpip::scope.lab::5555::socket", Lan, "scope.lab:5555", false, -1, -1, -1, "TCPIP0::scope.lab::5555::SOCKET"},
        {"TCPIP0::10.1.2.3::inst0::INSTR", Lan, "10.1.2.3", false, -1, -1, -1, "TCPIP0::10.1.2.3::inst0::INSTR"},
        {"TCPIP0::10.1.2.3::INSTR", Lan, "10.1.2.3", false, -1, -1, -1, "TCPIP0::10.1.2.3::inst0::INSTR"},
        {"TCPIP1::gw::gpib0,5::INSTR", Lan, "gw/gpib0,5", false, -1, -1, -1, "TCPIP0::gw::gpib0,5::INSTR"},
        {"TCPIP0::[fe80::1]::5025::SOCKET", Lan, "[fe80::1]:5025", false, -1, -1, -1,
         "TCPIP0::[fe80::1]::5025::SOCKET"},
        {"GPIB0::5::INSTR", NiGpib, "gpib0", false, 5, 0, -1, "GPIB0::5::INSTR"},
        {"GPIB2::30::INSTR", NiGpib, "gpib2", false, 30, 2, -1, "GPIB2::30::INSTR"},
        {"GPIB-VENDOR0::7::INSTR", VendorGpib, "", true, 7, -1, -1, nullptr},
        {"zqib7::5::INSTR", VendorGpib, "zqib7", false, 5, -1, -1, "zqib7::5::INSTR"},
        {"ASRL2::INSTR", SerialPort, "", true, -1, -1, 2, "ASRL2::INSTR"},
        {"ASRL/dev/ttyUSB0::INSTR", SerialPort, "/dev/ttyUSB0", false, -1, -1, -1, "ASRL/dev/ttyUSB0::INSTR"},
        {"PROLOGIX/dev/ttyUSB0::5", Prologix, "/dev/ttyUSB0", false, 5, -1, -1, "PROLOGIX/dev/ttyUSB0::5"},
        {"PROLOGIX3::0", Prologix, "COM3", false, 0, -1, -1, "PROLOGIX3::0"},
        {"PROLOGIX::gpib-eth.lab::1234::12", Prologix, "gpib-eth.lab:1234", false, 12, -1, -1,
         "PROLOGIX::gpib-eth.lab::1234::12"},
        {"  SIM ", Simulation, "", true, -1, -1, -1, "SIM"},
    };
    for (const Case& c : cases) {
        std::string error;
        const std::optional<IoResource> resource = ParseResource(c.text, error);
        // ASSERT rather than EXPECT, because dereferencing an empty optional below would be
        // undefined; a failed parse ends the test and prints the parser's error text.
        ASSERT_TRUE(resource) << c.text << ": " << error;
        EXPECT_EQ(resource->ioType, c.ioType) << c.text;
        EXPECT_EQ(resource->interfaceName, c.interfaceName) << c.text;
        EXPECT_EQ(resource->keepsInterfaceName, c.keepsName) << c.text;
        EXPECT_EQ(resource->address, c.address) << c.text;
        EXPECT_EQ(resource->boardIndex, c.board) << c.text;
        EXPECT_EQ(resource->comPort, c.com) << c.text;
        // Address and board are clamped to 0 with std::max, so the LAN rows pass 0 and 0 where the
        // parse left -1, while comPort passes through unchanged, -1 included.
        if (c.formatted) {
            EXPECT_EQ(FormatResource(resource->ioType, resource->interfaceName, std::max(resource->address, 0),
                                     std::max(resource->boardIndex, 0), resource->comPort),
                      c.formatted)
                << c.text;
        }
    }
    // The maker's library on a name that is not a resource word.
    EXPECT_EQ(FormatResource(VendorGpib, "zqib 7", 5, 0, 1), "GPIB-VENDOR0::5::INSTR");
    // Serial formatting uses only the COM number: the name "zqib7" and address 5 are ignored,
    // which gives ASRL3.
    EXPECT_EQ(FormatResource(SerialPort, "zqib7", 5, 0, 3), "ASRL3::INSTR");
    // A host with a blank in it cannot be formatted, so the result is an empty string instead of a
    // resource.
    EXPECT_EQ(FormatResource(Lan, "bad host:1", 5, 0, 1), "");
}

// Each malformed text must fail to parse and leave exactly the listed message in error, so this
// table fixes the wording of every message.
TEST(ResourceString, MistakesAreNamed)
{
    struct Case {
        const char* text;
        const char* error;
    };
    // The messages name a control character by its code (a tab gives 9), state the number of parts
    // found and expected, and show an example of the right form.
    const Case cases[] = {
        {"", "the resource is empty"},
        {"GPIB0::5 ::INSTR", "the resource contains a blank"},
        {"GPIB0::5\t::INSTR", "the resource contains the character code 9"},
        {"VXI0::5::INSTR",
         "the interface type \"VXI0\" is not one this program supports (TCPIP, GPIB, GPIB-VENDOR, ASRL, PROLOGIX or SIM)"},
        {"FOO::5", "unknown interface type \"FOO\" (TCPIP, GPIB, GPIB-VENDOR, ASRL, PROLOGIX or SIM)"},
        {"GPIB0::31::INSTR", "the GPIB address \"31\" is not a number from 0 to 30"},
        {"GPIB0::five::INSTR", "the GPIB address \"five\" is not a number from 0 to 30"},
        {"GPIB0::5::SOCKET", "the GPIB resource ends in \"SOCKET\" where \"INSTR\" belongs"},
        {"GPIB0::5", "the resource has 2 parts separated by \"::\" where 3 belong, as in GPIB0::5::INSTR"},
        {"GPIB0::::INSTR", "part 2 of the resource (between \"::\") is empty"},
        {"TCPIP0::10.1.2.3::SOCKET", "a SOCKET resource needs its port: TCPIP0::host::port::SOCKET"},
        {"TCPIP0::10.1.2.3::99999::SOCKET", "the port \"99999\" is not a number from 1 to 65535"},
        {"TCPIP0::bad_host!::5025::SOCKET", "the host name \"bad_host!\" contains \"!\""},
        {"TCPIP0::10.1.2.3::5025::RAW", "a TCPIP resource ends in \"SOCKET\" or \"INSTR\", not \"RAW\""},
        {"TCPIP0::gw::gpib0;5::INSTR", "the VXI-11 device name \"gpib0;5\" contains \";\""},
        {"ASRL0::INSTR", "the serial port \"0\" is neither a COM number from 1 to 255 nor a device path"},
        {"ASRL2", "the resource has 1 part separated by \"::\" where 2 belong, as in ASRL2::INSTR or "
                  "ASRL/dev/ttyUSB0::INSTR"},
        {"PROLOGIX/dev/ttyUSB0::40", "the GPIB address \"40\" is not a number from 0 to 30"},
        {"PROLOGIX::host::1234", "the resource has 3 parts separated by \"::\" where 4 belong, as in "
                                 "PROLOGIX::host::1234::5"},
        {"PROLOGIXttyUSB0::5", "the adapter \"ttyUSB0\" is neither a device path nor a COM number from 1 to 255"},
        {"SIM::1", "SIM stands alone"},
    };
    for (const Case& c : cases) {
        std::string error;
        // Converting the optional to bool checks that no resource came back; error is compared
        // regardless.
        EXPECT_FALSE(ParseResource(c.text, error)) << c.text;
        EXPECT_EQ(error, c.error) << c.text;
    }
}

} // namespace
