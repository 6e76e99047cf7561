#!/usr/bin/env bash
# Installs, with apt-get, everything the build, the tests, the benchmark and the demo need on a
# Debian 12 machine. Quiet and quick when all of it is already there.
set -euo pipefail

packages=(
  build-essential cmake ninja-build pkg-config git
  clang llvm libclang-rt-14-dev           # fuzzing and the sanitizer runs
  libpq-dev postgresql postgresql-client   # client library and a private server for tests
  pgbouncer                                # a pool in front of that server, in the pooler tests
  openssl                                  # the private server's certificate in the TLS tests
  qt6-base-dev qt6-base-dev-tools libqt6test6 libgl-dev
  libcli11-dev libsimpleini-dev           # the console's command line, the settings file
  nlohmann-json3-dev                      # the console's report file
  libgtest-dev libgmock-dev googletest libbenchmark-dev
  xvfb xauth openbox xdotool imagemagick fonts-dejavu-core  # the window under a virtual screen
  procps iproute2 util-linux nftables     # nftables: a link that drops every packet, in a test
  libglib2.0-bin                          # gio: launches the desktop entry as a desktop does
)

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
[ ${#missing[@]} -eq 0 ] && exit 0

sudo=""
[ "$(id -u)" -eq 0 ] || sudo="sudo"
echo "setup: installing ${missing[*]}" >&2
export DEBIAN_FRONTEND=noninteractive
$sudo apt-get update -qq
$sudo apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
