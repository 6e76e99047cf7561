# cmake -DFROM=<template> -DTO=<file> -P write_settings_file.cmake
# Writes the default settings file readable and writable by its owner only: it holds a password.
file(COPY_FILE "${FROM}" "${TO}")
file(CHMOD "${TO}" PERMISSIONS OWNER_READ OWNER_WRITE)
