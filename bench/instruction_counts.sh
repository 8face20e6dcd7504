#!/usr/bin/env bash
# The instructions the decoders take per update, counted by valgrind's callgrind in
# trevalo-decode-frames: an exact count of the instructions run, the same from run to run
# whatever else the machine is doing, unlike a time.
#
#   instruction_counts.sh PROGRAM                           the table, beside a box's budget
#   instruction_counts.sh PROGRAM ENCODING SIZE [FRAMES]    the instructions of FRAMES updates
#
# PROGRAM is trevalo-decode-frames. Only countedFrames is counted: not the making of the
# updates, nor the first update, which binds the library calls.
set -euo pipefail
program=$1
shift
# A Cortex-A53-class core at about 1.5 GHz has room for about 20 million instructions per
# 1920 x 1080 frame at 60 frames a second.
budget=20000000

count() {
    local out
    out=$(valgrind --tool=callgrind --collect-atstart=no --toggle-collect='*countedFrames*' \
        --callgrind-out-file=/dev/null "$program" --count "$@" 2>&1) || {
        echo "instruction_counts.sh: $program --count $* failed:" >&2
        echo "$out" >&2
        return 1
    }
    sed -n 's/^==[0-9]*== Collected : //p' <<<"$out"
}

# 1234567 as 1,234,567.
grouped() {
    sed ':a;s/\B[0-9]\{3\}\>/,&/;ta' <<<"$1"
}

table() {
    local sizes encodings size encoding n
    sizes=$("$program" --list | awk '{print $2}' | awk '!seen[$0]++')
    encodings=$("$program" --list | awk '{print $1}' | awk '!seen[$0]++')
    echo "Instructions per decoded update (callgrind, $(uname -m)), against a box's budget"
    printf '%-10s' encoding
    for size in $sizes; do printf '%14s' "$size"; done
    printf '%16s\n' "of the budget"
    for encoding in $encodings; do
        printf '%-10s' "$encoding"
        for size in $sizes; do
            n=$(count "$encoding" "$size")
            printf '%14s' "$(grouped "$n")"
        done
        # The last size is the full HD frame the budget is for.
        printf '%15s%%\n' $((n * 100 / budget))
    done
    printf '%-10s%*s%14s%15s%%\n' budget $((14 * ($(wc -w <<<"$sizes") - 1))) "" \
        "$(grouped $budget)" 100
}

if [ $# -eq 0 ]; then
    table
else
    count "$@"
fi
