#!/usr/bin/env bash
# A cross build's pictures against the native build's, byte for byte: what differs is a fault of
# the target's byte order or word size. Two checks:
#
#   same_pictures.sh frames NATIVE CROSS EMULATOR...
#       trevalo-decode-frames --pictures of both programs: every encoding's update of the
#       synthetic desktop, decoded and written as PNG
#   same_pictures.sh snapshots NATIVE CROSS TEST_DESKTOP EMULATOR...
#       trevalo-snapshot of both against one Xvnc on loopback showing the test desktop, in Raw,
#       RRE, CoRRE, Hextile and ZRLE
#
# NATIVE runs here, CROSS under the EMULATOR command.
set -euo pipefail
check=$1 native=$2 cross=$3
shift 3
work=$(mktemp -d)
pids=()
trap 'kill "${pids[@]}" 2>/dev/null || true; wait; rm -rf "$work"' EXIT

fail() {
    echo "same pictures: $*" >&2
    exit 1
}

# Compares the PNG files of two folders; says which differ.
compare() {
    local different=0 name
    for name in $(cd "$work/native" && ls); do
        cmp -s "$work/native/$name" "$work/cross/$name" || {
            echo "same pictures: $name differs from the native one" >&2
            different=1
        }
    done
    [ "$different" -eq 0 ] || exit 1
    echo "same pictures: $(ls "$work/native" | wc -l) pictures the same as the native ones"
}

frames() {
    local emulator=("$@")
    mkdir "$work/native" "$work/cross"
    "$native" --pictures "$work/native" >/dev/null || fail "the native pictures are not the desktop"
    # A picture that is not the desktop is said, and still compared.
    "${emulator[@]}" "$cross" --pictures "$work/cross" >/dev/null || true
    compare
}

# Waits up to 20 s for a line in FILE.
wait_for_line() {
    for _ in $(seq 200); do
        [ -s "$1" ] && return 0
        sleep 0.1
    done
    return 1
}

snapshots() {
    local desktop=$1
    shift
    local emulator=("$@")
    mkdir "$work/native" "$work/cross" "$work/config"
    # Xvnc picks a free display number itself and writes it to fd 3.
    Xvnc -geometry 640x480 -depth 24 -localhost -nolisten tcp -SecurityTypes None \
        -displayfd 3 3>"$work/display" 2>"$work/Xvnc.log" &
    pids+=($!)
    wait_for_line "$work/display" || fail "Xvnc did not start"
    local number
    number=$(head -1 "$work/display")
    DISPLAY=:$number "$desktop" >"$work/desktop.log" 2>&1 &
    pids+=($!)
    wait_for_line "$work/desktop.log" || fail "the test desktop did not start"
    mkdir -p "$work/config/cascade"
    export XDG_CONFIG_HOME=$work/config
    local encoding options zrle
    for encoding in raw rre corre hextile zrle; do
        # ZRLE comes first where the settings say so; the others by their options.
        zrle=false options=("-$encoding")
        [ "$encoding" = zrle ] && zrle=true options=()
        printf '[tv.trevalo.viewer]\nzrle=%s\n' "$zrle" >"$work/config/cascade/settings.ini"
        "$native" --out "$work/native/$encoding.png" "${options[@]}" "127.0.0.1:$number" \
            >"$work/native.log" 2>&1 || fail "the native trevalo-snapshot failed ($encoding)"
        "${emulator[@]}" "$cross" --out "$work/cross/$encoding.png" "${options[@]}" \
            "127.0.0.1:$number" >"$work/cross.log" 2>&1 || fail "trevalo-snapshot failed ($encoding)"
    done
    compare
}

case $check in
frames) frames "$@" ;;
snapshots) snapshots "$@" ;;
*) fail "no check $check" ;;
esac
