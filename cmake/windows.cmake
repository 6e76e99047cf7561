# What the Windows build needs beyond the toolchain: Windows 7 as the oldest system, wide (W)
# Win32 functions, and libpq as the static archive scripts/windows-libpq.sh makes.
set(TARVELO_LIBPQ_ROOT "" CACHE PATH "libpq for Windows: include/ and lib/libpq.a")
if(NOT EXISTS "${TARVELO_LIBPQ_ROOT}/lib/libpq.a")
  message(FATAL_ERROR "TARVELO_LIBPQ_ROOT has no lib/libpq.a (scripts/build-windows.sh builds it)")
endif()

add_compile_definitions(_WIN32_WINNT=0x0601 WINVER=0x0601 UNICODE _UNICODE NOMINMAX
                        WIN32_LEAN_AND_MEAN)

add_library(PostgreSQL::PostgreSQL STATIC IMPORTED)
set_target_properties(PostgreSQL::PostgreSQL PROPERTIES
  IMPORTED_LOCATION "${TARVELO_LIBPQ_ROOT}/lib/libpq.a"
  INTERFACE_INCLUDE_DIRECTORIES "${TARVELO_LIBPQ_ROOT}/include"
  INTERFACE_LINK_LIBRARIES "ws2_32;secur32;shell32;advapi32")

# The portable folder that `cmake --install` lays out: the programs install themselves into it.
install(FILES ${PROJECT_SOURCE_DIR}/app/TarveloMFD.ini DESTINATION .)

# GCC 12 warns of overlapping copies inside std::string appends that cannot overlap (GCC bug
# 105329); it says nothing of our code.
add_compile_options(-Wno-restrict)
