#!/usr/bin/env bash
# Builds the Debian package from the build tree with cpack and checks it as a
# distribution would: lintian without errors, prefix /usr, stripped
# programs, the machine-readable copyright and the changelog, compressed man
# pages, valid AppStream metadata, the Suggests, and the D-Bus activation
# file naming /usr/bin/acsrc. Prints lintian's and appstreamcli's findings.
# Usage: CheckPackage.sh BUILD_DIR
set -euo pipefail
build=$(cd "$1" && pwd)
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }

cpack -G DEB -B "$tmp/out" --config "$build/CPackConfig.cmake" >"$tmp/cpack.log" 2>&1 ||
  { cat "$tmp/cpack.log"; fail "cpack failed"; }
deb=$(find "$tmp/out" -maxdepth 1 -name 'acsrc_*.deb' | head -n1)
[ -n "$deb" ] || fail "cpack made no acsrc_*.deb"
echo "package: $(basename "$deb")"

fields=$(dpkg-deb --field "$deb")
grep -qx 'Suggests: rpcbind, python3-dbus' <<<"$fields" || fail "Suggests is not 'rpcbind, python3-dbus': $fields"
grep -qx 'Section: electronics' <<<"$fields" || fail "no Section: electronics"
grep -q '^Depends: .*libqt6widgets6' <<<"$fields" || fail "Depends lacks the Qt libraries: $fields"

dpkg-deb --extract "$deb" "$tmp/root"
outside=$(cd "$tmp/root" && find . -mindepth 1 -maxdepth 1 ! -name usr)
[ -z "$outside" ] || fail "files outside /usr: $outside"
for program in acsrc acsrc-cli acsrc-emu; do
  file "$tmp/root/usr/bin/$program" | grep -q ', stripped' || fail "/usr/bin/$program is not stripped"
done
for page in acsrc acsrc-cli acsrc-emu; do
  gzip -t "$tmp/root/usr/share/man/man1/$page.1.gz" || fail "man page $page.1.gz is not gzip"
done
[ -z "$(find "$tmp/root/usr/share/man" -name '*.1')" ] || fail "an uncompressed man page is packaged"
doc=$tmp/root/usr/share/doc/acsrc
head -n1 "$doc/copyright" | grep -q '^Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/' ||
  fail "copyright is not in the machine-readable format"
zcat "$doc/changelog.gz" | head -n1 | grep -q "^acsrc ($(dpkg-deb --field "$deb" Version))" ||
  fail "the changelog's first entry is not this version"
grep -qx 'Exec=/usr/bin/acsrc --automation' "$tmp/root/usr/share/dbus-1/services/Tarvone.Document.service" ||
  fail "activation file: $(cat "$tmp/root/usr/share/dbus-1/services/Tarvone.Document.service")"

echo "appstreamcli validate:"
appstreamcli validate --no-net --pedantic "$tmp/root/usr/share/metainfo/org.acsrc.acsrc.metainfo.xml" ||
  fail "the AppStream metadata is not valid"

echo "lintian:"
lintian --fail-on error --tag-display-limit 0 "$deb" || fail "lintian reports errors"
echo "package OK"
