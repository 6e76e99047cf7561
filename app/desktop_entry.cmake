# Run by `cmake --install`: writes the desktop entry of this installation. It starts the
# TarveloMFD beside the entry's own file, where the launcher tells it (%k), so the folder may be
# copied elsewhere; otherwise the one of this installation. Its icon can only be named by a
# full path: the one of this installation.
#   In: TARVELO_DESKTOP_TEMPLATE, TARVELO_DESKTOP_ENTRY (the file to write), CMAKE_INSTALL_PREFIX
get_filename_component(folder "${CMAKE_INSTALL_PREFIX}" ABSOLUTE)

# Escaped first as a quoted argument of Exec, then as the value of a key.
set(argument "${folder}")
string(REPLACE "\\" "\\\\" argument "${argument}")
string(REPLACE "\"" "\\\"" argument "${argument}")
string(REPLACE "$" "\\$" argument "${argument}")
string(REPLACE "`" "\\`" argument "${argument}")
string(REPLACE "\\" "\\\\" argument "${argument}")
set(icon "${folder}/TarveloMFD.png")
string(REPLACE "\\" "\\\\" icon "${icon}")

file(READ "${TARVELO_DESKTOP_TEMPLATE}" entry)
string(REPLACE "@FOLDER@" "${argument}" entry "${entry}")
string(REPLACE "@ICON@" "${icon}" entry "${entry}")
file(WRITE "${TARVELO_DESKTOP_ENTRY}" "${entry}")
