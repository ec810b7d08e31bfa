#!/usr/bin/env bash
# Installs every Debian package Herd's build, tests and benchmarks need. Safe to run again.
set -euo pipefail

packages=(
  build-essential cmake pkg-config git
  libsdl2-dev libepoxy-dev libimgui-dev
  librecast-dev libbullet-dev libglm-dev
  libsqlite3-dev nlohmann-json3-dev libstb-dev
  libcurl4-openssl-dev libcpp-httplib-dev zlib1g-dev libssl-dev
  libgtest-dev libgmock-dev libbenchmark-dev libcli11-dev
  xvfb xauth libgl1-mesa-dri mesa-utils-bin
  fonts-dejavu-core
  gnuplot-nox
  # Clang and its sanitizer and libFuzzer runtimes (libclang_rt.*), both from Debian's default
  # LLVM, so their versions match: the sanitizer and fuzz build of scripts/test.sh.
  clang libclang-rt-dev
)

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done
[ ${#missing[@]} -eq 0 ] && exit 0

if [ "$(id -u)" -ne 0 ]; then
  if command -v sudo >/dev/null 2>&1; then
    exec sudo "$0" "$@"
  fi
  echo "install-deps: missing packages: ${missing[*]}" >&2
  echo "install-deps: run as root: sudo $0" >&2
  exit 1
fi

export DEBIAN_FRONTEND=noninteractive
apt-get update -qq
apt-get install -y -qq --no-install-recommends "${missing[@]}"
