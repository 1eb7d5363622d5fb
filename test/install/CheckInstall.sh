#!/usr/bin/env bash
# Installs the build tree into a scratch prefix and checks that the installed
# program works from there: every file in place, the desktop entry, MIME XML,
# AppStream metadata and man pages valid, the D-Bus activation file naming
# the installed program, and the installed programs finding their own data
# and libraries from another working directory (never the build tree's).
# Usage: CheckInstall.sh BUILD_DIR
set -euo pipefail
build=$(cd "$1" && pwd)
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }

cmake --install "$build" --prefix "$tmp/usr" >/dev/null
prefix=$tmp/usr
libdir=$(cd "$prefix" && find lib* -maxdepth 2 -type d -name acsrc | head -n1)
[ -n "$libdir" ] || fail "no acsrc library folder under $prefix"

expected=(
  bin/acsrc bin/acsrc-cli bin/acsrc-emu
  "$libdir/libacsrc-fake-gpib-vendor.so" "$libdir/libacsrc-fake-gpib-ni488.so"
  share/acsrc/Voltage share/acsrc/Current share/acsrc/CSVoltage share/acsrc/CSCurrent share/acsrc/SqVoltage
  "share/acsrc/Voltage Harmonics" "share/acsrc/Voltage Harmonics Phase" "share/acsrc/Current Harmonics"
  "share/acsrc/Current Harmonic Phase" "share/acsrc/Neutral Current Harmonics"
  "share/acsrc/Neutral Current Harmonics Phase"
  share/applications/org.acsrc.acsrc.desktop
  share/icons/hicolor/scalable/apps/org.acsrc.acsrc.svg
  share/mime/packages/org.acsrc.acsrc.xml
  share/dbus-1/services/Tarvone.Document.service
  share/metainfo/org.acsrc.acsrc.metainfo.xml
  share/man/man1/acsrc.1.gz share/man/man1/acsrc-cli.1.gz share/man/man1/acsrc-emu.1.gz
  share/doc/acsrc/copyright share/doc/acsrc/changelog.gz
)
for size in 16 32 48 64 128 256; do
  expected+=("share/icons/hicolor/${size}x${size}/apps/org.acsrc.acsrc.png")
done
for file in "${expected[@]}"; do
  [ -s "$prefix/$file" ] || fail "not installed: $file"
done
for program in acsrc acsrc-cli acsrc-emu; do
  [ -x "$prefix/bin/$program" ] || fail "$program is not executable"
done
# The PNGs are real images of their size.
for size in 16 256; do
  file "$prefix/share/icons/hicolor/${size}x${size}/apps/org.acsrc.acsrc.png" | grep -q "PNG image data, $size x $size" ||
    fail "the ${size}px icon is not a $size x $size PNG"
done

desktop-file-validate "$prefix/share/applications/org.acsrc.acsrc.desktop"
xmllint --noout "$prefix/share/mime/packages/org.acsrc.acsrc.xml"
appstreamcli validate --no-net "$prefix/share/metainfo/org.acsrc.acsrc.metainfo.xml" >"$tmp/appstream.txt" ||
  fail "AppStream metadata: $(cat "$tmp/appstream.txt")"
# The window is shown under the menu entry: its class is the entry's.
grep -qx 'StartupWMClass=acsrc' "$prefix/share/applications/org.acsrc.acsrc.desktop" ||
  fail "the desktop entry has no StartupWMClass=acsrc"
# The bus starts the program that was installed, under this prefix.
grep -qx "Exec=$prefix/bin/acsrc --automation" "$prefix/share/dbus-1/services/Tarvone.Document.service" ||
  fail "activation file: $(cat "$prefix/share/dbus-1/services/Tarvone.Document.service")"
# Each of the four file types is declared with its pattern, and the desktop
# entry claims them all.
for pattern in set tls wfm mpf; do
  grep -q "<glob pattern=\"\*\.$pattern\"/>" "$prefix/share/mime/packages/org.acsrc.acsrc.xml" ||
    fail "no MIME type for *.$pattern"
done
types=$(xmllint --xpath '//*[local-name()="mime-type"]/@type' "$prefix/share/mime/packages/org.acsrc.acsrc.xml" |
        sed 's/ *type="\([^"]*\)"/\1;/g' | tr -d '\n ')
mimeline=$(sed -n 's/^MimeType=//p' "$prefix/share/applications/org.acsrc.acsrc.desktop")
[ "$types" = "$mimeline" ] || fail "desktop MimeType '$mimeline' differs from the MIME XML '$types'"

for page in acsrc acsrc-cli acsrc-emu; do
  warnings=$(LC_ALL=C.UTF-8 MANWIDTH=80 man --warnings -l "$prefix/share/man/man1/$page.1.gz" 2>&1 >"$tmp/$page.txt")
  [ -z "$warnings" ] || fail "man $page: $warnings"
  grep -q "^NAME" "$tmp/$page.txt" && grep -q "$page" "$tmp/$page.txt" || fail "man $page renders no NAME section"
done

# From another directory, with no data folder in the environment: the
# installed tool plays back the installed recordings...
mkdir "$tmp/elsewhere" "$tmp/home"
cd "$tmp/elsewhere"
export HOME=$tmp/home XDG_CONFIG_HOME=$tmp/home/.config
unset ACSRC_DATA_DIR ACSRC_VENDOR_LIBRARY ACSRC_NI488_LIBRARY
version=$(sed -n 's/^#define ACSRC_VERSION "\(.*\)"/\1/p' "$build/generated/AcsrcVersion.h")
for program in acsrc-cli acsrc-emu; do
  first=$("$prefix/bin/$program" --version | head -n1)
  [ "$first" = "$program $version" ] || fail "$program --version says '$first'"
done
first=$(QT_QPA_PLATFORM=offscreen "$prefix/bin/acsrc" --version 2>/dev/null | head -n1)
[ "$first" = "acsrc $version" ] || fail "acsrc --version says '$first'"
# The installed tool talks to the installed emulator over a raw socket.
coproc emu { exec "$prefix/bin/acsrc-emu" --tcp 0; }
read -r -t 10 listening <&"${emu[0]}" || fail "the installed acsrc-emu did not start"
idn=$("$prefix/bin/acsrc-cli" --resource "TCPIP0::127.0.0.1::${listening##*:}::SOCKET" idn) || idn=failed
kill "$emu_PID"; wait "$emu_PID" || true
grep -q '^ORBECK-TELLIMAR,5203B,EM000001' <<<"$idn" || fail "the installed programs did not talk: $idn"
lines=$("$prefix/bin/acsrc-cli" --simulator waveform voltage --points 5 | wc -l)
[ "$lines" -eq 5 ] || fail "the installed acsrc-cli printed $lines waveform lines, not 5"
# ... and only those: without the installed file it fails instead of falling
# back to the build tree.
mv "$prefix/share/acsrc/Voltage" "$tmp/Voltage.kept"
if "$prefix/bin/acsrc-cli" --simulator waveform voltage --points 5 >/dev/null 2>"$tmp/err"; then
  fail "the installed acsrc-cli read a recording that is not installed"
fi
grep -q 'Error fetching measured voltage waveform.' "$tmp/err" || fail "unexpected error: $(cat "$tmp/err")"
mv "$tmp/Voltage.kept" "$prefix/share/acsrc/Voltage"

# The installed fake GPIB library answers as an emulated source.
detected=$(ACSRC_FAKE_GPIB_DEVICES="zqib7,5=5203B" ACSRC_VENDOR_LIBRARY="$prefix/$libdir/libacsrc-fake-gpib-vendor.so" \
           ACSRC_NI488_LIBRARY="$tmp/none.so" "$prefix/bin/acsrc-cli" detect 2>/dev/null || true)
grep -q "zqib7 address 5: 5203B" <<<"$detected" || fail "the installed fake GPIB library was not detected: $detected"

# The installed program starts on the offscreen platform and shows its window.
QT_QPA_PLATFORM=offscreen ACSRC_SCREENSHOT="$tmp/window.png" timeout 60 "$prefix/bin/acsrc" >/dev/null 2>&1 ||
  fail "the installed acsrc did not start"
file "$tmp/window.png" | grep -q "PNG image data" || fail "the installed acsrc showed no window"
echo "install tree OK"
