# cmake -DFROM=<source> -DTO=<file> [-DBYTE_ORDER_MARK=ON] -P windows_text_file.cmake
# Writes a text file of the portable folder with the line ends of Windows (CR LF), which
# Windows 7's Notepad needs and cmd reads its labels by; with BYTE_ORDER_MARK, UTF-8's mark
# first, by which Notepad knows UTF-8 from the system's ANSI code page.
file(READ "${FROM}" text)
string(REPLACE "\r\n" "\n" text "${text}")
string(REPLACE "\n" "\r\n" text "${text}")
if(BYTE_ORDER_MARK)
  string(ASCII 239 187 191 mark)
  string(PREPEND text "${mark}")
endif()
file(WRITE "${TO}" "${text}")
