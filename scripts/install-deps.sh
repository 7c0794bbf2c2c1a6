#!/usr/bin/env bash
# Installs the Debian packages the build, the programs and the tests need,
# and only those that are missing, clang for the fuzz targets among them
# (with libclang-rt-dev, libFuzzer and the sanitizers' runtimes, which clang
# only recommends and so is named here: no recommended package is installed).
# With --desktops also the real desktops
# the RealDesktop tests run headless (GNOME Shell, KWin, kscreen-doctor and
# Qt's Wayland client for the test's windows and for kscreen-doctor).
set -euo pipefail

packages=(
  build-essential cmake ninja-build pkg-config
  qtbase5-dev qtbase5-dev-tools libqt5svg5-dev
  libhidapi-dev libusb-1.0-0-dev libudev-dev libplist-dev
  libx11-dev libxtst-dev libxrandr-dev libxi-dev libxres-dev libglib2.0-dev
  libevdev-dev
  googletest libgtest-dev libgmock-dev libbenchmark-dev
  dbus dbus-bin xvfb xserver-xephyr xauth python3
  openbox picom
  umockdev libumockdev-dev
  clang libclang-rt-dev
  fonts-dejavu-core
  fonts-noto-core
  desktop-file-utils lintian
)
if [ "${1:-}" = "--desktops" ]; then
  packages+=(gnome-shell kwin-wayland kscreen libkf5screen-bin qtwayland5)
fi

missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$p")
  fi
done

if [ ${#missing[@]} -eq 0 ]; then
  exit 0
fi

line="apt-get install --no-install-recommends ${missing[*]}"
sudo=""
if [ "$(id -u)" -ne 0 ]; then
  # Without sudo (or without the right to use it) only root can install them.
  if ! command -v sudo >/dev/null 2>&1 || ! sudo -v; then
    echo "Some packages are missing, and installing them needs root. Run this as root, then run make again:" >&2
    echo "  $line" >&2
    exit 1
  fi
  sudo="sudo"
fi
echo "Installing: ${missing[*]}"
$sudo apt-get update -qq
DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq --no-install-recommends "${missing[@]}"
