#!/bin/sh
# `lxi scpi` from Debian's lxi-tools, a client written elsewhere, talks to
# acsrc-emu: over a raw SCPI socket and over VXI-11 (found through the
# portmapper, so run this under with-rpcbind.sh). Usage: lxi_scpi_test.sh ACSRC-EMU
set -u
emu=$1
work=$(mktemp -d)
failures=0
emupid=
cleanup() {
  # SIGTERM, so that the emulator takes its entry out of the portmapper.
  if [ -n "$emupid" ]; then
    kill -TERM "$emupid" 2>/dev/null
    wait "$emupid" 2>/dev/null
  fi
  rm -rf "$work"
}
trap cleanup EXIT
trap 'exit 130' INT TERM

if ! command -v lxi >/dev/null 2>&1; then
  echo "lxi (lxi-tools) is not installed: scripts/setup installs it" >&2
  exit 1
fi

"$emu" --tcp 0 --vxi11 --serial LXI00042 >"$work/out" 2>"$work/err" &
emupid=$!
tries=0
until [ "$(grep -c . "$work/out")" -ge 2 ]; do
  tries=$((tries + 1))
  if [ "$tries" -gt 100 ] || ! kill -0 "$emupid" 2>/dev/null; then
    echo "acsrc-emu did not start:" >&2
    cat "$work/err" >&2
    exit 1
  fi
  sleep 0.05
done
tcpport=$(sed -n 's/^tcp 127\.0\.0\.1://p' "$work/out")
vxiline=$(sed -n 's/^vxi11 //p' "$work/out")
case $vxiline in
  127.0.0.1:[0-9]*) ;;
  *) echo "no vxi11 line in: $(cat "$work/out")" >&2; exit 1 ;;
esac

# expect NAME EXPECTED lxi-arguments...: the reply must be exactly EXPECTED.
expect() {
  name=$1 expected=$2
  shift 2
  actual=$(lxi scpi -t 3 "$@" 2>&1)
  if [ "$actual" = "$expected" ]; then
    echo "ok   $name"
  else
    echo "FAIL $name: lxi scpi $*"
    echo "     expected: $expected"
    echo "     actual:   $actual"
    failures=$((failures + 1))
  fi
}
raw() { expect "raw: $1" "$2" --raw -a 127.0.0.1 -p "$tcpport" "$3"; }
vxi() { expect "vxi11: $1" "$2" -a 127.0.0.1 "$3"; }

raw "identification" "ORBECK-TELLIMAR,5203B,LXI00042,E.01.04" "*IDN?"
raw "a setting" "" "VOLT 123.5"
raw "the setting read back" "123.5" "VOLT?"
raw "two queries in one message" "123.5;0" "VOLT?;:OUTP?"

vxi "identification" "ORBECK-TELLIMAR,5203B,LXI00042,E.01.04" "*IDN?"
vxi "the raw socket's setting seen over VXI-11" "123.5" "VOLT?"
vxi "a setting" "" "FREQ 400"
vxi "the setting read back" "400" "FREQ?"
vxi "options" "0" "*OPT?"
vxi "a value out of range" "" "VOLT 999"
vxi "its error" '-222,"Data out of range"' "SYST:ERR?"
vxi "an unknown command" "" "VOLT:BOGUS 3"
vxi "its error" '-113,"Undefined header"' "SYST:ERR?"
vxi "the error queue emptied" '0,"No error"' "SYST:ERR?"
# A malformed query gets no reply: lxi gives up after its timeout, and the
# source has queued the syntax error and then -420 for the read.
expect "vxi11: a read with nothing to say times out" "Error: Read error (timeout)
Error: Failed to receive message" -a 127.0.0.1 "*CLS;?" -t 1
vxi "the malformed query's error" '-102,"Syntax error"' "SYST:ERR?"
vxi "the unanswered read's error" '-420,"Query UNTERMINATED"' "SYST:ERR?"

if [ "$failures" -ne 0 ]; then
  echo "$failures check(s) failed; the emulator said:"
  cat "$work/err"
  exit 1
fi
echo "all checks passed"
