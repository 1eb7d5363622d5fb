#!/usr/bin/python3
"""Drives acsrc through its automation interface on the D-Bus session bus.

Points the program at a source, sets the output, measures the voltage and
current, and prints the measured voltage waveform, one sample a line. When
no server runs, the bus starts `acsrc --automation` by its name (the
activation file that `cmake --install` puts under share/dbus-1/services);
otherwise start it yourself first.

    examples/automation.py                    # the program's simulated source
    examples/automation.py --open 0 zqib7 5   # IO type, interface, address

IO types: 0 the maker's GPIB library, 1 NI-488.2, 2 serial port (the
interface is then ignored and COM1 is used), 3 a live source without a
transport. Needs python3-dbus (Debian package).
"""

import argparse
import sys

import dbus

SERVICE = "Tarvone.Document"
# A method that meets a failure shows a message in the program and returns
# once its user has answered; give them time.
CALL_TIMEOUT_S = 120


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--open", nargs=3, metavar=("IOTYPE", "INTERFACE", "ADDRESS"),
                        help="open this connection instead of the program's simulated source")
    parser.add_argument("--timeout", type=int, default=5000, help="I/O timeout in ms (default 5000)")
    parser.add_argument("--volts", type=float, default=120.0, help="RMS voltage to set (default 120)")
    parser.add_argument("--amps", type=float, default=5.0, help="current limit to set (default 5)")
    parser.add_argument("--samples", type=int, default=100, help="waveform samples to print (default 100)")
    args = parser.parse_args()

    bus = dbus.SessionBus()
    document = dbus.Interface(bus.get_object(SERVICE, "/Document"), "Tarvone.Document")
    view = dbus.Interface(bus.get_object(SERVICE, "/View"), "Tarvone.View")

    if args.open:
        io_type, interface, address = int(args.open[0]), args.open[1], int(args.open[2])
        if not document.Open(dbus.Int16(io_type), interface, dbus.Int16(address), dbus.Int16(args.timeout),
                             timeout=CALL_TIMEOUT_S):
            print(f"Cannot open IO type {io_type}, interface {interface}, address {address}.", file=sys.stderr)
            return 1
    if not document.SetOutput(args.volts, args.amps, dbus.Int16(1), timeout=CALL_TIMEOUT_S):
        print("Cannot set the output.", file=sys.stderr)
        return 1
    measured, volts, amps = document.MeasureVoltCurr(timeout=CALL_TIMEOUT_S)
    if not measured:
        print("Cannot measure voltage and current.", file=sys.stderr)
        return 1
    print(f"Voltage {volts:.3f} V, current {amps:.3f} A")
    measured, samples = view.MeasureVoltageArray(dbus.Int16(args.samples), dbus.Int16(0), timeout=CALL_TIMEOUT_S)
    if not measured:
        print("Cannot measure the voltage waveform (the program shows why).", file=sys.stderr)
        return 1
    print(f"Voltage waveform, {len(samples)} samples:")
    for index, sample in enumerate(samples):
        print(f"{index}\t{sample:.3f}")
    return 0


if __name__ == "__main__":
    sys.exit(main())
