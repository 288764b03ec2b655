#!/usr/bin/env bash
# Installs whichever of the Debian packages that Quorvex needs are missing.
set -euo pipefail

packages=(
  g++ cmake ninja-build ccache python3 pkg-config clang-format
  libwxgtk3.2-dev liblapacke-dev libopenblas-dev fonts-dejavu-core fonts-dejavu-extra
  libgtest-dev libbenchmark-dev xvfb xauth xdotool ghostscript netcdf-bin python3-meshio python3-pil
  python3-vtk9
)

if ! command -v apt-get >/dev/null; then
  echo "Quorvex needs the equivalents of these Debian packages: ${packages[*]}"
  exit 0
fi

missing=()
for package in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q 'ok installed' || missing+=("$package")
done
[ ${#missing[@]} -gt 0 ] || exit 0

echo "Installing ${missing[*]}"
as_root=()
[ "$(id -u)" -eq 0 ] || as_root=(sudo)
"${as_root[@]}" apt-get update -qq
"${as_root[@]}" env DEBIAN_FRONTEND=noninteractive apt-get install -y -qq "${missing[@]}"
