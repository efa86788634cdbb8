#!/usr/bin/env bash
# Installs every Debian package Crivex needs to build, test, run the demo and take screenshots.
# With --fuzz, also what the fuzz targets need (scripts/fuzz.sh).
# Idempotent: when everything is present it only checks and exits.
set -euo pipefail

packages=(
  build-essential cmake pkg-config git
  qt6-base-dev qt6-base-dev-tools qt6-translations-l10n libgl-dev qt6-charts-dev libqt6charts6 libqt6opengl6-dev
  firebird3.0-server-core firebird3.0-utils firebird-dev libfbclient2
  firebird3.0-server
  libcurl4-openssl-dev libcpp-httplib-dev libboost-dev zlib1g-dev libsodium-dev libssl-dev openssl
  libbenchmark-dev libqt6sql6-ibase libxlsxwriter-dev
  xvfb xauth curl poppler-utils
  dpkg-dev systemd
)
if [ "${1:-}" = "--fuzz" ]; then
  packages+=(clang libfuzzer-14-dev)
fi

missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed'; then
    missing+=("$p")
  fi
done

if [ ${#missing[@]} -eq 0 ]; then
  exit 0
fi

SUDO=""
if [ "$(id -u)" -ne 0 ]; then SUDO="sudo"; fi
export DEBIAN_FRONTEND=noninteractive
$SUDO apt-get update -qq
$SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}"
