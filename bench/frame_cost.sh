#!/bin/bash
# What a frame costs in the real window: runs the game of each program folder
# given (default build/game) under a private Xvfb, 20 s on the title screen and
# 20 s in play (New game, then Play, clicked with xdotool), and prints the
# process's CPU time as a share of one core and the frames per second the
# debug caption reports (the game shows "FPS:<n>" there each second when its
# options say DebugMode=746).
#
# In the same run, first, the smallest program that shows a changing picture
# the same way (bench/minimal_window: one moving box, 60 pictures a second,
# built with the benchmarks into build/bench/minimal_window) is measured for
# as long; every game figure is also given as a multiple of its share.
#
#   bench/frame_cost.sh [folder...]      e.g. bench/frame_cost.sh /tmp/before build/game
#
# Every folder is copied first, so its own options, saves and log stay as they
# were. SECONDS_EACH changes the 20 s; NEW_GAME_AT and PLAY_AT the buttons'
# places in the 800 x 600 picture ("x y"); MINIMAL_WINDOW the floor program
# (empty: none); XVFB_DISPLAY the server's display (e.g. :110; default the
# first free one). Needs Xvfb and xdotool.
set -u

SECONDS_EACH=${SECONDS_EACH:-20}
NEW_GAME_AT=${NEW_GAME_AT:-"400 219"}
PLAY_AT=${PLAY_AT:-"289 439"}
MINIMAL_WINDOW=${MINIMAL_WINDOW-build/bench/minimal_window}
TICKS=$(getconf CLK_TCK)

[ $# -gt 0 ] || set -- build/game
for tool in Xvfb xdotool; do
    command -v $tool >/dev/null || { echo "$tool is not installed" >&2; exit 1; }
done

WORK=$(mktemp -d /tmp/frame_cost.XXXXXX)
XVFB_PID=
GAME_PID=
cleanup() {
    [ -n "$GAME_PID" ] && kill "$GAME_PID" 2>/dev/null && wait "$GAME_PID" 2>/dev/null
    [ -n "$XVFB_PID" ] && kill "$XVFB_PID" 2>/dev/null && wait "$XVFB_PID" 2>/dev/null
    rm -rf "$WORK"
}
trap cleanup EXIT

# A private X server (on XVFB_DISPLAY when set, e.g. :110, else the first
# free number); it writes its display number when it is ready.
mkfifo "$WORK/display"
Xvfb ${XVFB_DISPLAY:-} -displayfd 3 -screen 0 1024x768x24 -nolisten tcp -noreset 3>"$WORK/display" >/dev/null 2>&1 &
XVFB_PID=$!
read -r -t 10 number <"$WORK/display" || { echo "Xvfb did not start" >&2; exit 1; }
export DISPLAY=":$number"

# CPU time of a process in clock ticks (user and system, all its threads).
cpu_ticks() { awk '{ print $14 + $15 }' "/proc/$1/stat" 2>/dev/null; }
caption() { xdotool getwindowname "$1" 2>/dev/null; }

# Samples the caption every second for SECONDS_EACH seconds; prints
# "<cpu share in %> <mean fps> <caption seen last>".
measure() {
    local win=$1 start end fps sum=0 count=0 last=""
    start=$(cpu_ticks "$GAME_PID")
    local begin=$(date +%s%N)
    for ((i = 0; i < SECONDS_EACH; ++i)); do
        sleep 1
        last=$(caption "$win")
        fps=$(sed -n 's/^FPS:\([0-9.]*\).*/\1/p' <<<"$last")
        [ -n "$fps" ] && sum=$(awk -v a="$sum" -v b="$fps" 'BEGIN { print a + b }') && count=$((count + 1))
    done
    end=$(cpu_ticks "$GAME_PID")
    local elapsed=$(( ($(date +%s%N) - begin) / 1000000 ))
    awk -v t=$((end - start)) -v hz="$TICKS" -v ms="$elapsed" -v s="$sum" -v n="$count" \
        'BEGIN { printf "%.1f %.1f", 100 * t / hz / (ms / 1000), n ? s / n : 0 }'
    echo " $last"
}

click_at() { # window, "x y" in the picture
    local x y wx wy
    read -r x y <<<"$2"
    eval "$(xdotool getwindowgeometry --shell "$1")"
    wx=$X; wy=$Y
    xdotool mousemove $((wx + x)) $((wy + y)) sleep 0.2 click 1
}

FLOOR=
# One line of the table; the share as a multiple of the floor's when known.
report() { # label, screen, cpu, fps
    local ratio=-
    [ -n "$FLOOR" ] && ratio=$(awk -v a="$3" -v b="$FLOOR" 'BEGIN { if (b > 0) printf "%.1fx", a / b; else print "-" }')
    printf '%-40s %-6s %9s%% %8s %8s\n' "$1" "$2" "$3" "$4" "$ratio"
}

# The window of GAME_PID once it shows the frame rate (after the start-up,
# the archive install for the game), waiting at most $1 s; empty if none.
window_of() {
    local win=
    for ((i = 0; i < $1; ++i)); do
        sleep 1
        win=$(xdotool search --pid "$GAME_PID" 2>/dev/null | head -1)
        [ -n "$win" ] && [[ "$(caption "$win")" == FPS:* ]] && break
    done
    [[ "$(caption "$win")" == FPS:* ]] && echo "$win"
}
stop_program() {
    kill "$GAME_PID" 2>/dev/null
    wait "$GAME_PID" 2>/dev/null
    GAME_PID=
}

printf '%-40s %-6s %10s %8s %8s\n' "program" "screen" "cpu/core" "fps" "x floor"
if [ -n "$MINIMAL_WINDOW" ]; then
    if [ ! -x "$MINIMAL_WINDOW" ]; then
        echo "$MINIMAL_WINDOW is not built (cmake --build build --target minimal_window)" >&2
    else
        "$MINIMAL_WINDOW" >/dev/null 2>&1 &
        GAME_PID=$!
        win=$(window_of 20)
        if [ -z "$win" ]; then
            echo "$MINIMAL_WINDOW showed no window" >&2
        else
            sleep 2
            read -r cpu fps last <<<"$(measure "$win")"
            FLOOR=$cpu
            report "$MINIMAL_WINDOW" box "$cpu" "$fps"
        fi
        stop_program
    fi
fi
for folder in "$@"; do
    [ -x "$folder/vellomir2" ] || { echo "no game in $folder" >&2; continue; }
    copy="$WORK/$(basename "$folder")-$RANDOM"
    mkdir -p "$copy"
    cp -r "$folder/." "$copy/"
    rm -rf "$copy/temp" "$copy/saves" "$copy/Vellomir2.log"
    printf '[Options]\r\nPlayerName=Player\r\nFullScreenMode=0\r\nBitsPerPixel=32\r\nDebugMode=746\r\n' \
        >"$copy/options.cfg"
    (cd "$copy" && exec ./vellomir2 >/dev/null 2>&1) &
    GAME_PID=$!
    win=$(window_of 120)
    if [ -z "$win" ]; then
        echo "$folder: the game showed no window" >&2
    else
        sleep 2
        read -r cpu fps last <<<"$(measure "$win")"
        report "$folder" title "$cpu" "$fps"
        click_at "$win" "$NEW_GAME_AT"
        sleep 1
        click_at "$win" "$PLAY_AT"
        sleep 3
        if [[ "$(caption "$win")" != *RedrawRectsCount* ]]; then
            echo "$folder: play did not start (caption: $(caption "$win"))" >&2
        else
            read -r cpu fps last <<<"$(measure "$win")"
            report "$folder" play "$cpu" "$fps"
        fi
    fi
    stop_program
done
