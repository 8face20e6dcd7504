#!/usr/bin/env bash
# A cross build's package on this machine, without installing it: unpacks DEB into a scratch
# folder, checks its files and runs its programs from there, under the EMULATOR command
# (qemu-user): --help, and trevalo-snapshot against an Xvnc on loopback. What needs a display
# is left to the native package's test.
#   unpacked_programs.sh DEB [EMULATOR...]
set -euo pipefail
deb=$(realpath "$1")
shift
work=$(mktemp -d)
pids=()
trap 'kill "${pids[@]}" 2>/dev/null || true; wait 2>/dev/null || true; rm -rf "$work"' EXIT
# shellcheck source=checks.sh
. "$(dirname "$0")/checks.sh"

dpkg-deb -x "$deb" "$work/root"
check_files "$work/root"
check_programs "$work/root/usr/bin" "$@"
echo "package: the programs of $(basename "$deb") ran unpacked${1:+ under $1}"
