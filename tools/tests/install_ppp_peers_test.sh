#!/usr/bin/env bash
# Runs tools/install-ppp-peers.sh on a target of its own (VELMAR_PPP_PEERS)
# as root and as a user (id and sudo stood in for by scripts on PATH; the
# files are real and need root to be given to root, so the test itself runs
# as root and skips elsewhere): the file is compared without root, written
# with it, ends up a regular file of root's, and a folder is refused.
set -uo pipefail
script="$1"
[[ $(id -u) -eq 0 ]] || { echo "SKIP: needs root to make files of root's and of others"; exit 77; }
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
failures=0
fail() {
  echo "FAIL: $*" >&2
  failures=$((failures + 1))
}

mkdir -p "$work/tools" "$work/platform/ras" "$work/etc/ppp/peers"
cp "$script" "$work/tools/install-ppp-peers.sh"
printf 'noauth\nreplacedefaultroute\n' > "$work/platform/ras/velmar.peers"
source_file="$work/platform/ras/velmar.peers"
target="$work/etc/ppp/peers/velmar"

# Only the tools the script needs, so a sudo of the machine is never found.
make_bin() {
  local bin="$1" with_sudo="$2"
  rm -rf "$bin"
  mkdir -p "$bin"
  for tool in dirname cmp install stat test; do ln -s "$(type -P "$tool")" "$bin/$tool"; done
  printf '#!/bin/bash\n[[ "$1" == "-u" ]] && { echo "$FAKE_UID"; exit 0; }\nexit 1\n' > "$bin/id"
  if [[ "$with_sudo" == yes ]]; then
    printf '#!/bin/bash\necho "sudo $1" >> "$CALL_LOG"\nexec "$@"\n' > "$bin/sudo"
  fi
  chmod +x "$bin"/*
}

# run NAME UID SUDO(yes|no) EXPECTED_STATUS: the output in $work/NAME.out,
# sudo's calls in $work/NAME.log.
run() {
  local name="$1" uid="$2" sudo="$3" want="$4"
  make_bin "$work/bin" "$sudo"
  : > "$work/$name.log"
  env -i PATH="$work/bin" FAKE_UID="$uid" CALL_LOG="$work/$name.log" VELMAR_PPP_PEERS="$target" \
    /bin/bash "$work/tools/install-ppp-peers.sh" > "$work/$name.out" 2>&1
  local status=$?
  [[ $status -eq $want ]] || fail "$name: exit status $status, expected $want ($(cat "$work/$name.out"))"
}
# A regular file of root's, mode 0644, equal to the source.
installed() {
  [[ -f "$target" && ! -L "$target" ]] && [[ "$(stat -c '%u %a' "$target")" == "0 644" ]] && cmp -s "$source_file" "$target"
}
said() { grep -q "$2" "$work/$1.out" || fail "$1: said $(cat "$work/$1.out"), not \"$2\""; }
quiet() { [[ ! -s "$work/$1.out" && ! -s "$work/$1.log" ]] || fail "$1: $(cat "$work/$1.out" "$work/$1.log")"; }

run missing-as-root 0 no 0
installed || fail "missing-as-root: not installed"
said missing-as-root Installing
run again-as-root 0 no 0
quiet again-as-root

# In place: a user of dip without sudo compares and is done.
run in-place-user-without-sudo 1000 no 0
quiet in-place-user-without-sudo
run in-place-user-with-sudo 1000 yes 0
quiet in-place-user-with-sudo

# Different: only the write needs root.
echo "defaultroute" > "$target"
run differs-user-without-sudo 1000 no 1
said differs-user-without-sudo "needs root"
run differs-user-with-sudo 1000 yes 0
installed || fail "differs-user-with-sudo: not installed"
[[ "$(cat "$work/differs-user-with-sudo.log")" == "sudo install" ]] || fail "differs-user-with-sudo: $(cat "$work/differs-user-with-sudo.log")"

# Equal text in a link to another's file, or in another's file: replaced by
# a file of root's; the linked file stays as it was.
cp "$source_file" "$work/others"
chown 65534:65534 "$work/others"
rm -f "$target"
ln -s "$work/others" "$target"
run link-user-with-sudo 1000 yes 0
installed || fail "link-user-with-sudo: still $(stat -c '%F %u' "$target")"
[[ "$(stat -c '%u' "$work/others")" == 65534 ]] || fail "link-user-with-sudo: the linked file changed"
cp "$source_file" "$target"
chown 65534:65534 "$target"
run others-file-as-root 0 no 0
installed || fail "others-file-as-root: still $(stat -c '%u' "$target")"
chmod 0666 "$target"
run writable-by-all-as-root 0 no 0
installed || fail "writable-by-all-as-root: still $(stat -c '%a' "$target")"

# A folder of that name: refused, saying why, nothing written into it.
rm -f "$target"
mkdir "$target"
for who in "as-root 0 no" "user-with-sudo 1000 yes"; do
  read -r name uid sudo <<< "$who"
  run "folder-$name" "$uid" "$sudo" 1
  said "folder-$name" "is a folder"
  [[ -z "$(ls -A "$target")" ]] && [[ ! -s "$work/folder-$name.log" ]] || fail "folder-$name: wrote $(ls -A "$target")"
done

# No pppd folder: nothing to do.
rm -rf "$work/etc/ppp"
run no-ppp 1000 no 0
quiet no-ppp

if ((failures)); then
  echo "$failures failure(s)" >&2
  exit 1
fi
echo "install-ppp-peers: all cases passed"
