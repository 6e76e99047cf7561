#!/usr/bin/env bash
# Checks what the system and the file's Properties read in the head of both Windows programs of
# the portable folder: the oldest system their PE header names (6.0, Vista), and their
# resources: the icon MAINICON (16, 32, 48 and 256 pixels, 32 bits), a manifest (asInvoker;
# every Windows from Vista to 11; the window also the common controls 6 and its DPI awareness)
# and a version (the project's, with the product's and the file's names). Then the folder's
# other files as Notepad and cmd read them: LEIA-ME.txt in UTF-8 with its byte-order mark,
# noturno.cmd in ASCII without one, both with CR LF line ends, and nothing else beside the
# programs and TarveloMFD.ini. Fails naming whatever is missing or wrong.
#   scripts/check-windows-resources.sh [BUILD]   BUILD (the Windows build folder) defaults to
#                                                build-windows; its TarveloMFD/ is checked
set -euo pipefail
cd "$(dirname "${BASH_SOURCE[0]}")/.."
build=${1:-${TARVELO_WINDOWS_BUILD:-build-windows}}
host=i686-w64-mingw32

version=$(sed -n 's/^project(TarveloMFD VERSION \([0-9.]*\).*/\1/p' CMakeLists.txt)
[ -n "$version" ] || { echo "check-windows-resources: no version in CMakeLists.txt" >&2; exit 1; }
# As the resource compiler writes FILEVERSION: four numbers, the missing ones 0.
IFS=. read -r -a parts <<<"$version.0.0.0"
numbers="${parts[0]}, ${parts[1]}, ${parts[2]}, ${parts[3]}"

failures=0
fail() {
  echo "check-windows-resources: $1: $2" >&2
  failures=$((failures + 1))
}
# has PROGRAM TEXT WHAT: TEXT must be a line (fixed string) of the program's decompiled resources.
has() { grep -qF -- "$2" <<<"$resources" || fail "$1.exe" "$3"; }

for program in TarveloMFD tarvelo-sync; do
  exe=$build/TarveloMFD/$program.exe
  if [ ! -f "$exe" ]; then
    fail "$program.exe" "missing from $build/TarveloMFD"
    continue
  fi
  header=$($host-objdump -p "$exe")
  for field in MajorSubsystemVersion:6 MinorSubsystemVersion:0 MajorOSystemVersion:6 \
    MinorOSystemVersion:0; do
    value=$(awk -v name="${field%:*}" '$1 == name { print $2 }' <<<"$header")
    [ "$value" = "${field#*:}" ] || fail "$program.exe" "${field%:*} is '$value', not ${field#*:}"
  done
  resources=$($host-windres -J coff -O rc -i "$exe" 2>/dev/null) || resources=""
  [ -n "$resources" ] || fail "$program.exe" "no resources"

  has $program '"MAINICON" 14 /* RT_GROUP_ICON */' "no icon MAINICON"
  # The icon's images as its group lists them, "width height colours pad" in octal (a side of 256
  # as 0), planes, bits: each size Windows picks among, in 32 bits.
  sizes=$(grep -oE '"(\\[0-7]{3}){4}", 1, 32,' <<<"$resources" |
    while IFS='\' read -r _ width _; do echo $((8#$width == 0 ? 256 : 8#$width)); done |
    sort -n | paste -sd ' ')
  [ "$sizes" = "16 32 48 256" ] ||
    fail "$program.exe" "its icon's 32-bit images are of ${sizes:-no} pixels, not 16 32 48 256"
  has $program '1 24 /* RT_MANIFEST */' "no manifest"
  has $program 'requestedExecutionLevel level=""asInvoker""' "the manifest asks for no asInvoker"
  for os in e2011457-1546-43c5-a5fe-008deee3d3f0:Vista 35138b9a-5d96-4fbd-8e2d-a2440225f93a:7 \
    4a2f28e3-53b9-4441-ba9c-d69d4a4a6e38:8 1f676c76-80e1-4239-95bb-83d0f6d0da78:8.1 \
    8e0f7a12-bfb3-4fe8-b9a5-48fd50a15a9a:10/11; do
    has $program 'supportedOS Id=""{'"${os%:*}"'}""' "the manifest names no Windows ${os#*:}"
  done
  if [ $program = TarveloMFD ]; then
    has $program 'name=""Microsoft.Windows.Common-Controls"" version=""6.0.0.0""' \
      "the manifest asks for no common controls 6"
    has $program '>true</dpiAware>' "the manifest declares no DPI awareness"
  fi

  has $program '1 VERSIONINFO' "no version"
  has $program " FILEVERSION $numbers" "its file version is not $numbers"
  has $program " PRODUCTVERSION $numbers" "its product version is not $numbers"
  for value in CompanyName=TarveloMFD ProductName=TarveloMFD "FileVersion=$version" \
    "ProductVersion=$version" "OriginalFilename=$program.exe" "InternalName=$program"; do
    has $program "VALUE \"${value%%=*}\", \"${value#*=}\"" \
      "its version has no ${value%%=*} \"${value#*=}\""
  done
  grep -qE 'VALUE "FileDescription", "[^"]+"' <<<"$resources" || fail "$program.exe" "no description"
done

folder=$build/TarveloMFD
files=$(cd "$folder" 2>/dev/null && ls -A | sort | paste -sd ' ')
[ "$files" = "LEIA-ME.txt TarveloMFD.exe TarveloMFD.ini noturno.cmd tarvelo-sync.exe" ] ||
  fail "$folder" "holds '$files'"
# text FILE MARK: CR LF ends every line, the last one too, and the file begins with UTF-8's mark
# (MARK 1) and is UTF-8, or begins without it (MARK 0) and is ASCII.
text() {
  local file=$folder/$1 mark
  [ -f "$file" ] || { fail "$1" "missing from $folder"; return; }
  [ "$(head -c 3 "$file" | od -An -tx1 | tr -d ' ')" = efbbbf ] && mark=1 || mark=0
  [ "$mark" = "$2" ] || fail "$1" "its byte-order mark is $([ "$mark" = 1 ] || echo "not ")there"
  [ "$(tr -d '\r' <"$file" | wc -l)" = "$(grep -c $'\r$' "$file")" ] ||
    fail "$1" "some lines do not end in CR LF"
  [ "$(tail -c 2 "$file" | od -An -tx1 | tr -d ' ')" = 0d0a ] ||
    fail "$1" "its last line has no CR LF"
  if [ "$2" = 1 ]; then
    iconv -f UTF-8 -t UTF-8 "$file" >/dev/null 2>&1 || fail "$1" "is not UTF-8"
  else
    ! LC_ALL=C grep -q $'[\x80-\xff]' "$file" || fail "$1" "is not ASCII"
  fi
}
text LEIA-ME.txt 1
text noturno.cmd 0

if [ "$failures" -gt 0 ]; then
  echo "check-windows-resources: $failures failures in $build/TarveloMFD" >&2
  exit 1
fi
echo "check-windows-resources: both programs of $build/TarveloMFD carry their icon, manifest" \
  "and version $version, and name Windows 6.0 as their oldest; LEIA-ME.txt and noturno.cmd" \
  "read as Notepad and cmd read them" >&2
