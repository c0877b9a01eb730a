#!/usr/bin/env bash
# Two builds of the board side by side under the line benchmark: SSH and the
# web each beside telnet (bench/line_bench.sh), the builds taking turns, RUNS
# rounds (default 3). Both are driven by AFTER's load program, so that only
# the board differs. Prints, per figure, the median and range of each build
# and the ratio of the medians (after / before).
#
#   bench/line_compare.sh BEFORE_BUILD AFTER_BUILD [RUNS]
set -euo pipefail
before=$(cd "$1" && pwd)
after=$(cd "$2" && pwd)
runs=${3:-3}
here=$(cd "$(dirname "$0")" && pwd)
raw=$(mktemp -d "${LUMBOLA_BENCH_TMP:-/tmp}/lumbola-compare-XXXXXX")
trap 'rm -rf "$raw"' EXIT
export LUMBOLA_LINE_LOAD=$after/bin/line_load
for run in $(seq "$runs"); do
    for kind in ssh web; do
        for side in before after; do
            echo "== $kind, $side, round $run" >&2
            dir=$before
            [ "$side" = after ] && dir=$after
            "$here/line_bench.sh" "$kind" "$dir" "$raw/$side.$kind.$run"
        done
    done
done
# One row per figure that both builds gave: median [min..max] of each, ratio.
printf "%-34s %28s %28s %8s\n" "figure" "before: median [range]" "after: median [range]" "ratio"
for side in before after; do
    cat "$raw/$side".* | awk -v side="$side" '{print side, $1, $2}'
done | sort -k2,2 -k1,1 -k3,3g | awk '
    { key = $2; v[$1, key, ++n[$1, key]] = $3; keys[key] = 1 }
    function median(s, k,   c) { c = n[s, k]; return c % 2 ? v[s, k, (c + 1) / 2] : (v[s, k, c / 2] + v[s, k, c / 2 + 1]) / 2 }
    END {
        for (k in keys) {
            if (!n["before", k] || !n["after", k]) continue
            b = median("before", k); a = median("after", k)
            printf "%-34s %12g [%g..%g] %12g [%g..%g] %8s\n", k, b, v["before", k, 1], v["before", k, n["before", k]], a, v["after", k, 1], v["after", k, n["after", k]], b != 0 ? sprintf("%.3f", a / b) : "-"
        }
    }' | sort
