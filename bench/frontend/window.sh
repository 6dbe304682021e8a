#!/usr/bin/env bash
# The game's window against the least SDL2 window, in a virtual X display without a GPU:
# processor share of the idle menu and of a running four-seat computer match (from /proc/PID/stat
# over SECONDS after a settling time), and the time from start to the first presented frame.
# Usage: bench/frontend/window.sh [build] — SECONDS (default 10) sets the measured span.
set -u
build=${1:-build}
seconds=${SECONDS_MEASURED:-10}
ludo=$build/ludo
minimal=$build/bench/frontend/minimal_window
for f in "$ludo" "$minimal"; do
  [ -x "$f" ] || { echo "window: $f is not built"; exit 0; }
done
command -v Xvfb >/dev/null || { echo "window: skipped (no Xvfb)"; exit 0; }

home=$(mktemp -d)
xvfb_pid=
cleanup() {
  [ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2>/dev/null
  rm -rf "$home"
}
trap cleanup EXIT

display=
for n in $(seq 140 199); do
  [ -e /tmp/.X11-unix/X$n ] || [ -e /tmp/.X$n-lock ] && continue
  Xvfb :$n -screen 0 1080x1920x24 -nolisten tcp >/dev/null 2>&1 &
  xvfb_pid=$!
  for _ in $(seq 50); do [ -e /tmp/.X11-unix/X$n ] && break; sleep 0.1; done
  if [ -e /tmp/.X11-unix/X$n ] && kill -0 "$xvfb_pid" 2>/dev/null; then display=:$n; break; fi
  kill "$xvfb_pid" 2>/dev/null; xvfb_pid=
done
[ -n "$display" ] || { echo "window: no virtual display could start"; exit 0; }
export DISPLAY=$display SDL_AUDIODRIVER=dummy XDG_CONFIG_HOME=$home/config XDG_DATA_HOME=$home/data
tck=$(getconf CLK_TCK)

ticks_of() {  # user + system clock ticks of every thread of the process
  local stat
  stat=$(cat /proc/"$1"/stat 2>/dev/null) || { echo -1; return; }
  stat=${stat##*) }
  set -- $stat
  echo $(( ${12} + ${13} ))
}

# share <settle seconds> <command...>: percent of one core over $span (default $seconds) seconds
# after settling.
share() {
  local settle=$1 span=${span:-$seconds}; shift
  "$@" >/dev/null 2>&1 &
  local pid=$! a b
  sleep "$settle"
  a=$(ticks_of $pid)
  sleep "$span"
  b=$(ticks_of $pid)
  kill $pid 2>/dev/null; wait $pid 2>/dev/null
  if [ "$a" -lt 0 ] || [ "$b" -lt 0 ]; then echo "nan"; return; fi
  awk -v d=$((b - a)) -v t="$tck" -v s="$span" 'BEGIN { printf "%.2f", 100 * d / t / s }'
}

# first <command...>: seconds from the start to the first frame, best of five.
first() {
  local best= t0 at s
  for _ in 1 2 3 4 5; do
    t0=$(date +%s.%N)
    at=$("$@" 2>&1 | sed -n 's/.*first frame at \([0-9.]*\).*/\1/p' | head -1)
    [ -n "$at" ] || continue
    s=$(awk -v a="$at" -v b="$t0" 'BEGIN { printf "%.3f", a - b }')
    if [ -z "$best" ] || awk -v s="$s" -v b="$best" 'BEGIN { exit !(s < b) }'; then best=$s; fi
  done
  echo "${best:-nan}"
}

ratio() { awk -v a="$1" -v b="$2" 'BEGIN { if (a == "nan" || b == "nan" || b <= 0) print "n/a"; else printf "%.2fx", a / b }'; }

echo "virtual display $display, $seconds s measured per figure, $(nproc) processors"
# The idle figures count whole clock ticks (1/$tck s): they are measured three times as long.
idle=$((3 * seconds))
m_idle=$(span=$idle share 2 "$minimal" $((idle + 30)))
l_idle=$(span=$idle share 4 "$ludo" --quit-after $((idle + 30)))
l_mute=$(span=$idle share 4 "$ludo" --mute --quit-after $((idle + 30)))
echo "idle window over $idle s, % of one core: ludo menu $l_idle (its music playing; muted $l_mute)   minimal SDL2 window $m_idle   (target <= 0.2)"
match=(--scene game --seats 4 --autoplay --mute --seed 5 --quit-after 60)
l_match=$(share 4 "$ludo" "${match[@]}")
echo "four-seat computer match, % of one core (renderer chosen by the game): $l_match   (target <= 25)"
for driver in software opengl; do
  echo "  with SDL_RENDER_DRIVER=$driver: $(SDL_RENDER_DRIVER=$driver share 4 "$ludo" "${match[@]}")"
done
m_first=$(first "$minimal" 0.2)
l_first=$(first "$ludo" --quit-after 0.2)
echo "start to first frame, s:          ludo $l_first   minimal SDL2 window $m_first   ratio $(ratio "$l_first" "$m_first")   (target <= 1.5x)"
m_soft=$(SDL_RENDER_DRIVER=software first "$minimal" 0.2)
echo "  minimal SDL2 window with SDL_RENDER_DRIVER=software: $m_soft   ratio $(ratio "$l_first" "$m_soft")"
