#!/usr/bin/env bash
# Fuzzes every reader of outside input for SECONDS, all targets at once, and fails on any
# finding. Builds with clang, AddressSanitizer and UBSan in build-fuzz/, apart from ./test.sh's
# build. The corpus starts from seeds made afresh from the test generators and keeps what earlier
# runs found (build-fuzz/fuzz-corpus/); findings land in build-fuzz/fuzz-findings/<reader>/.
set -euo pipefail
if [ $# -ne 1 ] || ! [[ $1 =~ ^[1-9][0-9]*$ ]]; then
    echo "usage: $0 SECONDS" >&2
    exit 2
fi
seconds=$1
cd "$(dirname "$0")/.."
source scripts/packages.sh
halvea_install_packages

build="build-fuzz"
CC=clang CXX=clang++ cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DHALVEA_FUZZ=ON >/dev/null
cmake --build "$build" --target fuzz_all

export QT_QPA_PLATFORM=offscreen
seeds="$build/fuzz-seeds"
names=$("$build/fuzz/fuzz_seeds" "$seeds")
mapfile -t readers <<<"$names"
logs="$build/fuzz-logs"
rm -rf "$logs"
mkdir -p "$logs"

declare -A pids
for reader in "${readers[@]}"; do
    corpus="$build/fuzz-corpus/$reader"
    findings="$build/fuzz-findings/$reader"
    mkdir -p "$corpus" "$findings"
    dict=()
    case $reader in
    photo_* | clipboard) ;;
    *) dict=(-dict=fuzz/json.dict) ;;
    esac
    # A picture may legitimately take a few seconds to decode; a minute is a hang.
    "$build/fuzz/fuzz_$reader" -max_total_time="$seconds" -timeout=60 -rss_limit_mb=2560 \
        -print_final_stats=1 -artifact_prefix="$findings/" "${dict[@]}" "$corpus" "$seeds/$reader" \
        >"$logs/$reader.log" 2>&1 &
    pids[$reader]=$!
done

figure() { sed -n "s/^stat::$2: *//p" "$logs/$1.log"; }
failed=()
printf '%-16s %12s %8s %7s  %s\n' reader executions "exec/s" corpus result
for reader in "${readers[@]}"; do
    result=ok
    wait "${pids[$reader]}" || { result="FINDING, see $logs/$reader.log"; failed+=("$reader"); }
    printf '%-16s %12s %8s %7s  %s\n' "$reader" "$(figure "$reader" number_of_executed_units)" \
        "$(figure "$reader" average_exec_per_sec)" \
        "$(find "$build/fuzz-corpus/$reader" -type f | wc -l)" "$result"
done

if [ ${#failed[@]} -gt 0 ]; then
    for reader in "${failed[@]}"; do
        echo "== $reader" >&2
        grep -E -A12 '^==[0-9]+==ERROR|^broken promise|^SUMMARY|uncaught exception' \
            "$logs/$reader.log" | head -40 >&2 || true
    done
    exit 1
fi
