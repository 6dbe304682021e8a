#!/usr/bin/env bash
# Strength of the computer player with fair dice, from ludo-sim: each difficulty against random
# movers, and the pairings Hard-Medium, Medium-Easy, Hard-Easy seated alternately (two seats, four
# seats, six seats), in every mode, without and with the yard rule; seats rotate every match.
# MATCHES (default 2000) sets the matches per line. Prints figures; never fails.
set -u
build=${1:-build}
sim="$build/ludo-sim"
matches=${MATCHES:-2000}
[ -x "$sim" ] || { echo "no $sim"; exit 0; }

# One line: the lineup and, per kind of player, its share of wins with the 95% interval.
line() {
  local mode=$1 yard=$2 players=$3
  "$sim" --players "$players" --mode "$mode" --yard "$yard" --matches "$matches" --seed 7 |
    awk -v mode="$mode" -v yard="$yard" -v players="$players" '
      /^player/ { table = 1; next }
      table && /%/ {
        if ($1 == "all") { kind = $3; share = $5; lo = $6; hi = $8 } else { kind = $2; share = $4; lo = $5; hi = $7 }
        if (!(kind in seen) || $1 == "all") { seen[kind] = 1; row[kind] = sprintf("%s %s (%s..%s)", kind, share, lo, hi) }
        if (!(kind in order)) { order[kind] = ++n; names[n] = kind }
      }
      END {
        printf "%-7s yard %-3s %-46s", mode, yard, players
        for (i = 1; i <= n; ++i) if (names[i] != "random") printf "  %s", row[names[i]]
        printf "\n"
      }'
}

for yard in off on; do
  for mode in classic quick arrow; do
    for d in hard medium easy; do
      line "$mode" "$yard" "$d,random,random,random"
      line "$mode" "$yard" "$d,random"
    done
    for pair in hard,medium medium,easy hard,easy; do
      line "$mode" "$yard" "$pair"
      line "$mode" "$yard" "$pair,$pair"
      line "$mode" "$yard" "$pair,$pair,$pair"
    done
  done
done
