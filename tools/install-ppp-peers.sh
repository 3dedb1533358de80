#!/usr/bin/env bash
# Installs /etc/ppp/peers/velmar (platform/ras/velmar.peers), root-owned, when
# it is missing or differs: pppd takes the dial-up program's noauth and
# replacedefaultroute from a file of root's only. Runs as root or through sudo;
# does nothing where pppd's folder does not exist (ppp not installed).
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
source_file="$here/../platform/ras/velmar.peers"
target=/etc/ppp/peers/velmar
[[ -d /etc/ppp ]] || exit 0
# The peers folder is readable by group dip only: sudo looks where we cannot.
as_root=()
if [[ $(id -u) -ne 0 ]]; then
  if ! command -v sudo >/dev/null 2>&1; then
    echo "Installing $target needs root: run as root or install sudo." >&2
    exit 1
  fi
  as_root=(sudo)
fi
if ! "${as_root[@]}" cmp -s "$source_file" "$target"; then
  echo "Installing $target"
  "${as_root[@]}" install -D -m 0644 -o root -g root "$source_file" "$target"
fi
