# cmake -DFROM=<template> -DTO=<file> [-DLINE_END=CRLF] -P write_settings_file.cmake
# Writes the default settings file readable and writable by its owner only: it holds a password.
# With LINE_END CRLF its lines end as Windows' Notepad ends them, which shows a file of bare line
# feeds as one line.
file(READ "${FROM}" text)
if(LINE_END STREQUAL "CRLF")
  string(REPLACE "\r\n" "\n" text "${text}")
  string(REPLACE "\n" "\r\n" text "${text}")
endif()
file(WRITE "${TO}" "${text}")
file(CHMOD "${TO}" PERMISSIONS OWNER_READ OWNER_WRITE)
