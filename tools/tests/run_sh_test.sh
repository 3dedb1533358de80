#!/usr/bin/env bash
# Runs ./run.sh --phonesim twice in a copy of the tree, with the real phone
# simulator and stand-ins for the set-up script, cmake, adb and the main
# program. The stand-in program writes its settings back with CR LF line
# ends and another adb port, as the real one does when it saves a setting:
# the second start must still find the adb program and use the new port.
set -uo pipefail
script="$1"
phonesim="$2"
fixture="$3"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
failures=0
fail() {
  echo "FAIL: $*" >&2
  failures=$((failures + 1))
}

mkdir -p "$work/tree/tools/phonesim" "$work/tree/build/bin" "$work/bin"
cp "$script" "$work/tree/run.sh"
# The phone's files lie beside its description.
ln -s "$(dirname "$fixture")" "$work/tree/tools/phonesim/fixtures"
ln -s "$phonesim" "$work/tree/build/bin/phonesim"
printf '#!/bin/bash\nexit 0\n' > "$work/tree/tools/install-deps.sh"
printf '#!/bin/bash\nexit 0\n' > "$work/bin/cmake"
# The descriptors beyond 0 to 2 a stand-in holds that are the script's:
# pipes and the control FIFO, one line each, named after the stand-in.
# Read from a subshell, so that its own pipes are not among them; those
# the test itself was started with are not the script's.
cat > "$work/held" <<'STUB'
(for fd in /proc/$$/fd/*; do
  n="${fd##*/}"
  [[ "$n" -le 2 ]] && continue
  target="$(readlink "$fd" 2> /dev/null)"
  [[ " $OUTSIDE " == *" $target "* ]] && continue
  case "$target" in *pipe:*|*phonesim.control*) echo "$1 holds $n $target" >> "$CALL_LOG" ;; esac
done)
STUB
OUTSIDE="$(for fd in /proc/$$/fd/*; do readlink "$fd"; done 2> /dev/null | tr '\n' ' ')"
export OUTSIDE
# adb: each call's arguments, one line each.
cat > "$work/adb" <<'STUB'
#!/bin/bash
printf '%s|' "$@" >> "$CALL_LOG"
echo >> "$CALL_LOG"
if [[ "$*" == *start-server* ]]; then source "$HELD" adb-server; fi
exit 0
STUB
# The main program: says which port it was started beside, then saves its
# settings as the program does, CR LF, with the next port.
cat > "$work/tree/build/bin/Velmar" <<'STUB'
#!/bin/bash
echo "Velmar started" >> "$CALL_LOG"
source "$HELD" Velmar
ini=build/bin/App.Config.ini
sed -i -e "s/^ADB_SERVER_PORT=.*/ADB_SERVER_PORT=$NEXT_PORT/" -e 's/\r*$/\r/' "$ini"
STUB
chmod +x "$work/tree/tools/install-deps.sh" "$work/bin/cmake" "$work/adb" "$work/tree/build/bin/Velmar"
printf '%s\n' '[UI_MAIN_SECTION]' 'UI_HAVING_ONLINEUPDATE=0' '' '[ADB_SECTION]' "ADB_PATH=$work/adb" \
  'ADB_SERVER_PORT=6101' > "$work/tree/build/bin/App.Config.ini"

export CALL_LOG="$work/calls" HELD="$work/held"
for round in 1 2; do
  : > "$CALL_LOG"
  port=$((6100 + round))
  NEXT_PORT=$((port + 1)) PATH="$work/bin:$PATH" timeout 60 "$work/tree/run.sh" --phonesim > "$work/out" 2>&1 < /dev/null
  rc=$?
  [[ $rc == 0 ]] || fail "round $round: run.sh ended with $rc: $(cat "$work/out")"
  grep -qx "Velmar started" "$CALL_LOG" || fail "round $round: the program was not started"
  grep -qx -- "-P|$port|start-server|" "$CALL_LOG" || fail "round $round: no adb server on port $port: $(cat -A "$CALL_LOG")"
  grep -q -- "-P|$port|connect|127.0.0.1:[0-9]*|" "$CALL_LOG" || fail "round $round: the simulated phone was not attached"
  if grep -q $'\r' "$CALL_LOG"; then fail "round $round: a CR reached adb's arguments"; fi
  # Programs the suite starts (and the adb server, which outlives the
  # script) inherit neither the control FIFO nor the simulator's pipes.
  if grep " holds " "$CALL_LOG"; then fail "round $round: a program holds the script's descriptors"; fi
  grep -q "attached to the adb server on port $port\.$" "$work/out" || fail "round $round: $(cat "$work/out")"
done
grep -q $'\r$' "$work/tree/build/bin/App.Config.ini" || fail "the stand-in did not write CR LF"

if [[ $failures -gt 0 ]]; then
  echo "$failures failure(s)" >&2
  exit 1
fi
echo "run.sh read its settings in both starts"
