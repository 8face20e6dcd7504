# The checks that the package tests share, sourced by them: they need $work, a scratch folder,
# and the array pids, which the sourcing script ends on its way out.

fail() {
    echo "package: $*" >&2
    for log in "$work"/*.log "$work"/*.err; do
        [ -s "$log" ] && { echo "--- $log" >&2; tail -20 "$log" >&2; }
    done
    exit 1
}

# Waits up to 20 s for TEXT in FILE (any line when TEXT is empty).
wait_for() {
    local file=$1 text=${2:-}
    for _ in $(seq 200); do
        grep -qF -- "${text:-}" "$file" 2>/dev/null && [ -s "$file" ] && return 0
        sleep 0.1
    done
    return 1
}

# check_files ROOT: the files besides the programs are installed under ROOT (empty for /).
check_files() {
    local root=$1 file
    for file in /usr/share/man/man1/{trevalo,trevalo-servers,trevalo-snapshot}.1.gz \
        /usr/lib/systemd/system/trevalo.service /usr/share/applications/trevalo.desktop \
        /usr/share/trevalo/fonts/fonts.conf; do
        [ -f "$root$file" ] || fail "the package does not install $file"
    done
}

# check_programs BIN [RUNNER...]: the three programs in BIN, started by RUNNER (an emulator)
# when one is given, answer --help with their usage, and trevalo-snapshot takes an 800 x 600
# picture of an Xvnc on loopback, which it leaves running at $server.
check_programs() {
    local bin=$1 program
    shift
    for program in trevalo trevalo-servers trevalo-snapshot; do
        "$@" "$bin/$program" --help >"$work/help.log" 2>&1 || true
        grep -q "usage: " "$work/help.log" || fail "$program --help shows no usage"
    done
    # The X server picks a free display number itself and writes it to fd 3.
    Xvnc -geometry 800x600 -depth 24 -localhost -nolisten tcp -SecurityTypes None \
        -displayfd 3 3>"$work/vnc-display" 2>"$work/Xvnc.log" &
    pids+=($!)
    wait_for "$work/vnc-display" || fail "Xvnc did not start"
    server=127.0.0.1:$(head -1 "$work/vnc-display")
    "$@" "$bin/trevalo-snapshot" --out "$work/shot.png" --timeout 10 "$server" \
        >"$work/snapshot.log" 2>&1 || fail "trevalo-snapshot failed"
    # The PNG signature, then the header's width and height: the server's 800 x 600.
    [ "$(od -An -tx1 -j0 -N8 "$work/shot.png" | tr -d ' ')" = 89504e470d0a1a0a ] ||
        fail "trevalo-snapshot wrote no PNG"
    [ "$(od -An -tx1 -j16 -N8 "$work/shot.png" | tr -d ' ')" = 0000032000000258 ] ||
        fail "the snapshot is not 800 x 600"
}
