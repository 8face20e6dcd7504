#!/usr/bin/env bash
# The installed package on its own: installs DEB with dpkg, moves the build tree and the source
# assets out of the way so that nothing of them can be used, runs the programs' --help,
# /usr/bin/trevalo-snapshot against an Xvnc on loopback (checks.sh, shared with the cross
# package's test) and /usr/bin/trevalo in a window under Xvfb, driven by a remote through a
# FIFO; then removes the package and puts them back. Run from the top of the tree; dpkg runs
# through sudo when not root.
set -euo pipefail
deb=$(realpath "$1")
top=$PWD
sudo=()
[ "$(id -u)" -eq 0 ] || sudo=(sudo)
for moved in build assets; do
    if [ -e "$top/$moved.away" ]; then
        echo "installed package: $top/$moved.away is in the way (left by an interrupted run?)" >&2
        exit 1
    fi
done
work=$(mktemp -d)
pids=()

cleanup() {
    exec 4>&- 2>/dev/null || true
    kill "${pids[@]}" 2>/dev/null || true
    wait 2>/dev/null || true
    for moved in build assets; do
        if [ -d "$top/$moved.away" ]; then mv "$top/$moved.away" "$top/$moved"; fi
    done
    "${sudo[@]}" dpkg --purge trevalo >/dev/null 2>&1 || true
    rm -rf "$work"
}
trap cleanup EXIT

# shellcheck source=checks.sh
. "$(dirname "$0")/checks.sh"

# One key record (struct input_event, 24 bytes on 64-bit Linux) and the report that ends it.
le16() { printf '\\x%02x\\x%02x' $(($1 & 255)) $(($1 >> 8 & 255)); }
le32() { printf '%s%s' "$(le16 $(($1 & 65535)))" "$(le16 $(($1 >> 16 & 65535)))"; }
remote_key() {
    local time=\\x00\\x00\\x00\\x00\\x00\\x00\\x00\\x00\\x00\\x00\\x00\\x00\\x00\\x00\\x00\\x00
    printf '%b' "$time$(le16 1)$(le16 "$1")$(le32 "$2")$time$(le16 0)$(le16 0)$(le32 0)" >&4
}
KEY_EXIT=174
KEY_KEYBOARD=374

"${sudo[@]}" dpkg -i "$deb" >/dev/null
mv "$top/build" "$top/build.away"
mv "$top/assets" "$top/assets.away"
check_files ""
systemd-analyze verify /usr/lib/systemd/system/trevalo.service >"$work/verify.log" 2>&1 ||
    fail "systemd-analyze verify fails on the installed unit"
check_programs /usr/bin

# The X server picks a free display number itself and writes it to fd 3.
Xvfb -screen 0 1280x720x24 -nolisten tcp -displayfd 3 3>"$work/tv-display" 2>"$work/Xvfb.log" &
pids+=($!)
wait_for "$work/tv-display" || fail "Xvfb did not start"
tv=:$(head -1 "$work/tv-display")

mkfifo "$work/remote"
# Held open for writing, so that the viewer never sees the remote's end.
exec 4<>"$work/remote"
mkdir -p "$work/config/cascade"
printf '[cascade]\ninput=%s\n' "$work/remote" >"$work/config/cascade/settings.ini"
(cd "$work" && DISPLAY=$tv XDG_CONFIG_HOME=$work/config XDG_PICTURES_DIR=$work \
    exec /usr/bin/trevalo "$server" >"$work/trevalo.log" 2>"$work/trevalo.err") &
viewer=$!
pids+=($viewer)
wait_for "$work/trevalo.log" "Setup video scaler OK" || fail "trevalo shows no desktop"
grep -qF "remote: remote ($work/remote)" "$work/trevalo.err" || fail "trevalo reads no remote"

# The on-screen keyboard needs the installed fonts and pictures; F12 saves what is shown.
remote_key $KEY_KEYBOARD 1
remote_key $KEY_KEYBOARD 0
sleep 0.5
DISPLAY=$tv xdotool mousemove 640 360 key F12
wait_for "$work/trevalo.log" "Screenshot saved to" || fail "trevalo saved no screenshot"
if grep -q "cannot" "$work/trevalo.err"; then fail "trevalo misses installed files"; fi

remote_key $KEY_EXIT 1
status=0
wait "$viewer" || status=$?
[ "$status" -eq 0 ] || fail "trevalo ended with status $status after KEY_EXIT"
echo "installed package: trevalo-snapshot and trevalo ran from /usr alone"
