#!/usr/bin/env bash
# Installs the peers file of the dial-up program's "call velmar"
# (platform/ras/velmar.peers) as /etc/ppp/peers/velmar. pppd takes the
# options of that file as privileged (noauth, replacedefaultroute), so it
# must be a regular file of root's that nobody else may change: a link, a
# file of another owner or one others may write is replaced by one; a folder
# in its place is refused, saying why. The file is compared as the calling
# user where it can be read (the peers folder is group dip's): a user of dip
# needs no root when it is in place; only writing asks for root (run as
# root, or through sudo). Does nothing where pppd's folder does not exist
# (ppp not installed). VELMAR_PPP_PEERS names another target (its test).
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
source_file="$here/../platform/ras/velmar.peers"
target="${VELMAR_PPP_PEERS:-/etc/ppp/peers/velmar}"
[[ -d "$(dirname "$(dirname "$target")")" ]] || exit 0

folder_refused() {
  echo "$target is a folder: pppd reads the dial-up program's options from a file of that name." >&2
  echo "Remove the folder (as root) and run $0 again." >&2
  exit 1
}

# A regular file of root's, written by root alone, equal to ours.
in_place() {
  [[ -f "$target" && ! -L "$target" ]] || return 1
  local owner mode
  read -r owner mode < <(stat -c '%u %a' "$target") || return 1
  [[ "$owner" == 0 ]] || return 1
  (((8#$mode & 8#022) == 0)) || return 1
  cmp -s "$source_file" "$target"
}

[[ -d "$target" && ! -L "$target" ]] && folder_refused
in_place && exit 0

as_root=()
if [[ $(id -u) -ne 0 ]]; then
  if ! command -v sudo >/dev/null 2>&1; then
    echo "Installing $target needs root: run as root or install sudo." >&2
    exit 1
  fi
  as_root=(sudo)
fi
echo "Installing $target"
# -T: never into a folder of that name (one this user cannot see into).
if ! "${as_root[@]}" install -D -T -m 0644 -o root -g root "$source_file" "$target"; then
  "${as_root[@]}" test -d "$target" && folder_refused
  echo "$target could not be installed." >&2
  exit 1
fi
# Where this user can look, what is there now is checked.
if [[ -x "$(dirname "$target")" ]] && ! in_place; then
  echo "$target is not a regular file of root's equal to $source_file after installing." >&2
  exit 1
fi
