#!/usr/bin/env bash
# The systemd unit as it is installed: BUILD installed into a root of its own beside the
# system's units, then systemd-analyze verify on it there (the program it starts must exist),
# and what it must say: restarted whatever the exit status, and the viewer in kiosk mode.
set -euo pipefail
build=$(realpath "$1")
root=$(mktemp -d)
trap 'rm -rf "$root"' EXIT

DESTDIR=$root cmake --install "$build" >/dev/null
unit=$(cd "$root" && find . -path '*/systemd/system/trevalo.service' | head -1)
[ -n "$unit" ] || { echo "unit verify: no trevalo.service installed" >&2; exit 1; }
unit=${unit#.}
# The units it names (the targets, getty@.service) are the system's own.
mkdir -p "$root/usr/lib/systemd" "$root/etc"
cp -a /usr/lib/systemd/system "$root/usr/lib/systemd/"

if ! report=$(systemd-analyze verify --man=no --root="$root" "$unit" 2>&1) ||
    grep -q trevalo <<<"$report"; then
    echo "unit verify: systemd-analyze verify fails on $unit:" >&2
    echo "$report" | grep trevalo >&2 || echo "$report" >&2
    exit 1
fi
grep -qx 'Restart=always' "$root$unit" || { echo "unit verify: no Restart=always" >&2; exit 1; }
grep -qE '^ExecStart=[^ ]*/trevalo -kiosk$' "$root$unit" ||
    { echo "unit verify: the viewer is not started in kiosk mode" >&2; exit 1; }
echo "unit verify: $unit passes systemd-analyze verify, restarts always, sets kiosk"
