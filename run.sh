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
# the simulator stops when the program ends. Its modem, on a pseudo-terminal,
# is named in build/bin/Data/Registry.reg as the phone's modem port for the
# dial-up program ("Internet"), and the entry goes again at the end. Where
# this kernel has no PPP (/dev/ppp cannot be opened) the dial-up program
# dials with tools/pppdstandin in pppd's place: real dialling needs a kernel
# with PPP and a user allowed to run pppd. Lines written to the FIFO
# build/phonesim.control go to the simulator as control lines
# (tools/phonesim/main.cpp), so the phone can be made to act:
#   echo 'sms +4930123456 Dinner at eight?' > build/phonesim.control
#   echo 'notice call' > build/phonesim.control
# The simulated phone also plays its USB modes for the online updater's
# driver step (VELMAR_PHONESIM_USB names its control port to the device
# monitor): 'usb storage' attaches it as its installer disk, 'usb diag' with
# its flashing port, 'usb normal' as an adb device again.
set -euo pipefail
cd "$(dirname "$0")"
tools/install-deps.sh
cmake -S . -B build -G Ninja -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ -DVELMAR_SANITIZE=OFF -DVELMAR_TESTS=OFF -DVELMAR_BENCH=OFF
# VELMAR_JOBS compile jobs at once (default: one per processor); fewer on a
# machine short of memory.
cmake --build build -j "${VELMAR_JOBS:-$(nproc)}"

demo=0
args=()
for a in "$@"; do
  if [[ "$a" == "--phonesim" ]]; then demo=1; else args+=("$a"); fi
done
ini_value() {  # section key: the value in build/bin/App.Config.ini, or nothing
  # The program writes the file back with CR LF line ends: a line's CR is no
  # part of its value.
  awk -F= -v s="[$1]" -v k="$2" '
    { sub(/\r$/, "") }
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
coproc SIM { exec build/bin/phonesim tools/phonesim/fixtures/android.phone --pty --adb 0 --usb 0 2>&1; }
sim_pid=$SIM_PID
# Copies of the simulator's pipes that stay ours: bash closes the coproc's
# own descriptors as soon as the simulator has ended.
exec {sim_out}<&"${SIM[0]}" {sim_in}>&"${SIM[1]}"
control=build/phonesim.control
registry=build/bin/Data/Registry.reg
modem_driver="$(ini_value BI_DEV_SECTION BI_DEV_MODEM_SERVICE_TD)"
modem_driver="${modem_driver:-SYSTEM\\CurrentControlSet\\Services\\cdc_acm}"
modem_instance='USB\VID_1782&PID_4D00&MI_02\VELMARSIM'
modem_keys=("HKEY_LOCAL_MACHINE\\$modem_driver\\Enum"
            "HKEY_LOCAL_MACHINE\\SYSTEM\\CurrentControlSet\\Enum\\$modem_instance"
            "HKEY_LOCAL_MACHINE\\SYSTEM\\CurrentControlSet\\Enum\\$modem_instance\\Device Parameters")
remove_modem() {  # the simulator's keys out of the registry file, the rest as it was
  [[ -f "$registry" ]] || return 0
  local keys
  keys="$(printf '%s\n' "${modem_keys[@]}")"
  # Through the environment: awk would read the backslashes of -v as escapes.
  KEYS="$keys" awk '
    BEGIN { n = split(toupper(ENVIRON["KEYS"]), k, "\n"); for (i = 1; i <= n; i++) drop["[" k[i] "]"] = 1 }
    /^\[/ { skip = (toupper($0) in drop) }
    !skip
  ' "$registry" > "$registry.new" && mv "$registry.new" "$registry"
}
add_modem() {  # the simulator's modem port as the modem driver's one device
  local pty="$1"
  mkdir -p "$(dirname "$registry")"
  [[ -s "$registry" ]] || printf 'REGEDIT4\n' > "$registry"
  remove_modem
  local escaped="${modem_instance//\\/\\\\}"
  printf '\n[%s]\n"Count"=dword:00000001\n"0"="%s"\n' "${modem_keys[0]}" "$escaped" >> "$registry"
  printf '\n[%s]\n"FriendlyName"="Velmar simulated phone modem"\n' "${modem_keys[1]}" >> "$registry"
  printf '\n[%s]\n"PortName"="%s"\n' "${modem_keys[2]}" "$pty" >> "$registry"
}
stop_sim() {
  remove_modem
  [[ -n "${pppd_net:-}" ]] && rm -rf "$pppd_net" || true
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
# A dial-up profile for the simulated phone when there is none yet (the
# profile pages are not built): owner-only, as every writer keeps it.
# The main program copies the chosen SIM's section into the default one.
if [[ ! -e build/bin/NetWorkConfig.ini ]]; then
  (umask 077 && for section in STR_NETWORK_CFG_DEFAULT USIM_CARD1 USIM_CARD2; do
    printf '[%s]\nCfgName=Velmar demo\nUserName=demo\nNumber=*99#\nAPN=internet\nPDPType=IP\nAuthType=PAP\nAutoGetDNS=1\nAutoGetPDP=1\nAutoGetQos=1\nNetSetValue=9\n\n' "$section"
  done > build/bin/NetWorkConfig.ini)
fi
device=""
while read -r -t 10 kind value <&"$sim_out"; do
  if [[ "$kind" == "pty" ]]; then add_modem "$value"; fi
  if [[ "$kind" == "adb" ]]; then device="127.0.0.1:$value"; fi
  if [[ "$kind" == "usb" ]]; then export VELMAR_PHONESIM_USB="$value"; break; fi
done
# Without PPP in the kernel the dial-up program dials with the stand-in,
# which keeps its interface counters in a folder of its own.
# (A character device only: opening a path that is not there would make a file.)
if ! { [[ -c /dev/ppp ]] && (exec 3<> /dev/ppp) 2> /dev/null; }; then
  pppd_net="$(mktemp -d "${TMPDIR:-/tmp}/velmar-ppp.XXXXXX")"
  export VELMAR_PPPD="$PWD/build/bin/PppdStandIn" VELMAR_PPPD_NET="$pppd_net"
  echo "This kernel has no PPP: the dial-up program dials through tools/pppdstandin."
fi
if [[ -z "$device" ]]; then
  echo "The phone simulator did not start; starting Velmar without it." >&2
else
  "$adb_path" -P "$adb_port" start-server > /dev/null
  "$adb_path" -P "$adb_port" connect "$device"
  echo "Simulated phone $device is attached to the adb server on port $adb_port."
  # Control lines from the FIFO to the simulator; its answers to the terminal.
  rm -f "$control"
  mkfifo -m 600 "$control"
  # The forwarder opens it for writing too, so it never sees an end; only
  # it holds the FIFO (the programs the suite starts inherit nothing of it).
  cat 0<>"$control" >&"$sim_in" &
  forward_pid=$!
  cat <&"$sim_out" &
  echo_pid=$!
  echo "Make the phone act: echo 'sms +4930123456 Hello' > $control (or 'notice call', 'nocarrier', 'usb storage')."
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
