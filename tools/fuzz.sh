#!/usr/bin/env bash
# tools/fuzz.sh SECONDS: builds the libFuzzer harnesses in the AddressSanitizer tree
# (build-asan/, which clang compiles with the fuzzer's coverage; see tools/builds.sh) and runs
# them for SECONDS in all: half to the core, and the other half shared out among the load path,
# the shader compile step and the parser of breakpoint conditions. The core's half runs beside
# the other three, so on two cores the whole takes SECONDS / 2. Exits non-zero when any of them finds a crash, a
# hang, a leak or a broken check; the input that caused it is kept in
# build-asan/fuzz/findings/<harness>/ and the command that replays it is printed.
#
# FUZZ_JOBS=N runs N fuzzing processes per harness at once (default 1).
# Corpora grow in build-asan/fuzz/corpus/<harness>/ and are kept between runs. Seeds are made
# at run time: the program images of TINKERLOOM_ROMS_DIR (default ../shared/roms) behind a
# small run header, the names of the load path sandbox, and the repository's shaders.fx.
set -euo pipefail

root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
total="${1:-60}"
jobs="${FUZZ_JOBS:-1}"
roms="${TINKERLOOM_ROMS_DIR:-$root/../shared/roms}"
build="$root/build-asan"
work="$build/fuzz"
source "$root/tools/builds.sh"

if ! [[ "$total" =~ ^[0-9]+$ ]] || [ "$total" -lt 6 ]; then
    echo "usage: tools/fuzz.sh SECONDS (at least 6)" >&2
    exit 2
fi

configure_build asan >/dev/null
cmake --build "$build" --target tinkerloom_fuzzers -j "$(nproc)"

# Seeds ---------------------------------------------------------------------------------
make_core_seeds() {
    local seeds="$1" count=0
    mkdir -p "$seeds"
    if [ ! -d "$roms" ]; then
        echo "No program images at $roms: the core fuzzer starts from a few words of its own."
    else
        while IFS= read -r -d '' image; do
            count=$((count + 1))
            # Default settings, timers every 10 instructions.
            { printf '\x00\x09\x00\x00'; cat "$image"; } >"$seeds/program-$count"
            # Through a real file, platform byte 1, keys 5 and A pressed then 5 released.
            { printf '\x50\x09\x01\x03\x20\x00\x15\x40\x00\x1a\x80\x00\x05'; cat "$image"; } \
                >"$seeds/program-$count-keys"
        done < <(find "$roms" -type f \( -iname '*.ch8' -o -iname '*.sc8' -o -iname '*.mc8' \) -print0)
    fi
    # Programs that write their own code, under each rule set: FX55 over the next instruction,
    # FX33 over the next two words.
    local rules
    for rules in 0 1 2 3 4 5 6 7 8; do
        printf "\\x00\\x09\\x00\\x${rules}0\\x60\\x71\\x73\\x01\\x81\\x30\\xa2\\x0a\\xf1\\x55\\x62\\x00\\x61\\x33\\x72\\x01\\x12\\x02" \
            >"$seeds/self-writing-fx55-$rules"
        printf "\\x00\\x09\\x00\\x${rules}0\\x70\\x07\\xa2\\x06\\xf0\\x33\\x00\\x00\\x00\\x00\\x6a\\xff\\x12\\x00" \
            >"$seeds/self-writing-fx33-$rules"
    done
    # Each mode entered before the first instruction, on a program that draws and scrolls.
    local mode
    for mode in 0 1 2 3; do
        printf "\\x0$mode\\x0f\\x00\\x00\\x60\\x05\\x61\\x07\\xa2\\x00\\xd0\\x1f\\x00\\xc3\\x00\\xfb\\x70\\x01\\x12\\x04" \
            >"$seeds/mode-$mode"
    done
}

make_load_path_seeds() {
    local seeds="$1" route name index=0
    mkdir -p "$seeds"
    local names=("rom" "blank name.ch8" " leading blank" "trailing blank " 'say "hi".ch8'
        $'\xff\xfe\x80.ch8' $'line\nbreak' $'escape\e[31m' "empty" "noread" "largest"
        "toolarge" "dir" "dir/inside" "locked/inside" "fifo" "zero" "link" "loop" "dangling"
        "socket" "missing" "" '"')
    for name in "${names[@]}"; do
        for route in 0 1 2; do
            index=$((index + 1))
            printf "\\x0$route%s" "$name" >"$seeds/plain-$index"
            printf "\\x0$route\"%s\"" "$name" >"$seeds/quoted-$index"
            printf "\\x0$route\"%s" "$name" >"$seeds/open-quote-$index"
        done
    done
    # Arguments that the command line joins with blanks: "blank" "name.ch8".
    printf '\x00blank\x00name.ch8' >"$seeds/joined-arguments"
    printf '\x00"blank\x00name.ch8" tail' >"$seeds/joined-quoted"
    local deep="." level
    for level in a b c d e f; do
        deep="$deep/$(printf "%0.s$level" $(seq 1 200))"
    done
    printf '\x01%s/rom' "$deep" >"$seeds/deep-path"
    printf '\x02%s' "$(printf '%0.sx' $(seq 1 300))" >"$seeds/long-name"
}

make_shader_compile_seeds() {
    local seeds="$1" shaders="$root/resources/shaders.fx"
    mkdir -p "$seeds"
    { printf '\x80\x02\xe0\x01'; cat "$shaders"; } >"$seeds/shaders-640x480"
    { printf '\x80\x02\x00\x00'; cat "$shaders"; } >"$seeds/shaders-minimised"
    printf '\x80\x02\xe0\x01' >"$seeds/empty"
    # The shader corpus: every construct the check passes, and the mistakes next to them.
    local corpus_file
    for corpus_file in "$root"/tests/shader_corpus/*.fx; do
        { printf '\x80\x02\xe0\x01'; cat "$corpus_file"; } >"$seeds/corpus-$(basename "$corpus_file" .fx)"
    done
    { printf '\x80\x02\xe0\x01'; head -c 512 "$root/resources/icons/tinkerloom.svg" 2>/dev/null || true; } \
        >"$seeds/not-a-shader"
    { printf '\x80\x02\xe0\x01'; printf '\x00\x01\x02\xff\xfe\x7f\x80\x90%.0s' $(seq 1 64); } \
        >"$seeds/binary"
    # Control characters that the compiler quotes back in its message.
    printf '\x80\x02\xe0\x01\x1b[31m\x07 float4 vs_main() : SV_Position { return 0; }\n' \
        >"$seeds/control-characters"
    # Macros that double at every level: the compile has to be stopped.
    {
        printf '\x80\x02\xe0\x01#define A0 x\n'
        local level
        for level in $(seq 1 40); do
            printf '#define A%d (A%d+A%d)\n' "$level" $((level - 1)) $((level - 1))
        done
        printf 'float4 vs_main() : SV_Position { float x = 1; return A40; }\n'
    } >"$seeds/macro-doubling"
}

make_condition_seeds() {
    local seeds="$1" index=0 condition
    mkdir -p "$seeds"
    for condition in 'V3 == 0x10' 'I >= 0x300 && VF != 0' '[I+1] & 0x80 != 0 || !(PC < #2A4)' \
        'DT == 0 && ST > 0' 'keys[5] != 0' '(((V0 + 1) - V1) & 0xFF) == 2' 'stack[SP] == 0x200'; do
        index=$((index + 1))
        printf '%s' "$condition" >"$seeds/condition-$index"
    done
}

# Runs --------------------------------------------------------------------------------------
# run_fuzzer NAME SECONDS [FUZZER OPTIONS...]: one harness's run and its summary; fails when it
# found something.
run_fuzzer() {
    local name="$1" seconds="$2"
    shift 2
    local corpus="$work/corpus/$name" findings="$work/findings/$name" log="$work/logs/$name.log"
    local seeds="$work/seeds/$name"
    rm -rf "$seeds" "$findings"
    mkdir -p "$corpus" "$findings" "$(dirname "$log")"
    "make_${name}_seeds" "$seeds"
    local parallel=()
    if [ "$jobs" -gt 1 ]; then
        parallel=(-fork="$jobs" -ignore_crashes=0)
    fi
    printf '\n---- %s: %s s ----\n' "$name" "$seconds"
    local status=0
    (cd "$work" && "$build/bin/tinkerloom_fuzz_$name" -max_total_time="$seconds" \
        -artifact_prefix="$findings/" -print_final_stats=1 "${parallel[@]}" "$@" \
        "$corpus" "$seeds") >"$log" 2>&1 || status=$?
    # The first and last progress lines (with coverage and speed) and the final figures.
    grep -E "^#[0-9]+" "$log" | sed -n '1p;$p' || true
    grep -E "^(stat::|Done [0-9]+ runs)" "$log" | tail -n 6 || true
    # A child process (the bounded shader compile) can report a finding without ending the
    # fuzzer: every input kept in findings/ counts.
    if [ -n "$(ls -A "$findings")" ] && [ "$status" -eq 0 ]; then
        status=1
    fi
    if [ "$status" -ne 0 ]; then
        echo "FINDING in $name (exit $status); log: $log"
        grep -E 'ERROR|SUMMARY|fuzzer:|Test unit written' "$log" | head -n 20 || true
        local artifact
        for artifact in "$findings"/*; do
            [ -e "$artifact" ] || continue
            echo "replay: $build/bin/tinkerloom_fuzz_$name $artifact"
        done
        return 1
    fi
}

core_seconds=$((total / 2))
path_seconds=$(((total - core_seconds) / 3))
condition_seconds=$(((total - core_seconds) / 3))
shader_seconds=$((total - core_seconds - path_seconds - condition_seconds))

failed=0
core_summary="$work/logs/core.summary"
mkdir -p "$work/logs"
run_fuzzer core "$core_seconds" -max_len=8192 -timeout=30 -rss_limit_mb=4096 \
    >"$core_summary" 2>&1 &
core_fuzzer=$!
run_fuzzer load_path "$path_seconds" -max_len=4096 -timeout=30 -rss_limit_mb=4096 \
    -dict="$root/tests/fuzz/load_path.dict" || failed=1
run_fuzzer condition "$condition_seconds" -max_len=256 -timeout=30 -rss_limit_mb=4096 \
    -dict="$root/tests/fuzz/condition.dict" || failed=1
if [ -x "$build/bin/tinkerloom_fuzz_shader_compile" ]; then
    run_fuzzer shader_compile "$shader_seconds" -max_len=65536 -timeout=30 -rss_limit_mb=4096 \
        -dict="$root/tests/fuzz/hlsl.dict" || failed=1
else
    echo "The shader compile fuzzer was not built (no GUI libraries); skipped."
fi
wait "$core_fuzzer" || failed=1
cat "$core_summary"

if [ "$failed" -ne 0 ]; then
    echo "Fuzzing found faults."
    exit 1
fi
echo "Fuzzing found nothing in $total s."
