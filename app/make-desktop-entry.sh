#!/bin/sh
# Writes TarveloMFD.desktop beside this script: the desktop entry that starts the window program
# of this folder. A desktop entry names the program by its full path, so run it again once the
# folder is copied or moved elsewhere; a menu shows the entry once it is copied into
# ~/.local/share/applications.
set -eu
folder=$(cd "$(dirname "$0")" && pwd -P)
# A line break has no place in an entry's value, and GLib's launchers look for the program by
# Exec's text before they turn its %% into %.
case $folder in
  *'
'* | *%*)
    echo "make-desktop-entry.sh: a desktop entry cannot name a folder whose name holds a line" \
      "break or %: move the folder to another" >&2
    exit 1 ;;
esac
# Exec's argument is quoted: \ " ` and $ take a backslash; then, as in every value, a backslash
# is doubled.
program=$(printf '%s\n' "$folder/TarveloMFD" | sed -e 's/[\\"`$]/\\&/g' -e 's/\\/\\\\/g')
icon=$(printf '%s\n' "$folder/TarveloMFD.png" | sed -e 's/\\/\\\\/g')
cat >"$folder/TarveloMFD.desktop" <<ENTRY
[Desktop Entry]
Type=Application
Version=1.0
Name=Tarvelo Cupons
Comment=Traz os cupons do MFD.txt da ECF para o banco do back office
Exec="$program"
Icon=$icon
Terminal=false
Categories=Office;Finance;
StartupWMClass=TarveloMFD
ENTRY
chmod 755 "$folder/TarveloMFD.desktop"
