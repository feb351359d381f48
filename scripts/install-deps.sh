#!/usr/bin/env bash
# Installs the Debian packages that building and testing Quorvane need. Checks first and
# runs apt-get only for what is missing, so a second run costs a second.
set -euo pipefail

packages=(
  # toolchain
  g++ make cmake ninja-build pkg-config
  # libraries of the core
  libssl-dev zlib1g-dev libdeflate-dev libpugixml-dev libpng-dev
  # Windows-account (NTLM) logons: GSS-API and its NTLMSSP mechanism
  libkrb5-dev gss-ntlmssp
  # the console's windows
  qt6-base-dev qt6-base-dev-tools libgl-dev
  # tests, benchmarks and the fuzz targets (libFuzzer comes with clang's runtime)
  libgtest-dev libgmock-dev libbenchmark-dev clang-14 libclang-rt-14-dev
  # the neighbour-table test builds its own network namespaces
  iproute2
)

missing=()
for package in "${packages[@]}"; do
  status=$(dpkg-query -W -f='${Status}' "$package" 2>/dev/null || true)
  [[ "$status" == "install ok installed" ]] || missing+=("$package")
done

if ((${#missing[@]} == 0)); then
  exit 0
fi

echo "Installing: ${missing[*]}"
sudo=()
if ((EUID != 0)); then
  command -v sudo >/dev/null || { echo "Run as root or install sudo." >&2; exit 1; }
  sudo=(sudo)
fi
export DEBIAN_FRONTEND=noninteractive
# apt's progress lines would bury the build's own output; they are kept in a log and shown
# only when something fails.
log=$(mktemp)
trap 'rm -f "$log"' EXIT
if ! { "${sudo[@]}" apt-get update -qq &&
       "${sudo[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}"; } >"$log" 2>&1; then
  tail -n 40 "$log" >&2
  echo "Installing the packages failed (see above)." >&2
  exit 1
fi
echo "Installed ${#missing[@]} packages."
