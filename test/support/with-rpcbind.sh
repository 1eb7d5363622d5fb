#!/bin/sh
# Runs a command with a portmapper answering on 127.0.0.1: when none runs,
# Debian's rpcbind is started for the command's duration and stopped after
# it, so nothing is left behind. Exits 77 (a skipped test) when no
# portmapper can be had: rpcbind missing, or not ours to start.
PATH=$PATH:/usr/sbin:/sbin
# One portmapper serves the whole machine: tests of other build trees (the
# sanitizer build, another clone) wait for the lock instead of unsetting each
# other's registrations.
if [ -z "${ACSRC_PORTMAPPER_LOCKED:-}" ] && command -v flock >/dev/null 2>&1; then
  ACSRC_PORTMAPPER_LOCKED=1 exec flock /tmp/acsrc-portmapper.lock "$0" "$@"
fi
if rpcinfo -p 127.0.0.1 >/dev/null 2>&1; then
  exec "$@"
fi
if ! command -v rpcbind >/dev/null 2>&1; then
  echo "with-rpcbind: no portmapper runs and rpcbind is not installed (scripts/setup installs it)" >&2
  exit 77
fi
if [ "$(id -u)" -ne 0 ]; then
  echo "with-rpcbind: no portmapper runs and only root may start rpcbind" >&2
  exit 77
fi
rpcbind -f &
pid=$!
trap 'kill "$pid" 2>/dev/null; wait "$pid" 2>/dev/null' EXIT
trap 'exit 130' INT TERM
tries=0
until rpcinfo -p 127.0.0.1 >/dev/null 2>&1; do
  tries=$((tries + 1))
  if [ "$tries" -gt 100 ] || ! kill -0 "$pid" 2>/dev/null; then
    echo "with-rpcbind: rpcbind did not come up" >&2
    exit 1
  fi
  sleep 0.05
done
"$@"
status=$?
exit "$status"
