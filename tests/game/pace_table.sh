#!/bin/sh
# Plays every level (the tutorial, the Knight's levels and the helpers' own)
# at the paces 0 (none), 600, 1200 and 2000 ms per action with the seeds 1 to
# 3, one try each, and prints per level and pace: the wins of the three seeds,
# the median game time and how often a new belt piece fitted some open end in
# view when it came.
#
#   tests/game/pace_table.sh [build folder] [parallel runs]
#   SEEDS="4 5 6" PACES=1200 tests/game/pace_table.sh build 2   # seeds beyond the
#                                    # level tests' own, at a person's pace
#
# PACES, SEEDS, FILTER, LOGS and TABLE_ONLY (see below) (a gtest filter within the pace tests) narrow the
# table; each run of the test program plays every level for one pace and one
# seed, given to it by QOR_PLAY_PACE and QOR_PLAY_SEED.
set -eu
build=${1:-build}
jobs=${2:-4}
paces=${PACES:-0 600 1200 2000}
seeds=${SEEDS:-1 2 3}
filter=${FILTER:-*}
program=$build/tests/test_game
[ -x "$program" ] || { echo "no test program at $program: build first" >&2; exit 1; }
# LOGS names a folder that keeps the runs' output; else it goes.
if [ -n "${LOGS:-}" ]; then
    out=$LOGS
    mkdir -p "$out"
else
    out=$(mktemp -d)
    trap 'rm -rf "$out"' EXIT
fi

# With TABLE_ONLY set, the table is made from the runs kept in LOGS.
[ -n "${TABLE_ONLY:-}" ] || for pace in $paces; do
    for seed in $seeds; do
        echo "$pace $seed"
    done
done | xargs -P "$jobs" -L 1 sh -c '
    cd "$(dirname "$0")" && QOR_PLAY_PACE=$3 QOR_PLAY_SEED=$4 ./test_game \
        --gtest_filter="Pace/HumanPace.EndsComplete/$1" >"$2/run_$3_$4.txt" 2>&1 || true' \
    "$program" "$filter" "$out" 2>/dev/null || true

# The rows: | level | seed s | pace p ms | won/lost | t s | ... | fits a/b | end |
cat "$out"/run_*.txt | grep '^\[table\]' | awk -F'|' -v paceList="$paces" '
function trim(s) { gsub(/^ +| +$/, "", s); return s }
{
    level = trim($2); split(trim($4), p, " "); pace = p[2] + 0
    result = trim($5); split(trim($6), t, " "); split(trim($11), f, "[ /]")
    key = level SUBSEP pace
    if (!(level in seen)) { seen[level] = 1; order[++levels] = level }
    runs[key]++; wins[key] += (result == "won")
    times[key, runs[key]] = t[1] + 0
    fit[key] += f[2]; offered[key] += f[3]
    if (result != "won") lost[key] = lost[key] " " trim($3) ": " trim($12) ";"
}
END {
    columns = split(paceList, paces, " ")
    printf "%-14s", "level"
    for (i = 1; i <= columns; ++i) printf " | %-24s", (paces[i] == 0 ? "no pace" : paces[i] " ms")
    printf "\n%-14s", ""
    for (i = 1; i <= columns; ++i) printf " | %-24s", "wins  median   fits"
    printf "\n"
    for (l = 1; l <= levels; ++l) {
        printf "%-14s", order[l]
        for (i = 1; i <= columns; ++i) {
            key = order[l] SUBSEP paces[i]
            n = runs[key]
            if (n == 0) { printf " | %-24s", "-"; continue }
            for (a = 1; a <= n; ++a) v[a] = times[key, a]
            for (a = 1; a <= n; ++a) for (b = a + 1; b <= n; ++b) if (v[b] < v[a]) { x = v[a]; v[a] = v[b]; v[b] = x }
            median = n % 2 ? v[(n + 1) / 2] : (v[n / 2] + v[n / 2 + 1]) / 2
            rate = offered[key] ? sprintf("%3.0f%%", 100 * fit[key] / offered[key]) : "  -"
            printf " | %d/%d %7.1f s %5s    ", wins[key], n, median, rate
            total[i] += n; won[i] += wins[key]
        }
        printf "\n"
    }
    printf "%-14s", "all"
    for (i = 1; i <= columns; ++i) printf " | %-24s", (total[i] ? won[i] "/" total[i] " won" : "-")
    printf "\n\nlosses (seed: what ended the level):\n"
    for (l = 1; l <= levels; ++l)
        for (i = 1; i <= columns; ++i) {
            key = order[l] SUBSEP paces[i]
            if (lost[key] != "") printf "  %s, %s:%s\n", order[l], (paces[i] == 0 ? "no pace" : paces[i] " ms"), lost[key]
        }
}'
