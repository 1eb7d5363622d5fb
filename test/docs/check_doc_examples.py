#!/usr/bin/env python3
"""Runs every acsrc-cli example of the documents, so none can go stale.

The examples are the lines that start with "acsrc-cli" in the code blocks of
README.md and docs/manual/*.md and in the .nf blocks of the man pages. Each
runs as written, from a scratch folder holding the files the examples name,
against:
  - the program's simulated source (--simulator, --io sim, file commands);
  - the fake GPIB libraries for --io vendor and ni (an emulated 5203B at
    zqib7 address 5 and gpib0 address 5);
  - acsrc-emu for serial ports (COM1 is its pseudo-terminal), raw sockets and
    Prologix adapters: the host, port and device names of the examples are
    swapped for the emulators' (SUBSTITUTIONS, each of which must be used).
A few examples name hours of measurements or a whole test suite; they run
with the shorter counts of SHORTER (each of which must be used too).
An example that runs until Ctrl+C (UNTIL_INTERRUPTED) gets SIGINT after
three seconds and must exit 130. A line with [ or | is a synopsis: its
command must exist.

Also checks that the man pages list every option and command that --help
prints, and that acsrc.1 names every ACSRC_* variable the sources read.

Usage: check_doc_examples.py SOURCE_DIR BUILD_DIR
"""

import json
import os
import pty
import re
import shlex
import shutil
import signal
import subprocess
import sys
import tempfile
from pathlib import Path

SOURCE = Path(sys.argv[1]).resolve()
BUILD = Path(sys.argv[2]).resolve()
CLI = BUILD / "acsrc-cli"
EMU = BUILD / "emulator/acsrc-emu"

# Addresses of real instruments in the examples -> the emulators'.
SUBSTITUTIONS = {
    "10.0.0.7::5025": "{tcp_host}::{tcp_port}",
    "127.0.0.1::5025": "{tcp_host}::{tcp_port}",
    "PROLOGIX/dev/ttyUSB0": "PROLOGIX{prologix_pty}",
    "PROLOGIX::127.0.0.1::1234": "PROLOGIX::{prologix_host}::{prologix_port}",
    # A source keeps an uploaded waveform for the next command; the fake GPIB
    # library lives only as long as one command, the emulator on the socket
    # longer.
    "--io vendor upload": "--resource TCPIP0::{tcp_host}::{tcp_port}::SOCKET upload",
    "--io vendor delete-waveform": "--resource TCPIP0::{tcp_host}::{tcp_port}::SOCKET delete-waveform",
    # A record's id is known only once a run has kept it: the newest one.
    "records show ID": "records show {record_id}",
    "records report ID": "records report {record_id}",
}

# Hours of real time -> seconds; the options and their syntax stay.
SHORTER = {
    "--interval 60 --count 1440": "--interval 1 --count 2",
    "--interval 5 --count 12": "--interval 1 --count 2",
    "--repeat 10": "--repeat 2",
}

# Examples that run until Ctrl+C: stopped after a few seconds, they must end
# with the interrupted status 130.
UNTIL_INTERRUPTED = ("--sync",)

# Files that examples read, made from the fixtures of the file readers.
FIXTURES = {
    "settings.set": "fuzz/corpus/set/simulated.set",
    "shape.wfm": "fuzz/corpus/wfm/sine.wfm",
    "surge.tls": "fuzz/corpus/tls/three_steps.tls",
    "list.tls": "fuzz/corpus/tls/three_steps.tls",
    "profile.mpf": "fuzz/corpus/mpf/three_steps.mpf",
}

failures = []


def newest_record_id(env):
    """The id of the newest test record the examples' runs kept ("" when none)."""
    listed = subprocess.run([str(CLI), "records", "list", "--json"], capture_output=True, text=True, env=env)
    records = json.loads(listed.stdout) if listed.returncode == 0 and listed.stdout.strip() else []
    return records[0]["id"] if records else ""


def fail(message):
    failures.append(message)
    print("FAIL: " + message, file=sys.stderr)


def markdown_examples(path):
    """acsrc-cli lines of indented and fenced code blocks."""
    examples = []
    fenced = False
    for number, line in enumerate(path.read_text(encoding="utf-8").splitlines(), 1):
        if line.lstrip().startswith("```"):
            fenced = not fenced
            continue
        code = fenced or line.startswith("    ")
        text = line.strip()
        if code and text.startswith("acsrc-cli"):
            examples.append((f"{path.relative_to(SOURCE)}:{number}", text))
    return examples


def man_examples(path):
    examples = []
    literal = False
    for number, line in enumerate(path.read_text(encoding="utf-8").splitlines(), 1):
        if line.startswith(".nf"):
            literal = True
        elif line.startswith(".fi"):
            literal = False
        elif literal and line.startswith("acsrc-cli"):
            examples.append((f"{path.name}:{number}", line.replace("\\-", "-")))
    return examples


def start_emulator(*options):
    process = subprocess.Popen([str(EMU), *options], stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, text=True)
    lines = [process.stdout.readline().strip() for _ in range(2)]
    return process, lines


def main():
    documents = [SOURCE / "README.md", *sorted((SOURCE / "docs/manual").glob("*.md"))]
    examples = [e for d in documents for e in markdown_examples(d)]
    examples += [e for page in sorted((BUILD / "man").glob("*.1")) for e in man_examples(page)]
    if len(examples) < 20:
        fail(f"only {len(examples)} examples found; the extraction is broken")

    work = Path(tempfile.mkdtemp(prefix="acsrc-doc-examples-"))
    emulators = []
    try:
        for name, fixture in FIXTURES.items():
            shutil.copy(SOURCE / fixture, work / name)
        plain, (tcp_line, serial_pty) = start_emulator("--tcp", "0", "--pty")
        emulators.append(plain)
        prologix, (prologix_line, prologix_pty) = start_emulator("--prologix", "--tcp", "0", "--pty", "--gpib",
                                                                 "5,12:5263")
        emulators.append(prologix)
        tcp_host, tcp_port = tcp_line.split()[1].rsplit(":", 1)
        prologix_host, prologix_port = prologix_line.split()[1].rsplit(":", 1)
        places = {"tcp_host": tcp_host, "tcp_port": tcp_port, "prologix_pty": prologix_pty,
                  "prologix_host": prologix_host, "prologix_port": prologix_port}

        env = dict(os.environ)
        env.update({
            "HOME": str(work / "home"),
            "XDG_CONFIG_HOME": str(work / "home/.config"),
            "ACSRC_DATA_DIR": str(BUILD / "data"),
            "ACSRC_VENDOR_LIBRARY": str(BUILD / "lib/libacsrc-fake-gpib-vendor.so"),
            "ACSRC_NI488_LIBRARY": str(BUILD / "lib/libacsrc-fake-gpib-ni488.so"),
            "ACSRC_FAKE_GPIB_DEVICES": "zqib7,5=5203B;gpib0,5=5203B",
            "ACSRC_COM1": serial_pty,
            "PATH": f"{BUILD}:{env.get('PATH', '')}",
        })
        used = set()
        seen = set()
        for place, text in examples:
            if "[" in text or "|" in text:
                word = text.split()[1]
                if subprocess.run([str(CLI), "help", word], capture_output=True, env=env).returncode != 0:
                    fail(f"{place}: the synopsis names no command: {text}")
                continue
            command = text
            if "records " in command and " ID" in command:
                places["record_id"] = newest_record_id(env)
            for table in (SUBSTITUTIONS, SHORTER):
                for old, new in table.items():
                    if old in command:
                        command = command.replace(old, new.format(**places))
                        used.add(old)
            if command in seen:
                continue
            seen.add(command)
            args = shlex.split(command)
            # A question (the manual PASS/FAIL) is answered y on a terminal.
            answers, terminal = pty.openpty()
            os.write(answers, b"y\n" * 20)
            interrupted = any(word in args for word in UNTIL_INTERRUPTED)
            try:
                process = subprocess.Popen([str(CLI), *args[1:]], cwd=work, env=env, stdin=terminal,
                                           stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True)
                if interrupted:
                    try:
                        process.wait(timeout=3)
                    except subprocess.TimeoutExpired:
                        process.send_signal(signal.SIGINT)
                try:
                    _, errors = process.communicate(timeout=240)
                except subprocess.TimeoutExpired:
                    process.kill()
                    _, errors = process.communicate()
            finally:
                os.close(answers)
                os.close(terminal)
            expected = 130 if interrupted else 0
            if process.returncode != expected:
                fail(f"{place}: `{text}` exited {process.returncode}, not {expected}:\n{errors.strip()}")
            else:
                print(f"ok  {place}: {command}")
        for old in set(SUBSTITUTIONS) | set(SHORTER):
            if old not in used:
                fail(f"no example uses \"{old}\" any more: take it out of the test's table")
    finally:
        for process in emulators:
            process.terminate()
            process.wait()
        shutil.rmtree(work, ignore_errors=True)

    check_man_pages()
    if failures:
        print(f"{len(failures)} failure(s)", file=sys.stderr)
        return 1
    print(f"{len(seen)} examples ran")
    return 0


def check_man_pages():
    """The man pages list every option and command of --help, and acsrc.1
    every ACSRC_* variable the programs read."""
    def page_text(name):
        return (BUILD / "man" / name).read_text(encoding="utf-8").replace("\\-", "-").replace("\\fB", "").replace(
            "\\fI", "").replace("\\fR", "")

    for program, page in ((CLI, "acsrc-cli.1"), (EMU, "acsrc-emu.1")):
        help_text = subprocess.run([str(program), "--help"], capture_output=True, text=True).stdout
        text = page_text(page)
        for option in sorted(set(re.findall(r"^  (?:-\w, )?(--[a-z0-9-]+)", help_text, re.M))):
            if option not in text:
                fail(f"{page} does not list {option}")
    cli_help = subprocess.run([str(CLI), "--help"], capture_output=True, text=True).stdout
    commands = re.search(r"^Commands.*?\n(.*?)\n\n", cli_help, re.S | re.M).group(1)
    for word in sorted(set(re.findall(r"^  ([a-z][a-z0-9-]*)", commands, re.M))):
        if not re.search(r"^" + re.escape(word) + r"\b", page_text("acsrc-cli.1"), re.M):
            fail(f"acsrc-cli.1 does not list the command {word}")

    variables = set()
    for folder in ("src", "tools", "emulator"):
        for path in (SOURCE / folder).rglob("*.[ch]*"):
            variables.update(re.findall(r"\"(ACSRC_[A-Z0-9_]+)\"", path.read_text(encoding="utf-8", errors="replace")))
    acsrc_page = page_text("acsrc.1")
    for variable in sorted(variables):
        if variable not in acsrc_page:
            fail(f"acsrc.1 does not describe the environment variable {variable}")
    for word in ("LAN", "Prologix", "ACSRC_COM", "dialout"):
        if word not in acsrc_page:
            fail(f"acsrc.1 does not mention {word}")


if __name__ == "__main__":
    sys.exit(main())
