#!/usr/bin/env bash
# Installs the peers file of the dial-up program's "call velmar"
# (platform/ras/velmar.peers) as /etc/ppp/peers/velmar. pppd takes the
# options of that file as privileged (noauth, replacedefaultroute), so it
# must be a regular file of root's that nobody else may change, in folders
# nobody else may change: a link, a file of another owner or one others may
# write is replaced by one; a folder in its place, and a peers folder (or
# pppd's folder above it) that is not root's or that others may write, are
# refused, saying why. The file is compared as the calling user where it
# can be read (the peers folder is group dip's): a user of dip needs no root
# when it is in place; only writing asks for root (run as root, or through
# sudo). Only dial-up needs the file: without root at hand the script says
# once what dialling needs and ends with status 3, which tools/install-deps.sh
# takes as no reason to stop; a refusal or a failed install ends with 1.
# Does nothing where pppd's folder does not exist (ppp not installed).
# VELMAR_PPP_PEERS names another target (its test).
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
source_file="$here/../platform/ras/velmar.peers"
target="${VELMAR_PPP_PEERS:-/etc/ppp/peers/velmar}"
peers_dir="$(dirname "$target")"
ppp_dir="$(dirname "$peers_dir")"
[[ -d "$ppp_dir" ]] || exit 0

refuse() {
  printf '%s\n' "$@" >&2
  exit 1
}

folder_refused() {
  refuse "$target is a folder: pppd reads the dial-up program's options from a file of that name." \
    "Remove the folder (as root) and run $0 again."
}

# A folder pppd's privileged options may come from: root's (where it is a
# link, the folder it leads to) and written by root alone.
check_folder() {
  local folder="$1" owner mode name
  [[ -e "$folder" ]] || return 0
  read -r owner mode name < <(stat -L -c '%u %a %U' "$folder") || return 0
  local why="pppd takes the options of a file in it as privileged"
  if [[ "$owner" != 0 ]]; then
    if [[ -L "$folder" ]]; then
      refuse "$folder is a link to $(readlink -f "$folder"), a folder of the user \"$name\": $why, so the user \"$name\" could give them to every dial." \
        "Make $folder a folder of root's (as root) and run $0 again."
    fi
    refuse "$folder belongs to the user \"$name\": $why, so the user \"$name\" could give them to every dial." \
      "Give it to root (as root: chown root $folder) and run $0 again."
  fi
  if (((8#$mode & 8#022) != 0)); then
    refuse "$folder may be written by others than root (mode $mode): $why, so anyone who may write there could give them to every dial." \
      "Take that right away (as root: chmod go-w $folder) and run $0 again."
  fi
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

check_folder "$ppp_dir"
check_folder "$peers_dir"
[[ -d "$target" && ! -L "$target" ]] && folder_refused
in_place && exit 0

# The peers folder is group dip's: a user outside dip can neither see the
# file nor run pppd, whatever is installed.
outside_dip=no
[[ -d "$peers_dir" && ! -x "$peers_dir" ]] && outside_dip=yes
user="${USER:-$(id -un 2> /dev/null || echo "the user")}"
dip_needed="Dial-up needs $user in group dip, to run pppd and read $target (as root: adduser $user dip, then log in again)."

as_root=()
if [[ $(id -u) -ne 0 ]]; then
  if ! command -v sudo > /dev/null 2>&1; then
    if [[ $outside_dip == yes ]]; then
      echo "$dip_needed Installing the file, if it is missing, needs root: run $0 as root. Everything but dial-up works without." >&2
    else
      echo "Dial-up needs $target as root's own copy of $source_file, and installing it needs root: run $0 as root (or install sudo). Everything but dial-up works without." >&2
    fi
    exit 3
  fi
  as_root=(sudo)
fi
echo "Installing $target"
# -T: never into a folder of that name (one this user cannot see into).
if ! "${as_root[@]}" install -D -T -m 0644 -o root -g root "$source_file" "$target"; then
  "${as_root[@]}" test -d "$target" && folder_refused
  refuse "$target could not be installed."
fi
# Where this user can look, what is there now is checked.
if [[ -x "$peers_dir" ]] && ! in_place; then
  refuse "$target is not a regular file of root's equal to $source_file after installing."
fi
if [[ $outside_dip == yes ]]; then echo "$dip_needed" >&2; fi
exit 0
