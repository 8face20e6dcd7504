#!/usr/bin/env bash
# Runs every fuzz target built in BUILD for SECONDS, as many at a time as there are cores, each
# over a working corpus kept in the build folder between runs and over its committed seeds (when
# it has any); then prints the
# executions and the coverage of each. Exits 1 when a target failed; the input that made it
# fail is in BUILD/crashes/, its report in BUILD/fuzz-logs/.
# Usage: tests/fuzz/run_fuzzers.sh BUILD SECONDS
set -euo pipefail
build=$1
seconds=$2
seeds=$(cd "$(dirname "$0")" && pwd)/corpus
mapfile -t targets < <(cd "$build/tests/fuzz" && ls -- *_fuzzer | sed 's/_fuzzer$//')
mkdir -p "$build/corpus" "$build/crashes" "$build/fuzz-logs"
# The targets' scratch folders on tmpfs when there is one, so that the store's durable saves cost
# little.
if [ -d /dev/shm ] && [ -w /dev/shm ]; then
    export TMPDIR=/dev/shm
fi

# Longest input: the server streams, ZRLE tiles and Tight rectangles need room for whole updates,
# the rest are short texts.
max_len() {
    case $1 in
    server_messages | connection_setup | zrle | tight) echo 16384 ;;
    *) echo 4096 ;;
    esac
}

# fuzz_one NAME: one target; its exit status lands beside its log.
fuzz_one() {
    local name=$1 status=0 corpora=("$build/corpus/$name")
    mkdir -p "${corpora[0]}"
    [ -d "$seeds/$name" ] && corpora+=("$seeds/$name")
    "$build/tests/fuzz/${name}_fuzzer" -max_total_time="$seconds" -max_len="$(max_len "$name")" \
        -print_final_stats=1 -artifact_prefix="$build/crashes/$name-" \
        "${corpora[@]}" >"$build/fuzz-logs/$name.log" 2>&1 || status=$?
    echo "$status" >"$build/fuzz-logs/$name.status"
}

for name in "${targets[@]}"; do
    while [ "$(jobs -rp | wc -l)" -ge "$(nproc)" ]; do
        wait -n || true
    done
    echo "Fuzzing $name for $seconds s"
    fuzz_one "$name" &
done
wait

# The last "#runs ... cov: N ft: N corp: N/size" line of a log, as "runs cov ft corp".
final_counts() {
    grep -E '^#[0-9]+' "$1" | tail -1 |
        sed -E 's/^#([0-9]+).*cov: ([0-9]+) ft: ([0-9]+) corp: ([0-9]+).*/\1 \2 \3 \4/'
}

failed=0
printf '%-18s %12s %8s %8s %8s  %s\n' target executions coverage features corpus result
for name in "${targets[@]}"; do
    log=$build/fuzz-logs/$name.log
    read -r runs cov ft corp <<<"$(final_counts "$log")" || true
    result=ok
    if [ "$(cat "$build/fuzz-logs/$name.status")" != 0 ]; then
        result="FAILED (see $log)"
        failed=1
    fi
    printf '%-18s %12s %8s %8s %8s  %s\n' "$name" "${runs:-?}" "${cov:-?}" "${ft:-?}" "${corp:-?}" \
        "$result"
done
exit $failed
