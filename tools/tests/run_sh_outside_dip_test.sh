#!/usr/bin/env bash
# ./run.sh as a user outside group dip without sudo: the real user 65534
# (setpriv, no groups), the real set-up scripts (install-deps.sh and
# install-ppp-peers.sh, the packages checked with the real dpkg-query) and
# the machine's own /etc/ppp/peers, which such a user cannot look into. The
# build (cmake) and the main program are stand-ins. The set-up must say
# once that dial-up needs group dip, and the program must start. Needs root
# to become that user (skips elsewhere), every package of
# tools/packages.txt, and pppd's peers folder closed to others (ppp
# installed), as Debian makes it.
set -uo pipefail
source_tree="$1"
[[ $(id -u) -eq 0 ]] || { echo "SKIP: needs root to run as another user"; exit 77; }
peers=/etc/ppp/peers
if [[ ! -d "$peers" ]] || setpriv --reuid=65534 --regid=65534 --clear-groups test -x "$peers"; then
  echo "SKIP: $peers is missing or open to every user here"
  exit 77
fi
while read -r pkg; do
  [[ -z "$pkg" || "$pkg" == \#* ]] && continue
  dpkg-query -W -f='${Status}' "$pkg" 2> /dev/null | grep -q "install ok installed" ||
    { echo "SKIP: package $pkg is missing (tools/install-deps.sh installs it)"; exit 77; }
done < "$source_tree/tools/packages.txt"

work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
failures=0
fail() {
  echo "FAIL: $*" >&2
  failures=$((failures + 1))
}

tree="$work/tree"
mkdir -p "$tree/tools" "$tree/platform/ras" "$tree/build/bin" "$work/bin"
cp "$source_tree/run.sh" "$tree/run.sh"
cp "$source_tree/tools/install-deps.sh" "$source_tree/tools/install-ppp-peers.sh" "$source_tree/tools/packages.txt" \
  "$tree/tools/"
cp "$source_tree/platform/ras/velmar.peers" "$tree/platform/ras/"
printf '#!/bin/bash\nexit 0\n' > "$work/bin/cmake"
printf '#!/bin/bash\necho "Velmar started as $(id -u)"\n' > "$tree/build/bin/Velmar"
printf '[UI_MAIN_SECTION]\nUI_DEMO_PHONESIM=0\n' > "$tree/build/bin/App.Config.ini"
# Every program of the machine but sudo: the user has none.
for tool in /usr/bin/* /bin/* /usr/sbin/* /sbin/*; do
  name="${tool##*/}"
  [[ "$name" == sudo || -e "$work/bin/$name" ]] || ln -s "$tool" "$work/bin/$name"
done
chmod -R a+rX "$work"
chmod 0755 "$work/bin/cmake" "$tree/build/bin/Velmar" "$tree/run.sh" "$tree/tools/"*.sh

setpriv --reuid=65534 --regid=65534 --clear-groups \
  env -i HOME="$work" USER=nobody PATH="$work/bin" timeout 120 "$tree/run.sh" > "$work/out" 2>&1 < /dev/null
rc=$?
[[ $rc == 0 ]] || fail "run.sh ended with $rc: $(cat "$work/out")"
grep -qx "Velmar started as 65534" "$work/out" || fail "the program did not start: $(cat "$work/out")"
[[ $(grep -c "Dial-up needs nobody in group dip" "$work/out") == 1 ]] ||
  fail "not said once that dial-up needs group dip: $(cat "$work/out")"
grep -q "Dial-up cannot dial until" "$work/out" && fail "told as a refusal: $(cat "$work/out")"

if ((failures)); then
  echo "$failures failure(s)" >&2
  exit 1
fi
echo "run.sh started for a user outside dip without sudo, saying what dial-up needs"
