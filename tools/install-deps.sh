#!/usr/bin/env bash
# Installs the Debian packages of tools/packages.txt that are not installed yet,
# then pppd's peers file of the dial-up program (install-ppp-peers.sh).
# Works as root (no sudo needed or present) and as a user allowed to use sudo;
# with every package present, as any user (the peers file is dial-up's alone).
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
missing=()
while read -r pkg; do
  [[ -z "$pkg" || "$pkg" == \#* ]] && continue
  dpkg-query -W -f='${Status}' "$pkg" 2>/dev/null | grep -q "install ok installed" || missing+=("$pkg")
done < "$here/packages.txt"
# An array keeps the command whole whether or not a prefix is needed.
as_root=()
need_root() {
  if [[ $(id -u) -ne 0 ]]; then
    if ! command -v sudo >/dev/null 2>&1; then
      echo "$1 needs root: run as root or install sudo." >&2
      exit 1
    fi
    as_root=(sudo -E)
  fi
}
if ((${#missing[@]})); then
  echo "Installing: ${missing[*]}"
  need_root "Installing packages"
  export DEBIAN_FRONTEND=noninteractive
  "${as_root[@]}" apt-get update -qq
  "${as_root[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi

# The dial-up program runs pppd as the user with "call velmar": the options
# pppd takes from root only live in this root-owned peers file. Only
# dial-up needs it, so the suite starts without it: the script has said
# what dialling needs (status 3: root is not at hand) or why it refused.
# (A copy of this script alone, as its test runs it, has no such step.)
if [[ -f "$here/install-ppp-peers.sh" ]]; then
  peers=0
  "$here/install-ppp-peers.sh" || peers=$?
  if ((peers != 0 && peers != 3)); then
    echo "Dial-up cannot dial until that is mended; everything else starts." >&2
  fi
fi
