#!/usr/bin/env bash
# Installs, with apt-get, what the Windows build and its tests under wine need on a Debian 12
# machine: the mingw-w64 cross compiler for 32-bit Windows (posix threads, for std::thread),
# wine with its 32-bit half, the tools that fetch and unpack Debian's PostgreSQL and OpenSSL
# sources, the header-only libraries that cmake/windows.cmake copies, and the GoogleTest sources.
# Quiet and quick when all of it is already there.
set -euo pipefail

sudo=""
[ "$(id -u)" -eq 0 ] || sudo="sudo"
export DEBIAN_FRONTEND=noninteractive

packages=(
  build-essential cmake ninja-build pkg-config dpkg-dev zip bison flex
  g++-mingw-w64-i686-posix binutils-mingw-w64-i686 mingw-w64-tools
  wine wine32:i386 fonts-wine xvfb xauth openbox xdotool imagemagick postgresql-client
  locales                         # a pt_BR locale for the shop run under wine (localedef)
  libpq-dev libssl-dev googletest  # their versions name the sources built for Windows
  libcli11-dev nlohmann-json3-dev libsimpleini-dev  # headers the Windows build copies
)

installed() { dpkg-query -W -f='${Status}' "$1" 2>/dev/null | grep -q "install ok installed"; }

missing=()
for p in "${packages[@]}"; do installed "$p" || missing+=("$p"); done

# libpq and OpenSSL are built from their source packages: apt needs the source entries of the
# same archive.
sources=/etc/apt/sources.list.d/debian.sources
src_list=/etc/apt/sources.list.d/debian-src.sources
need_src=0
if [ -f "$sources" ] && ! grep -qs '^Types:.*deb-src' "$sources" "$src_list"; then need_src=1; fi
need_i386=0
dpkg --print-foreign-architectures | grep -qx i386 || need_i386=1

[ ${#missing[@]} -eq 0 ] && [ $need_src = 0 ] && [ $need_i386 = 0 ] && exit 0

if [ $need_src = 1 ]; then
  sed 's/^Types: deb$/Types: deb-src/' "$sources" | $sudo tee "$src_list" >/dev/null
fi
[ $need_i386 = 1 ] && $sudo dpkg --add-architecture i386
echo "setup-windows: installing ${missing[*]:-nothing new (sources only)}" >&2
$sudo apt-get update -qq
[ ${#missing[@]} -eq 0 ] ||
  $sudo apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
