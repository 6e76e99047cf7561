# The build on Linux: every library from the system's packages.
find_package(PostgreSQL REQUIRED)
find_package(Qt6 REQUIRED COMPONENTS Core Gui Widgets)
find_package(Iconv REQUIRED)
find_package(CLI11 REQUIRED)                          # the console's command line
find_package(nlohmann_json 3 REQUIRED)                # the console's report file
find_path(SIMPLEINI_INCLUDE_DIR SimpleIni.h REQUIRED)  # the settings file

# What the platform folders' code links: the code page's conversion is iconv; sockets are the C
# library's own.
set(TARVELO_CODEPAGE_LIBRARIES Iconv::Iconv)
set(TARVELO_SOCKET_LIBRARIES "")
set(TARVELO_COMMAND_LINE_LIBRARIES "")
set(TARVELO_PROTECTION_LIBRARIES "")
