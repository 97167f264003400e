#!/bin/sh
# compare-cli.sh OLD_BUILD NEW_BUILD OUTDIR: runs the same encoder-cli
# commands of each build against a fresh virtual encoder (the new build's
# encoder-sim for both) and keeps stdout, stderr and the exit status; then
# prints every difference. For a check that a change keeps the CLI's output,
# e.g. against a build of the revision before it in another worktree.
set -u
old=$1 new=$2 out=$3
mkdir -p "$out"
# The new build records every change in the data folder: keep it here.
export XDG_DATA_HOME="$out/data" HOME="$out/home"
mkdir -p "$XDG_DATA_HOME" "$HOME"
sim=$new/tools/encoder-sim/encoder-sim
# Erased preset registers, as on a fresh unit.
printf '0x13 0xFFFF\n0x14 0xFFFF\n' > "$out/erased.regs"
for side in old new; do
    if [ "$side" = old ]; then build=$old; else build=$new; fi
    cli=$build/src/cli/encoder-cli
    i=0
    for cmd in "read" "read --json" "write $out/good.json" "write $out/changed.json" \
               "set baud=115200" "set resolution=4096" "preset 5" "read" "preset 99999999999" \
               "write $out/missing.json" "set nosuch=1" "frobnicate" \
               "--trace read" "--trace preset 5" "--trace write $out/changed.json" \
               "erased: read" "erased: read --json" "erased: write $out/good.json" \
               "erased: set resolution=4096" "erased: preset 0"; do
        i=$((i + 1))
        # A fresh encoder for every command, still (no --step).
        regs=""
        run=$cmd
        case $cmd in
        "erased: "*) regs="--registers $out/erased.regs"; run=${cmd#erased: } ;;
        esac
        # shellcheck disable=SC2086
        $sim --step 0 $regs > "$out/sim.$side.$i" 2>&1 &
        pid=$!
        while ! grep -q /dev/ "$out/sim.$side.$i" 2>/dev/null; do sleep 0.05; done
        dev=$(grep -o '/dev/[^ ]*' "$out/sim.$side.$i" | head -n 1)
        if [ ! -s "$out/good.json" ]; then
            "$cli" --port "$dev" read --json > "$out/good.json" 2>/dev/null
            sed 's/"resolution": *[0-9]*/"resolution": 2048/' "$out/good.json" > "$out/changed.json"
        fi
        # shellcheck disable=SC2086
        "$cli" --port "$dev" $run > "$out/$side.$i.out" 2> "$out/$side.$i.err"
        echo $? > "$out/$side.$i.rc"
        echo "$cmd" > "$out/cmd.$i"
        kill "$pid"; wait "$pid" 2>/dev/null
        # Trace lines carry their time: keep what and in which order.
        sed -i -e "s|$dev|DEV|g" -e 's/^ *[0-9]* ms  /T  /' "$out/$side.$i.out" "$out/$side.$i.err"
    done
done
for c in "$out"/cmd.*; do
    i=${c##*.}
    for k in out err rc; do
        if ! cmp -s "$out/old.$i.$k" "$out/new.$i.$k"; then
            echo "### $(cat "$c") [$k] differs"
            diff "$out/old.$i.$k" "$out/new.$i.$k"
        fi
    done
done
