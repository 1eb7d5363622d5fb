#!/usr/bin/python3
"""PyVISA with the pyvisa-py backend, a client nobody here wrote, talks to
acsrc-emu over a raw SCPI socket (TCPIP0::127.0.0.1::PORT::SOCKET).

Usage: pyvisa_socket_test.py ACSRC_EMU
"""
import subprocess
import sys

import pyvisa


def check(condition, what):
    if not condition:
        print("FAILED:", what)
        sys.exit(1)


def main():
    emu = subprocess.Popen([sys.argv[1], "--tcp", "0"], stdout=subprocess.PIPE, text=True)
    try:
        line = emu.stdout.readline().strip()
        check(line.startswith("tcp 127.0.0.1:"), "acsrc-emu printed " + repr(line))
        port = int(line.rsplit(":", 1)[1])
        manager = pyvisa.ResourceManager("@py")
        source = manager.open_resource("TCPIP0::127.0.0.1::%d::SOCKET" % port)
        source.read_termination = "\n"
        source.write_termination = "\n"
        source.timeout = 5000

        identity = source.query("*IDN?")
        check(identity == "ORBECK-TELLIMAR,5203B,EM000001,E.01.04", "identity " + repr(identity))
        source.write("VOLT 117.5")
        check(source.query("VOLT?") == "117.5", "voltage read back")

        samples = source.query_binary_values("FORM:DATA REAL;BORD SWAP;:MEAS:ARR:VOLT?", datatype="f",
                                             is_big_endian=False, header_fmt="ieee", expect_termination=True)
        check(len(samples) == 4096, "%d samples" % len(samples))
        source.write("FORM:DATA ASCII")
        text = [float(value) for value in source.query("FETC:ARR:VOLT?").split(",")]
        check(len(text) == 4096, "%d text samples" % len(text))
        worst = max(abs(a - b) for a, b in zip(samples, text))
        check(worst < 1e-3 * max(1.0, max(abs(v) for v in text)), "binary and text records differ by %g" % worst)

        source.write("VOLT 999")
        check(source.query("SYST:ERR?") == '-222,"Data out of range"', "error queue")
        check(source.query("SYST:ERR?") == '0,"No error"', "empty error queue")
        source.close()
        manager.close()
        print("PyVISA over the raw socket: identity, setting, 4096-value block, error queue: ok")
    finally:
        emu.terminate()
        emu.wait(timeout=10)


if __name__ == "__main__":
    main()
