#!/usr/bin/python3
"""The automation server driven over a private session bus.

Runs inside dbus-run-session (the CTest test starts it with a bus
configuration whose only service folder is the build tree's activation
file). Starts `acsrc --automation` on the offscreen platform with the
emulated sources of the fake GPIB library behind the maker's library,
drives it with python3-dbus and reads what reached the emulated source from
the library's traffic log.

    automation_test.py ACSRC FAKE_VENDOR_LIBRARY XML_DIR EXAMPLE EMULATOR
"""

import math
import os
import signal
import subprocess
import sys
import tempfile
import threading
import time
import unittest
import xml.etree.ElementTree as ElementTree

import dbus

SERVICE = "Tarvone.Document"
CALL_TIMEOUT_S = 20
NOT_OPEN_TEXT = "Error: The connection to the AC Source has not been opened. Please check the IO settings."

ACSRC, FAKE_VENDOR, XML_DIR, EXAMPLE, EMULATOR = sys.argv[1:6]
WORK = tempfile.mkdtemp(prefix="acsrc-automation-")
GPIB_LOG = os.path.join(WORK, "gpib.log")
RUNTIME_DIR = os.path.join(WORK, "runtime")
os.mkdir(RUNTIME_DIR, 0o700)


def server_environment():
    env = dict(os.environ)
    env.update({
        "QT_QPA_PLATFORM": "offscreen",
        "XDG_CONFIG_HOME": os.path.join(WORK, "config"),
        "ACSRC_VENDOR_LIBRARY": FAKE_VENDOR,
        "ACSRC_FAKE_GPIB_DEVICES": "zqib7,5=5203B",
        "ACSRC_FAKE_GPIB_LOG": GPIB_LOG,
        "XDG_RUNTIME_DIR": RUNTIME_DIR,
    })
    return env


def wait_until(condition, seconds, what):
    deadline = time.monotonic() + seconds
    while time.monotonic() < deadline:
        if condition():
            return
        time.sleep(0.05)
    raise AssertionError(f"timed out waiting for {what}")


def bus_daemon():
    bus = dbus.SessionBus()
    return dbus.Interface(bus.get_object("org.freedesktop.DBus", "/org/freedesktop/DBus"), "org.freedesktop.DBus")


def has_owner():
    return bool(bus_daemon().NameHasOwner(SERVICE))


def process_gone(pid):
    try:
        with open(f"/proc/{pid}/stat") as stat:
            return stat.read().split(")")[-1].split()[0] in ("Z", "X")
    except FileNotFoundError:
        return True


def members(interface):
    """Methods with their (name, type, direction) arguments and properties with type and access."""
    methods = {}
    for method in interface.findall("method"):
        methods[method.get("name")] = [(arg.get("name"), arg.get("type"), arg.get("direction", "in"))
                                       for arg in method.findall("arg")]
    properties = {prop.get("name"): (prop.get("type"), prop.get("access")) for prop in interface.findall("property")}
    return methods, properties


def interface_of(xml_text, name):
    for interface in ElementTree.fromstring(xml_text).findall("interface"):
        if interface.get("name") == name:
            return interface
    raise AssertionError(f"no interface {name}")


class Server:
    """acsrc --automation as a child process of the test."""

    def __init__(self):
        self.stderr = open(os.path.join(WORK, "server.stderr"), "w+")
        self.process = subprocess.Popen([ACSRC, "--automation"], env=server_environment(), cwd=WORK,
                                        stdout=subprocess.DEVNULL, stderr=self.stderr)
        wait_until(lambda: self.process.poll() is not None or has_owner(), 30, "the server's bus name")
        if self.process.poll() is not None:
            raise AssertionError(f"the server ended with {self.process.returncode}: {self.errors()}")

    def errors(self):
        self.stderr.seek(0)
        return self.stderr.read()

    def stop(self):
        """SIGTERM; the server must end in order, with exit code 0."""
        self.process.send_signal(signal.SIGTERM)
        try:
            return self.process.wait(timeout=30)
        finally:
            if self.process.poll() is None:
                self.process.kill()
                self.process.wait()


class Automation(unittest.TestCase):
    server = None

    @classmethod
    def setUpClass(cls):
        cls.server = Server()
        bus = dbus.SessionBus()
        cls.document = dbus.Interface(bus.get_object(SERVICE, "/Document"), "Tarvone.Document")
        cls.view_object = bus.get_object(SERVICE, "/View")
        cls.view = dbus.Interface(cls.view_object, "Tarvone.View")
        cls.properties = dbus.Interface(cls.view_object, "org.freedesktop.DBus.Properties")

    @classmethod
    def tearDownClass(cls):
        code = cls.server.stop()
        if code != 0:
            raise AssertionError(f"the server ended with {code}: {cls.server.errors()}")

    def open(self, io_type, name, address=5, timeout=5000):
        return self.document.Open(dbus.Int16(io_type), name, dbus.Int16(address), dbus.Int16(timeout),
                                  timeout=CALL_TIMEOUT_S)

    def open_emulated_source(self):
        self.assertEqual(self.open(0, "zqib7"), True)

    def sent_after(self, action):
        """The messages that reached the emulated source while action ran."""
        start = os.path.getsize(GPIB_LOG) if os.path.exists(GPIB_LOG) else 0
        result = action()
        with open(GPIB_LOG) as log:
            log.seek(start)
            sent = [line.rstrip("\n").split(" -> ", 1)[1] for line in log if " -> " in line]
        return result, sent

    def assert_dbus_error(self, call, name, text):
        with self.assertRaises(dbus.DBusException) as caught:
            call()
        self.assertEqual(caught.exception.get_dbus_name(), name)
        self.assertEqual(caught.exception.get_dbus_message(), text)

    def test_introspection_lists_exactly_the_interfaces_members(self):
        for path, name, xml_file in (("/Document", "Tarvone.Document", "Tarvone.Document.xml"),
                                     ("/View", "Tarvone.View", "Tarvone.View.xml")):
            with self.subTest(path=path):
                live = subprocess.run(["gdbus", "introspect", "--session", "--dest", SERVICE, "--object-path", path,
                                       "--xml"], check=True, capture_output=True, text=True).stdout
                with open(os.path.join(XML_DIR, xml_file)) as stored:
                    expected = members(interface_of(stored.read(), name))
                self.assertEqual(members(interface_of(live, name)), expected)
                interfaces = {i.get("name") for i in ElementTree.fromstring(live).findall("interface")}
                self.assertEqual(interfaces - {name}, {"org.freedesktop.DBus.Introspectable",
                                                       "org.freedesktop.DBus.Properties",
                                                       "org.freedesktop.DBus.Peer"})

    def test_simulation_io_type_measures_zero(self):
        self.assertEqual(self.open(3, ""), True)
        self.assertEqual(tuple(self.document.MeasureVoltCurr(timeout=CALL_TIMEOUT_S)), (True, 0.0, 0.0))

    def test_set_output_above_the_maximum_sends_current_and_output_but_no_voltage(self):
        self.open_emulated_source()
        result, sent = self.sent_after(lambda: self.document.SetOutput(400.0, 2.5, dbus.Int16(1),
                                                                       timeout=CALL_TIMEOUT_S))
        # Then the main view reads the output back, so its next measurement
        # triggers at the voltage the source holds.
        read_back = ["Volt?", "Curr?", "Freq?", "Curr:Peak?", "Volt:Offset?", "OUTP:STAT?"]
        self.assertEqual(result, True)
        self.assertEqual(sent, ["curr:lev     2.500", "OUTP:STAT 1"] + read_back)
        result, sent = self.sent_after(lambda: self.document.SetOutput(115.0, 3.0, dbus.Int16(0),
                                                                       timeout=CALL_TIMEOUT_S))
        self.assertEqual(result, True)
        self.assertEqual(sent, ["volt   115.000", "curr:lev     3.000", "OUTP:STAT 0"] + read_back)

    def test_measure_volt_curr_reads_the_emulated_source(self):
        self.open_emulated_source()
        self.assertEqual(self.document.SetOutput(120.0, 5.0, dbus.Int16(1), timeout=CALL_TIMEOUT_S), True)
        (measured, volts, amps), sent = self.sent_after(lambda: self.document.MeasureVoltCurr(timeout=CALL_TIMEOUT_S))
        self.assertEqual(sent, ["Meas:Volt:AC?", "Fetch:Curr:AC?"])
        self.assertEqual(measured, True)
        self.assertAlmostEqual(volts, 120.0, delta=1.0)
        self.assertAlmostEqual(amps, 1.2, delta=0.05)  # 100 ohms

    def test_failed_open_leaves_an_unopened_source(self):
        self.assertEqual(self.open(0, "zqib9"), False)
        self.assertEqual(tuple(self.document.MeasureVoltCurr(timeout=CALL_TIMEOUT_S)), (False, 0.0, 0.0))
        self.assertEqual(self.document.SetOutput(100.0, 1.0, dbus.Int16(1), timeout=CALL_TIMEOUT_S), False)
        self.assert_dbus_error(lambda: self.document.Reset(timeout=CALL_TIMEOUT_S), "Tarvone.Document.Error.Failed",
                               NOT_OPEN_TEXT)
        # A successful open ends it.
        self.open_emulated_source()
        _, sent = self.sent_after(lambda: self.document.Reset(timeout=CALL_TIMEOUT_S))
        self.assertEqual(sent[:2], ["*RST", "ABORT"])
        self.assertIn("*IDN?", sent[2:])  # the views read the state again

    def test_open_refuses_bad_input(self):
        cases = [  # IO type, interface name, result
            (7, "zqib7", False),    # IO type outside 0 to 3
            (-1, "zqib7", False),
            (0, "z" * 255, False),  # the longest name the session takes: no such interface
        ]
        for io_type, name, result in cases:
            with self.subTest(io_type=io_type, length=len(name)):
                self.assertEqual(self.open(io_type, name), result)
        self.open_emulated_source()
        # Arguments the I/O configuration dialog would refuse are refused at
        # once, naming the argument, instead of hanging the caller on a box.
        refusals = [  # IO type, interface name, address, timeout, message
            (0, "z" * 256, 5, 5000, "The interface name has 256 characters; at most 255 are allowed."),
            (0, "zqib7", 31, 5000, "The argument address is 31; it must be 0 to 30."),
            (0, "zqib7", -1, 5000, "The argument address is -1; it must be 0 to 30."),
            (0, "zqib7", 5, -1, "The argument timeoutMs is -1; it must be 0 to 64000."),
            (0, "zqib7,9", 5, 5000,
             'The argument interfaceName "zqib7,9" holds a character that an interface name cannot have.'),
            (2, "/dev/ttyS0;*RST", 5, 5000,
             'The argument interfaceName "/dev/ttyS0;*RST" holds a character that an interface name cannot have.'),
            (4, "host name", 5, 5000,
             'The argument interfaceName "host name" holds a character that an interface name cannot have.'),
        ]
        for io_type, name, address, timeout, message in refusals:
            with self.subTest(name=name[:20], address=address, timeout=timeout):
                _, sent = self.sent_after(lambda: self.assert_dbus_error(
                    lambda: self.open(io_type, name, address, timeout), "org.freedesktop.DBus.Error.InvalidArgs",
                    message))
                self.assertEqual(sent, [])
        # The refused calls left the open source alone.
        self.assertEqual(self.document.MeasureVoltCurr(timeout=CALL_TIMEOUT_S)[0], True)
        # The LAN form "host/gpib0,5" keeps its comma.
        self.assertEqual(self.open(4, "127.0.0.1/gpib0,5", 5, 1000), False)

    def test_voltage_array_from_the_emulated_source(self):
        self.open_emulated_source()
        self.assertEqual(self.document.SetOutput(120.0, 5.0, dbus.Int16(1), timeout=CALL_TIMEOUT_S), True)
        runs = {}
        for unused in (0, 1, -32768, 32767):
            (measured, samples), sent = self.sent_after(
                lambda: self.view.MeasureVoltageArray(dbus.Int16(100), dbus.Int16(unused), timeout=CALL_TIMEOUT_S))
            self.assertEqual(measured, True)
            self.assertEqual(len(samples), 100)
            runs[unused] = (sent, [float(s) for s in samples])
        # The third parameter changes nothing that is sent (the samples
        # differ a little: each call takes a new acquisition).
        for unused, (sent, samples) in runs.items():
            with self.subTest(unused=unused):
                self.assertEqual(sent, runs[0][0])
                self.assertIn("volt:trig   120.000", sent)
                self.assertEqual(sent[-3:], ["form:data real;bord swap", "Fetch:arr:volt?", "form:data ascii"])
                # 120 V rms at 60 Hz sampled every 25 us, from the zero
                # crossing: 100 samples cover the first 2.5 ms of a sine of
                # 169.7 V peak, about 0 V to 144 V.
                self.assertLess(abs(samples[0]), 5)
                self.assertAlmostEqual(samples[-1], 169.7 * math.sin(2 * math.pi * 60 * 99 * 25e-6), delta=8)
                self.assertEqual(samples, sorted(samples))

    def test_voltage_array_over_a_raw_socket(self):
        # The source's block holds 4096 samples; the 100 asked for are its
        # first ones, and the rest of it does not become the next reply.
        emulator = subprocess.Popen([EMULATOR, "--tcp", "0"], stdout=subprocess.PIPE, text=True)
        try:
            address = emulator.stdout.readline().split()[1]
            self.assertEqual(self.open(4, address), True)
            self.assertEqual(self.document.SetOutput(120.0, 5.0, dbus.Int16(1), timeout=CALL_TIMEOUT_S), True)
            measured, samples = self.view.MeasureVoltageArray(dbus.Int16(100), dbus.Int16(0), timeout=CALL_TIMEOUT_S)
            self.assertEqual((measured, len(samples)), (True, 100))
            self.assertLess(abs(samples[0]), 5)
            self.assertAlmostEqual(samples[-1], 169.7 * math.sin(2 * math.pi * 60 * 99 * 25e-6), delta=8)
            measured, volts, _ = self.document.MeasureVoltCurr(timeout=CALL_TIMEOUT_S)
            self.assertEqual(measured, True)
            self.assertAlmostEqual(volts, 120.0, delta=1.0)
        finally:
            emulator.terminate()
            emulator.wait()
            emulator.stdout.close()

    def test_current_array_from_the_emulated_source(self):
        self.open_emulated_source()
        self.assertEqual(self.document.SetOutput(120.0, 5.0, dbus.Int16(1), timeout=CALL_TIMEOUT_S), True)
        measured, samples = self.view.MeasureCurrentArray(dbus.Int16(40), dbus.Int16(0), timeout=CALL_TIMEOUT_S)
        self.assertEqual((measured, len(samples)), (True, 40))
        self.assertLessEqual(max(abs(s) for s in samples), 1.2 * 2 ** 0.5 + 0.1)

    def test_array_methods_refuse_counts_below_one(self):
        self.open_emulated_source()
        for method in (self.view.MeasureVoltageArray, self.view.MeasureCurrentArray):
            for count in (0, -1, -32768):
                with self.subTest(method=method, count=count):
                    _, sent = self.sent_after(lambda: self.assert_dbus_error(
                        lambda: method(dbus.Int16(count), dbus.Int16(0), timeout=CALL_TIMEOUT_S),
                        "org.freedesktop.DBus.Error.InvalidArgs",
                        f"The number of samples is {count}; it must be 1 to 32767."))
                    self.assertEqual(sent, [])

    def test_view_scalar_measurements_and_reset(self):
        self.open_emulated_source()
        self.assertEqual(self.document.SetOutput(120.0, 5.0, dbus.Int16(1), timeout=CALL_TIMEOUT_S), True)
        volts, sent = self.sent_after(lambda: self.view.MeasureVoltage(timeout=CALL_TIMEOUT_S))
        self.assertEqual(sent, ["Meas:Volt:ACDC?"])
        self.assertAlmostEqual(volts, 120.0, delta=1.0)
        amps, sent = self.sent_after(lambda: self.view.MeasureCurrent(timeout=CALL_TIMEOUT_S))
        self.assertEqual(sent, ["Meas:Curr:ACDC?"])
        self.assertAlmostEqual(amps, 1.2, delta=0.05)
        _, sent = self.sent_after(lambda: self.view.Reset(timeout=CALL_TIMEOUT_S))
        self.assertEqual(sent, ["*RST"])

    def test_resource_id_reads_back_what_was_written(self):
        for text in ("GPIB0::5::INSTR", "Prüfstand 3 – 50 µs", ""):
            with self.subTest(text=text):
                self.properties.Set("Tarvone.View", "ResourceID", text)
                self.assertEqual(self.properties.Get("Tarvone.View", "ResourceID"), text)
                self.assertEqual(self.properties.GetAll("Tarvone.View"), {"ResourceID": text})

    def test_setting_resource_id_emits_properties_changed(self):
        # Line-buffered, so each signal's line arrives as it is printed; the
        # timer ends a monitor that waits in vain.
        monitor = subprocess.Popen(["stdbuf", "-oL", "gdbus", "monitor", "--session", "--dest", SERVICE,
                                    "--object-path", "/View"], stdout=subprocess.PIPE, stderr=subprocess.DEVNULL,
                                   text=True)
        watchdog = threading.Timer(CALL_TIMEOUT_S, monitor.kill)
        watchdog.start()
        try:
            # The monitor subscribes once it knows the name's owner.
            self.assertRegex(monitor.stdout.readline(), "^Monitoring signals")
            self.assertRegex(monitor.stdout.readline(), "^The name Tarvone.Document is owned by ")
            time.sleep(0.5)
            self.properties.Set("Tarvone.View", "ResourceID", "Bench 7")
            self.properties.Set("Tarvone.View", "ResourceID", "Bench 7")  # unchanged: no signal
            self.properties.Set("Tarvone.View", "ResourceID", "")
            lines = []
            while len(lines) < 2:
                line = monitor.stdout.readline()
                if not line:
                    break
                if line.startswith("/View:"):  # the monitor also says who owns the name
                    lines.append(line.strip())
        finally:
            watchdog.cancel()
            monitor.kill()
            monitor.wait()
            monitor.stdout.close()
        self.assertEqual(lines, [
            "/View: org.freedesktop.DBus.Properties.PropertiesChanged ('Tarvone.View', {'ResourceID': <'Bench 7'>}, "
            "@as [])",
            "/View: org.freedesktop.DBus.Properties.PropertiesChanged ('Tarvone.View', {'ResourceID': <''>}, @as [])",
        ])

    def test_second_start_hands_over_to_the_running_server(self):
        owner = bus_daemon().GetNameOwner(SERVICE)
        second = subprocess.run([ACSRC, "--automation"], env=server_environment(), cwd=WORK,
                                capture_output=True, text=True, timeout=30)
        self.assertEqual(second.returncode, 0)
        self.assertEqual(second.stderr, "acsrc: an automation server (Tarvone.Document) is already running on the "
                                        "session bus; its clients are served there.\n")
        self.assertEqual(bus_daemon().GetNameOwner(SERVICE), owner)

    def test_example_client_prints_the_waveform(self):
        example = subprocess.run([sys.executable, EXAMPLE, "--open", "0", "zqib7", "5", "--samples", "12"],
                                 capture_output=True, text=True, timeout=60)
        self.assertEqual(example.returncode, 0, example.stderr)
        lines = example.stdout.splitlines()
        self.assertRegex(lines[0], r"^Voltage 1[12]\d\.\d{3} V, current 1\.\d{3} A$")
        self.assertEqual(lines[1], "Voltage waveform, 12 samples:")
        self.assertEqual([line.split("\t")[0] for line in lines[2:]], [str(i) for i in range(12)])
        for line in lines[2:]:
            self.assertRegex(line, r"^\d+\t-?\d+\.\d{3}$")


class WaitingForTheUser(unittest.TestCase):
    """A view method whose failure waits for the user to answer its message."""

    def test_other_calls_are_refused_until_the_message_is_answered(self):
        server = Server()
        waiting = None
        try:
            document = dbus.Interface(dbus.SessionBus().get_object(SERVICE, "/Document"), "Tarvone.Document")
            self.assertEqual(document.Open(dbus.Int16(0), "zqib9", dbus.Int16(5), dbus.Int16(5000)), False)
            # MeasureVoltage fails and its message waits; nobody answers it.
            waiting = subprocess.Popen(["gdbus", "call", "--session", "--dest", SERVICE, "--object-path", "/View",
                                        "--method", "Tarvone.View.MeasureVoltage", "--timeout", "60"],
                                       stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True)
            refusal = []

            def refused():
                try:
                    document.MeasureVoltCurr(timeout=CALL_TIMEOUT_S)
                except dbus.DBusException as error:
                    refusal.append(error)
                    return True
                return False
            wait_until(refused, 30, "a refused call")
            self.assertEqual(refusal[0].get_dbus_name(), "Tarvone.Document.Error.Busy")
            self.assertEqual(refusal[0].get_dbus_message(), "Another automation call is still running: the program "
                                                            "waits for its user to answer a message.")
            # The server ends in order even now, and the waiting call gets its
            # neutral result.
            self.assertEqual(server.stop(), 0, server.errors())
            out, _ = waiting.communicate(timeout=30)
            self.assertEqual(out, "(0.0,)\n")
        finally:
            if server.process.poll() is None:
                server.process.kill()
                server.process.wait()
            if waiting and waiting.poll() is None:
                waiting.kill()
                waiting.wait()


class Activation(unittest.TestCase):
    """The bus starts the server by its name from the activation file."""

    def test_bus_starts_the_server_by_name(self):
        self.assertFalse(has_owner())
        view = dbus.SessionBus().get_object(SERVICE, "/View")
        properties = dbus.Interface(view, "org.freedesktop.DBus.Properties")
        self.assertEqual(properties.Get("Tarvone.View", "ResourceID", timeout=60), "")
        pid = int(bus_daemon().GetConnectionUnixProcessID(SERVICE))
        try:
            with open(f"/proc/{pid}/cmdline", "rb") as cmdline:
                self.assertEqual(cmdline.read().split(b"\0")[1:3], [b"--automation", b""])
        finally:
            os.kill(pid, signal.SIGTERM)
            wait_until(lambda: process_gone(pid), 30, "the activated server to end")
        self.assertFalse(has_owner())


if __name__ == "__main__":
    unittest.main(argv=[sys.argv[0], "-v"])
