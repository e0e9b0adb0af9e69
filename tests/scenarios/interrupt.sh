#!/usr/bin/env bash
# Starts an endless headless run, interrupts it with SIGNAL once it is running, and checks that
# it ends cleanly: exit code 0 and the settings store flushed to the data folder.
#   interrupt.sh PROGRAM DATA_DIR SIGNAL [ARGS...]
set -u
program=$1 data=$2 signal=$3
shift 3
rm -rf "$data" && mkdir -p "$data"
log="$data/run.log"
"$program" --headless --data-dir "$data" "$@" >"$log" 2>&1 &
pid=$!
# Wait for the run loop (its first line says so) rather than a fixed time, so slow builds pass too.
for _ in $(seq 1 600); do
  grep -q "running until the game quits" "$log" && break
  kill -0 "$pid" 2>/dev/null || break
  sleep 0.05
done
kill "-$signal" "$pid"
wait "$pid"
rc=$?
cat "$log"
fail=0
[ "$rc" -eq 0 ] || { echo "exit code was $rc, expected 0"; fail=1; }
grep -q "interrupted; shutting down" "$log" || { echo "the run did not report the interrupt"; fail=1; }
[ -f "$data/settings.json" ] || { echo "the settings store was not flushed to $data/settings.json"; fail=1; }
exit $fail
