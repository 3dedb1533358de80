#!/usr/bin/env bash
# Runs tools/install-deps.sh as root and as a user, with id, dpkg-query,
# apt-get and sudo stood in for by scripts on PATH, and checks the command
# lines that apt-get and sudo receive.
set -uo pipefail
script="$1"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
failures=0

fail() {
  echo "FAIL: $*" >&2
  failures=$((failures + 1))
}

# A copy of the script beside a package list of its own.
mkdir -p "$work/tools"
cp "$script" "$work/tools/install-deps.sh"
printf '%s\n' '# test packages' 'pkg-present' '' 'pkg-missing-1' 'pkg-missing-2' > "$work/tools/packages.txt"

# Only the tools the script needs, so a sudo of the machine is never found.
make_bin() {
  local bin="$1" with_sudo="$2"
  rm -rf "$bin"
  mkdir -p "$bin"
  for tool in grep dirname; do ln -s "$(command -v "$tool")" "$bin/$tool"; done
  cat > "$bin/id" <<'STUB'
#!/bin/bash
[[ "$1" == "-u" ]] && { echo "$FAKE_UID"; exit 0; }
exit 1
STUB
  cat > "$bin/dpkg-query" <<'STUB'
#!/bin/bash
pkg="${*: -1}"
for p in $FAKE_INSTALLED; do [[ "$p" == "$pkg" ]] && { printf 'install ok installed'; exit 0; }; done
exit 1
STUB
  cat > "$bin/apt-get" <<'STUB'
#!/bin/bash
echo "apt-get uid=$FAKE_UID frontend=${DEBIAN_FRONTEND:-unset} $*" >> "$CALL_LOG"
exit "${FAKE_APT_STATUS:-0}"
STUB
  if [[ "$with_sudo" == yes ]]; then
    cat > "$bin/sudo" <<'STUB'
#!/bin/bash
echo "sudo $*" >> "$CALL_LOG"
[[ "$1" == "-E" ]] || { echo "sudo without -E" >> "$CALL_LOG"; exit 1; }
shift
FAKE_UID=0 exec "$@"
STUB
  fi
  chmod +x "$bin"/*
}

# run NAME UID SUDO(yes|no) INSTALLED EXPECTED_STATUS EXPECTED_LOG...
run() {
  local name="$1" uid="$2" sudo="$3" installed="$4" want_status="$5"
  shift 5
  local bin="$work/bin-$name" log="$work/$name.log"
  make_bin "$bin" "$sudo"
  : > "$log"
  env -i PATH="$bin" FAKE_UID="$uid" FAKE_INSTALLED="$installed" CALL_LOG="$log" \
    FAKE_APT_STATUS="${FAKE_APT_STATUS:-0}" PEERS_STATUS="${PEERS_STATUS:-0}" \
    /bin/bash "$work/tools/install-deps.sh" > "$work/$name.out" 2>&1
  local status=$?
  [[ $status -eq $want_status ]] || fail "$name: exit status $status, expected $want_status ($(cat "$work/$name.out"))"
  local expected
  expected="$(printf '%s\n' "$@")"
  [[ $# -eq 0 ]] && expected=""
  local got
  got="$(cat "$log")"
  [[ "$got" == "$expected" ]] || fail "$name: calls were
$got
expected
$expected"
}

all="pkg-present pkg-missing-1 pkg-missing-2"
install="install -y -qq --no-install-recommends pkg-missing-1 pkg-missing-2"

run root-without-sudo 0 no pkg-present 0 \
  "apt-get uid=0 frontend=noninteractive update -qq" \
  "apt-get uid=0 frontend=noninteractive $install"
run root-with-sudo 0 yes pkg-present 0 \
  "apt-get uid=0 frontend=noninteractive update -qq" \
  "apt-get uid=0 frontend=noninteractive $install"
run user-with-sudo 1000 yes pkg-present 0 \
  "sudo -E apt-get update -qq" \
  "apt-get uid=0 frontend=noninteractive update -qq" \
  "sudo -E apt-get $install" \
  "apt-get uid=0 frontend=noninteractive $install"
run user-without-sudo 1000 no pkg-present 1
grep -q "run as root or install sudo" "$work/user-without-sudo.out" || fail "user-without-sudo: no message saying what to do"
run nothing-missing 1000 no "$all" 0
FAKE_APT_STATUS=100 run apt-get-fails 0 no pkg-present 100 \
  "apt-get uid=0 frontend=noninteractive update -qq"

# pppd's peers file beside it: only dial-up needs it, so whatever its
# script ends with, the set-up goes on (the script said what dial-up needs;
# after a refusal the set-up adds that dial-up waits for it).
cat > "$work/tools/install-ppp-peers.sh" <<'STUB'
#!/bin/bash
echo "peers script ran as $FAKE_UID" >> "$CALL_LOG"
echo "what the peers script said" >&2
exit "$PEERS_STATUS"
STUB
chmod +x "$work/tools/install-ppp-peers.sh"
for status in 0 3 1; do
  PEERS_STATUS=$status run "peers-$status" 1000 no "$all" 0 "peers script ran as 1000"
  grep -q "what the peers script said" "$work/peers-$status.out" || fail "peers-$status: the script's words went"
  if [[ $status == 1 ]]; then
    grep -q "Dial-up cannot dial until that is mended" "$work/peers-$status.out" || fail "peers-1: $(cat "$work/peers-1.out")"
  elif grep -q "Dial-up cannot dial" "$work/peers-$status.out"; then
    fail "peers-$status: $(cat "$work/peers-$status.out")"
  fi
done
# Packages that cannot be installed still stop it, before the peers file.
run user-without-sudo-and-peers 1000 no pkg-present 1

if ((failures)); then
  echo "$failures failure(s)" >&2
  exit 1
fi
echo "install-deps: all cases passed"
