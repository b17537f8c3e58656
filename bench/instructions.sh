#!/usr/bin/env bash
# Instructions per call of each contender, counted by callgrind inside the contender's own function
# (the call and return themselves are the caller's and cost every contender alike).
#   instructions.sh PATH_TO_vintrel_instructions
set -euo pipefail
driver=$1
count() { # contender set symbol
    local out
    out=$(valgrind --tool=callgrind --callgrind-out-file=/dev/null --collect-atstart=no \
        --toggle-collect="$3" "$driver" "$1" "$2" 2>&1)
    local collected calls
    collected=$(sed -n 's/.*Collected : \([0-9]*\).*/\1/p' <<<"$out")
    calls=$(sed -n 's/^\([0-9]*\) calls.*/\1/p' <<<"$out")
    awk -v i="$collected" -v c="$calls" -v n="$1" -v s="$2" \
        'BEGIN { printf "%-22s %-14s %8.2f\n", n, s, i / c }'
}
printf "%-22s %-14s %8s\n" contender set "instr/call"
for set in a b c; do
    count vintrel "$set" vintrel
    count scalar "$set" scalar_vintrel
    count plain "$set" plain_vintrel
    count chrono "$set" chrono_vintrel
    count floor "$set" floor_vintrel
done
count is_valid_date "b (dates)" is_valid_date
count scalar_is_valid_date "b (dates)" scalar_is_valid_date
count plain_is_valid_date "b (dates)" plain_is_valid_date
count floor_is_valid_date "b (dates)" floor_is_valid_date
