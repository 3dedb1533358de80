#!/usr/bin/env bash
# Runs tools/install-ppp-peers.sh on a target of its own (VELMAR_PPP_PEERS)
# as root and as a user (id and sudo stood in for by scripts on PATH; the
# files are real and need root to be given to root, so the test itself runs
# as root and skips elsewhere): the file is compared without root, written
# with it, ends up a regular file of root's, and a folder is refused, as are
# peers folders others may write or that lead to another owner's folder. A
# user outside the peers folder's group (a real one: uid 65534 through
# setpriv) is told that dial-up needs group dip, and the script ends with 3,
# which the set-up takes as no reason to stop.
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
  for tool in dirname cmp install stat test readlink; do ln -s "$(type -P "$tool")" "$bin/$tool"; done
  printf '#!/bin/bash\n[[ "$1" == "-u" ]] && { echo "$FAKE_UID"; exit 0; }\nexit 1\n' > "$bin/id"
  if [[ "$with_sudo" == yes ]]; then
    # Run by a real user it cannot become root: it only tells what it was asked.
    printf '#!/bin/bash\necho "sudo $1" >> "$CALL_LOG"\n[[ -n "$SUDO_ASKED_ONLY" ]] && exit 0\nexec "$@"\n' > "$bin/sudo"
  fi
  chmod +x "$bin"/*
}

# run NAME UID SUDO(yes|no) EXPECTED_STATUS: the output in $work/NAME.out,
# sudo's calls in $work/NAME.log. UID "nobody" runs the script as the real
# user 65534 without groups, with the real id.
run() {
  local name="$1" uid="$2" sudo="$3" want="$4"
  make_bin "$work/bin" "$sudo"
  : > "$work/$name.log"
  local as=() asked_only=""
  if [[ "$uid" == nobody ]]; then
    ln -sf "$(type -P id)" "$work/bin/id"
    chmod 0666 "$work/$name.log"
    as=(setpriv --reuid=65534 --regid=65534 --clear-groups)
    asked_only=1
  fi
  "${as[@]}" env -i PATH="$work/bin" FAKE_UID="$uid" CALL_LOG="$work/$name.log" VELMAR_PPP_PEERS="$target" \
    SUDO_ASKED_ONLY="$asked_only" \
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

# Different: only the write needs root; without it dial-up waits, the rest
# goes on (3).
echo "defaultroute" > "$target"
run differs-user-without-sudo 1000 no 3
said differs-user-without-sudo "Dial-up needs $target"
said differs-user-without-sudo "as root (or install sudo)"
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

# A user outside the peers folder's group (2750 root:root here, as Debian's
# is root:dip) cannot see the file: told once that dial-up needs group dip,
# nothing written, status 3. With sudo the file is installed through it
# and the same is said.
rmdir "$target"
cp "$source_file" "$target"
chmod 0755 "$work" "$work/etc" "$work/etc/ppp" "$work/tools" "$work/platform" "$work/platform/ras"
chmod 0644 "$source_file"
chmod 0755 "$work/tools/install-ppp-peers.sh"
chmod 2750 "$work/etc/ppp/peers"
run outside-dip-without-sudo nobody no 3
said outside-dip-without-sudo "Dial-up needs .* in group dip"
[[ $(grep -c "group dip" "$work/outside-dip-without-sudo.out") == 1 ]] || fail "outside-dip-without-sudo: said it more than once"
installed || fail "outside-dip-without-sudo: the file changed"
run outside-dip-with-sudo nobody yes 0
said outside-dip-with-sudo "group dip"
[[ "$(cat "$work/outside-dip-with-sudo.log")" == "sudo install" ]] || fail "outside-dip-with-sudo: $(cat "$work/outside-dip-with-sudo.log")"

# Peers folders pppd's options must not come from: refused, saying why,
# nothing written, whoever runs it.
rm -f "$target"
chmod 0777 "$work/etc/ppp/peers"
run peers-writable-by-all-as-root 0 no 1
said peers-writable-by-all-as-root "may be written by others than root (mode [0-9]*777)"
said peers-writable-by-all-as-root "privileged"
[[ ! -e "$target" ]] || fail "peers-writable-by-all-as-root: wrote the file"
run peers-writable-by-all-user-with-sudo 1000 yes 1
[[ ! -s "$work/peers-writable-by-all-user-with-sudo.log" && ! -e "$target" ]] || fail "peers-writable-by-all-user-with-sudo: wrote"
chmod 0755 "$work/etc/ppp/peers"
chmod 0777 "$work/etc/ppp"
run ppp-writable-by-all-as-root 0 no 1
said ppp-writable-by-all-as-root "$work/etc/ppp may be written by others"
chmod 0755 "$work/etc/ppp"
mkdir "$work/others-peers"
chown 65534:65534 "$work/others-peers"
mv "$work/etc/ppp/peers" "$work/roots-peers"
ln -s "$work/others-peers" "$work/etc/ppp/peers"
run peers-link-to-others-as-root 0 no 1
# The owner is named as a user, so the text reads right whatever the name
# ("nobody" here).
said peers-link-to-others-as-root "is a link to $work/others-peers, a folder of the user \"nobody\": .*, so the user \"nobody\" could give"
[[ -z "$(ls -A "$work/others-peers")" ]] || fail "peers-link-to-others-as-root: wrote $(ls -A "$work/others-peers")"
# A link to a folder of root's is no danger: installed there.
rm "$work/etc/ppp/peers"
ln -s "$work/roots-peers" "$work/etc/ppp/peers"
run peers-link-to-roots-as-root 0 no 0
installed || fail "peers-link-to-roots-as-root: not installed"
rm "$work/etc/ppp/peers"
mkdir "$work/etc/ppp/peers"
chown 65534:65534 "$work/etc/ppp/peers"
run peers-of-another-as-root 0 no 1
said peers-of-another-as-root "$work/etc/ppp/peers belongs to the user \"nobody\": .*, so the user \"nobody\" could give"
[[ ! -e "$target" ]] || fail "peers-of-another-as-root: wrote the file"
rm -rf "$work/etc/ppp/peers"

# No pppd folder: nothing to do.
rm -rf "$work/etc/ppp"
run no-ppp 1000 no 0
quiet no-ppp

if ((failures)); then
  echo "$failures failure(s)" >&2
  exit 1
fi
echo "install-ppp-peers: all cases passed"
