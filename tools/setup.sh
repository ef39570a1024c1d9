#!/usr/bin/env bash
# Installs the Debian packages listed in tools/debian-packages.txt that are missing.
# Idempotent: when nothing is missing it runs no apt-get at all.
#   tools/setup.sh          install what is missing
#   tools/setup.sh --check  list what is missing, change nothing (exit 1 if anything is)
set -euo pipefail

here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
list=${HUELINE_PACKAGE_LIST:-$here/debian-packages.txt}
check_only=0
case "${1:-}" in
  --check) check_only=1 ;;
  "") ;;
  *) echo "usage: tools/setup.sh [--check]" >&2; exit 2 ;;
esac

mapfile -t wanted < <(sed -e 's/#.*//' -e 's/[[:space:]]//g' "$list" | grep -v '^$')

missing=()
for pkg in "${wanted[@]}"; do
  status=$(dpkg-query -W -f='${Status}' "$pkg" 2>/dev/null || true)
  [[ "$status" == "install ok installed" ]] || missing+=("$pkg")
done

python_ok() { /usr/bin/python3 -c 'import PIL, numpy' >/dev/null 2>&1; }

if ((check_only)); then
  status=0
  if ((${#missing[@]})); then
    printf 'missing package: %s\n' "${missing[@]}"
    status=1
  fi
  if ! python_ok; then
    echo "missing: /usr/bin/python3 cannot import PIL and numpy"
    status=1
  fi
  ((status == 0)) && echo "all packages present"
  exit $status
fi

if ((${#missing[@]})); then
  if [[ $(id -u) -eq 0 ]]; then
    sudo=()
  elif command -v sudo >/dev/null 2>&1; then
    sudo=(sudo)
  else
    echo "setup: missing packages (${missing[*]}) and neither root nor sudo is available" >&2
    exit 1
  fi
  echo "setup: installing ${missing[*]}"
  # Through env, since sudo starts its command with a reset environment.
  apt=("${sudo[@]}" env DEBIAN_FRONTEND=noninteractive apt-get)
  "${apt[@]}" update
  "${apt[@]}" install -y --no-install-recommends "${missing[@]}"
fi

if ! python_ok; then
  echo "setup: /usr/bin/python3 cannot import PIL and numpy (packages python3-pil, python3-numpy)" >&2
  exit 1
fi
