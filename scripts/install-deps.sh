#!/usr/bin/env bash
# Installs the Debian 12 packages that are missing, through apt-get (and sudo
# when not root).
#
#   scripts/install-deps.sh           what building and running the program need
#   scripts/install-deps.sh --tests   that, and what the tests add
set -euo pipefail

# Building and running the program.
program_packages=(
  build-essential cmake pkg-config
  zlib1g-dev xfonts-terminus
  freeglut3-dev libglew-dev libopenal-dev libopenal1
  libx11-dev libgl1-mesa-dri
)

# What the tests, the sanitized builds, the fuzzing, the format check and the
# benchmarks add.
test_packages=(
  libgtest-dev
  libxext-dev libxtst-dev libxdamage-dev
  xvfb xdotool x11-apps x11-utils xauth
  clang-16 libclang-rt-16-dev llvm-16
  clang-format
)

usage() { echo "usage: $0 [--tests]" >&2; exit 2; }

packages=("${program_packages[@]}")
case "${1:-}" in
  "") ;;
  --tests) packages+=("${test_packages[@]}") ;;
  *) usage ;;
esac
[ $# -le 1 ] || usage

# One dpkg-query for all of them; a package it does not know is missing.
installed=$(dpkg-query -W -f='${Package} ${Status}\n' "${packages[@]}" 2>/dev/null \
  | awk '$NF == "installed" { print $1 }') || true
missing=()
for p in "${packages[@]}"; do
  grep -qxF "$p" <<<"$installed" || missing+=("$p")
done

if [ ${#missing[@]} -eq 0 ]; then
  exit 0
fi

sudo=""
if [ "$(id -u)" -ne 0 ]; then
  sudo="sudo"
fi
echo "Installing: ${missing[*]}"
$sudo apt-get update -qq
DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq --no-install-recommends "${missing[@]}"
