# The Windows build, beyond the toolchain (cmake/mingw-i686.cmake): Windows 7 as the oldest
# system, wide (W) Win32 functions, and libpq as the static archive scripts/windows-libpq.sh makes.
set(TARVELO_LIBPQ_ROOT "" CACHE PATH "libpq for Windows: include/ and lib/libpq.a")
if(NOT EXISTS "${TARVELO_LIBPQ_ROOT}/lib/libpq.a")
  message(FATAL_ERROR "TARVELO_LIBPQ_ROOT has no lib/libpq.a (scripts/build-windows.sh builds it)")
endif()
set(TARVELO_OPENSSL_ROOT "" CACHE PATH "OpenSSL for Windows: lib/libssl.a and lib/libcrypto.a")
if(NOT EXISTS "${TARVELO_OPENSSL_ROOT}/lib/libssl.a")
  message(FATAL_ERROR
          "TARVELO_OPENSSL_ROOT has no lib/libssl.a (scripts/build-windows.sh builds it)")
endif()

add_compile_definitions(_WIN32_WINNT=0x0601 WINVER=0x0601 UNICODE _UNICODE NOMINMAX
                        WIN32_LEAN_AND_MEAN)
# The PE header names the oldest system the programs load on, Vista (6.0), which their imports
# (GetTickCount64, inet_ntop) need; the linker's default, 4.0, claims far older ones.
add_link_options(LINKER:--major-subsystem-version,6,--minor-subsystem-version,0
                 LINKER:--major-os-version,6,--minor-os-version,0)
# Both programs carry an icon, a manifest and a version (app/windows/).
enable_language(RC)

# What the platform folders' code links: the code page's conversion is the system's own
# (kernel32, linked anyway); sockets are Windows Sockets.
set(TARVELO_CODEPAGE_LIBRARIES "")
set(TARVELO_SOCKET_LIBRARIES ws2_32)
# The console's command line in UTF-16 (CommandLineToArgvW).
set(TARVELO_COMMAND_LINE_LIBRARIES shell32)
# A password in the settings file protected by the system's data protection (CryptProtectData).
set(TARVELO_PROTECTION_LIBRARIES crypt32)

# libpq's TLS: the static OpenSSL of scripts/windows-openssl.sh, linked after libpq with the
# system libraries OpenSSL calls.
add_library(OpenSSL::Crypto STATIC IMPORTED)
set_target_properties(OpenSSL::Crypto PROPERTIES
  IMPORTED_LOCATION "${TARVELO_OPENSSL_ROOT}/lib/libcrypto.a"
  INTERFACE_LINK_LIBRARIES "ws2_32;gdi32;crypt32;user32;advapi32")
add_library(OpenSSL::SSL STATIC IMPORTED)
set_target_properties(OpenSSL::SSL PROPERTIES
  IMPORTED_LOCATION "${TARVELO_OPENSSL_ROOT}/lib/libssl.a"
  INTERFACE_LINK_LIBRARIES OpenSSL::Crypto)

add_library(PostgreSQL::PostgreSQL STATIC IMPORTED)
set_target_properties(PostgreSQL::PostgreSQL PROPERTIES
  IMPORTED_LOCATION "${TARVELO_LIBPQ_ROOT}/lib/libpq.a"
  INTERFACE_INCLUDE_DIRECTORIES "${TARVELO_LIBPQ_ROOT}/include"
  INTERFACE_LINK_LIBRARIES "OpenSSL::SSL;ws2_32;secur32;shell32;advapi32")

# The header-only libraries of the console and the settings file, from Debian's packages: copied
# into a folder of their own, since /usr/include as a whole holds the Linux system's headers.
set(TARVELO_HEADER_ONLY ${CMAKE_BINARY_DIR}/header-only)
file(COPY /usr/include/CLI /usr/include/nlohmann /usr/include/SimpleIni.h
     DESTINATION ${TARVELO_HEADER_ONLY})
add_library(CLI11::CLI11 INTERFACE IMPORTED)
set_target_properties(CLI11::CLI11 PROPERTIES INTERFACE_INCLUDE_DIRECTORIES ${TARVELO_HEADER_ONLY})
add_library(nlohmann_json::nlohmann_json INTERFACE IMPORTED)
set_target_properties(nlohmann_json::nlohmann_json PROPERTIES
  INTERFACE_INCLUDE_DIRECTORIES ${TARVELO_HEADER_ONLY})
set(SIMPLEINI_INCLUDE_DIR ${TARVELO_HEADER_ONLY})

# GCC 12 warns of overlapping copies inside std::string appends that cannot overlap (GCC bug
# 105329); it says nothing of our code.
add_compile_options(-Wno-restrict)
