#!/bin/sh
# The table of `sh bench/run.sh --view`: from its raw files in OUT, the CPU of
# the window polling with its live position view open against the window
# alone (under Xvfb with its X server's CPU), and the view's resident memory
# over the long runs.
#
#   sh bench/view-report.sh OUT ROUNDS
set -eu
out=$1
rounds=$2

# "round where prog cpu-seconds-a-minute", one line per instance.
r=1
: >"$out/view-cpu.txt"
while [ "$r" -le "$rounds" ]; do
    awk -v r="$r" '
        FILENAME ~ /instances/ { if ($1 == r) { where[$6] = $3; prog[$6] = $4; x[$6] = $7 } next }
        FILENAME ~ /start/ && $3 != "task" && $2 != "machine" && $3 != "gone" { t0[$2] = $1; c0[$2] = $3 }
        FILENAME ~ /end/ && $3 != "task" && $2 != "machine" && $3 != "gone" { t1[$2] = $1; c1[$2] = $3 }
        END {
            for (p in where) {
                if (!(p in c0) || !(p in c1)) continue
                cpu = c1[p] - c0[p]
                q = x[p]
                if (q != "-") { if (!(q in c0) || !(q in c1)) continue; cpu += c1[q] - c0[q] }
                printf "%d %s %s %.4f\n", r, where[p], prog[p], cpu / 1e9 * 60 / (t1[p] - t0[p])
            }
        }' "$out/instances.txt" "$out/probe$r-start.txt" "$out/probe$r-end.txt" >>"$out/view-cpu.txt"
    r=$((r + 1))
done

awk '
    function median(list, n,    i, j, t) {
        for (i = 2; i <= n; i++)
            for (j = i; j > 1 && list[j - 1] > list[j]; j--) { t = list[j]; list[j] = list[j - 1]; list[j - 1] = t }
        return n % 2 ? list[(n + 1) / 2] : (list[n / 2] + list[n / 2 + 1]) / 2
    }
    { key = $1 " " $2 " " $3; n[key]++; v[key, n[key]] = $4; all[$2 " " $3, ++m[$2 " " $3]] = $4
      rounds[$1] = 1 }
    END {
        print "| Target | with the view open | the window alone | ratio (rounds) | Verdict |"
        print "|---|---|---|---|---|"
        split("off x", wheres, " ")
        for (w = 1; w <= 2; w++) {
            where = wheres[w]
            nr = 0
            for (r in rounds) {
                k1 = r " " where " view"; k0 = r " " where " tool"
                if (!(k1 in n) || !(k0 in n)) continue
                delete a; delete b
                for (i = 1; i <= n[k1]; i++) a[i] = v[k1, i]
                for (i = 1; i <= n[k0]; i++) b[i] = v[k0, i]
                ratio[++nr] = median(a, n[k1]) / median(b, n[k0])
            }
            if (nr == 0) continue
            lo = hi = ratio[1]
            for (i = 2; i <= nr; i++) { if (ratio[i] < lo) lo = ratio[i]; if (ratio[i] > hi) hi = ratio[i] }
            rmed = median(ratio, nr)
            for (s = 0; s < 2; s++) {
                prog = s ? "tool" : "view"; k = where " " prog
                delete c
                for (i = 1; i <= m[k]; i++) c[i] = all[k, i]
                lo_c = hi_c = c[1]
                for (i = 2; i <= m[k]; i++) { if (c[i] < lo_c) lo_c = c[i]; if (c[i] > hi_c) hi_c = c[i] }
                cell[s] = sprintf("%.3f (%.3f–%.3f) s/min", median(c, m[k]), lo_c, hi_c)
            }
            name = where == "x" ? "under Xvfb, window + its X server" : "offscreen"
            printf "| CPU polling a moving encoder %s, view open ≤ 1.15 × the window alone | %s | %s | %.2f (%.2f–%.2f) | %s |\n",
                name, cell[0], cell[1], rmed, lo, hi, rmed <= 1.15 ? "met" : "**missed**"
        }
    }' "$out/view-cpu.txt"

# Memory: from the end of the first minute (start-up and the first fill of the
# caches) to the last sample.
awk '
    FILENAME ~ /mem-pids/ { where[$2] = $1; next }
    {
        p = $2
        if (!(p in first)) first[p] = $1
        if ($1 - first[p] >= 60 && !(p in warm)) { warm[p] = $6; warmAt[p] = $1 }
        last[p] = $6; lastAt[p] = $1
        if (p in warm) { if (!(p in hi) || $6 > hi[p]) hi[p] = $6; if (!(p in lo) || $6 < lo[p]) lo[p] = $6 }
    }
    END {
        for (p in where) {
            if (!(p in warm)) { printf "| Resident memory flat with the view open, %s | no samples after the first minute | — |\n", where[p] == "x" ? "under Xvfb" : "offscreen"; continue }
            growth = last[p] - warm[p]
            printf "| Resident memory flat with the view open, %s | %d kB after the first minute, %d kB at %.1f min; growth %d kB (range %d–%d kB) | %s |\n",
                where[p] == "x" ? "under Xvfb" : "offscreen", warm[p], last[p], (lastAt[p] - first[p]) / 60,
                growth, lo[p], hi[p], growth <= 256 ? "met" : "**missed**"
        }
    }' "$out/mem-pids.txt" "$out/mem-view.txt" | { echo; echo "| Target | resident memory | Verdict |"; echo "|---|---|---|"; cat; }
