#!/usr/bin/env bash
# Installs what is missing, builds the suite into build/ (programs, libraries
# and resources in build/bin/) and starts the main program, on the screen
# when DISPLAY names one. The test build is build-test/ (./test.sh).
#
#   ./run.sh [--phonesim] [ARGS...]
#
# --phonesim (or [UI_MAIN_SECTION] UI_DEMO_PHONESIM=1 in build/bin/App.Config.ini)
# first starts the bundled phone simulator with its demo Android phone and
# connects the adb server to it, so the suite can be tried without a phone
# (and an update server on the loopback address offers it a demo firmware
# update through the online updater);
# the simulator stops when the program ends. Lines written to the FIFO
# build/phonesim.control go to the simulator as control lines
# (tools/phonesim/main.cpp), so the phone can be made to act:
#   echo 'sms +4930123456 Dinner at eight?' > build/phonesim.control
#   echo 'notice call' > build/phonesim.control
set -euo pipefail
cd "$(dirname "$0")"
tools/install-deps.sh
cmake -S . -B build -G Ninja -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ -DVELMAR_SANITIZE=OFF -DVELMAR_TESTS=OFF -DVELMAR_BENCH=OFF
cmake --build build -j "$(nproc)"

demo=0
args=()
for a in "$@"; do
  if [[ "$a" == "--phonesim" ]]; then demo=1; else args+=("$a"); fi
done
ini_value() {  # section key: the value in build/bin/App.Config.ini, or nothing
  awk -F= -v s="[$1]" -v k="$2" '
    /^\[/ { in_s = (toupper($0) == toupper(s)) }
    in_s && toupper($1) ~ "^[ \t]*" toupper(k) "[ \t]*$" { sub(/^[^=]*=[ \t]*/, ""); print; exit }
  ' build/bin/App.Config.ini 2>/dev/null || true
}
[[ "$(ini_value UI_MAIN_SECTION UI_DEMO_PHONESIM)" == 1* ]] && demo=1

if [[ ! -x build/bin/Velmar ]]; then
  echo "The main program (Velmar) was not built; the libraries and tools are in build/bin/."
  exit 1
fi
if [[ $demo == 0 ]]; then
  exec build/bin/Velmar "${args[@]}"
fi

adb_path="$(ini_value ADB_SECTION ADB_PATH)"
adb_port="$(ini_value ADB_SECTION ADB_SERVER_PORT)"
adb_path="${adb_path:-adb}"
adb_port="${adb_port:-5037}"
coproc SIM { exec build/bin/phonesim tools/phonesim/fixtures/android.phone --adb 0 2>&1; }
sim_pid=$SIM_PID
# Copies of the simulator's pipes that stay ours: bash closes the coproc's
# own descriptors as soon as the simulator has ended.
exec {sim_out}<&"${SIM[0]}" {sim_in}>&"${SIM[1]}"
control=build/phonesim.control
stop_sim() {
  [[ -n "${forward_pid:-}" ]] && kill "$forward_pid" "$echo_pid" 2> /dev/null || true
  [[ -n "${update_pid:-}" ]] && kill "$update_pid" 2> /dev/null || true
  rm -f "$control"
  [[ -n "${device:-}" ]] && "$adb_path" -P "$adb_port" disconnect "$device" > /dev/null 2>&1 || true
  # The simulator may have ended already: nobody reads the pipe then.
  trap '' PIPE
  { echo quit >&"$sim_in"; } 2> /dev/null || true
  exec {sim_in}>&- {sim_out}<&-
  wait "$sim_pid" 2> /dev/null || true
}
trap stop_sim EXIT
device=""
while read -r -t 10 kind value <&"$sim_out"; do
  if [[ "$kind" == "adb" ]]; then device="127.0.0.1:$value"; break; fi
done
if [[ -z "$device" ]]; then
  echo "The phone simulator did not start; starting Velmar without it." >&2
else
  "$adb_path" -P "$adb_port" start-server > /dev/null
  "$adb_path" -P "$adb_port" connect "$device"
  echo "Simulated phone $device is attached to the adb server on port $adb_port."
  # Control lines from the FIFO to the simulator; its answers to the terminal.
  rm -f "$control"
  mkfifo -m 600 "$control"
  # Held open for writing too, so the forwarder never sees an end.
  exec {control_fd}<>"$control"
  cat <&"$control_fd" >&"$sim_in" &
  forward_pid=$!
  cat <&"$sim_out" &
  echo_pid=$!
  echo "Make the phone act: echo 'sms +4930123456 Hello' > $control (or 'notice call')."
fi
# The update server of the demo, on a free loopback port: it offers the
# demo firmware package (build/demo-update) to the updater's agent.
if [[ -f build/demo-update/QA8_firmware.zip ]]; then
  rm -f build/demo-update/server.out
  python3 updater/tests/update_server.py 0 build/demo-update --answer build/demo-update/answer.xml \
    > build/demo-update/server.out 2>&1 &
  update_pid=$!
  update_port=""
  for _ in $(seq 50); do
    read -r word update_port < build/demo-update/server.out 2> /dev/null && [[ "$word" == ready ]] && break
    update_port=""
    sleep 0.2
  done
  if [[ -n "$update_port" ]]; then
    python3 updater/demo/demo_update.py answer build/demo-update "http://127.0.0.1:$update_port"
    export VELMAR_UPDATE_SERVER="http://127.0.0.1:$update_port/check"
    echo "The demo update server answers on $VELMAR_UPDATE_SERVER."
  fi
fi
build/bin/Velmar "${args[@]}"
