# `cmake --install <build> --prefix DIR` lays out a portable folder, everything side by side:
# both programs, the default settings file, the icon and a desktop entry that starts the window
# program of that folder. The operator puts MFD.txt beside them.

# Run once every target of the project is defined, whatever the order of the folders.
function(tarvelo_install_programs)
  foreach(program TarveloMFD tarvelo-sync)
    if(TARGET ${program})
      install(TARGETS ${program} RUNTIME DESTINATION .)
    endif()
  endforeach()
endfunction()
cmake_language(DEFER DIRECTORY ${PROJECT_SOURCE_DIR} CALL tarvelo_install_programs)

# It holds the password: readable by its owner only, or the programs ignore the password.
install(FILES ${CMAKE_BINARY_DIR}/bin/TarveloMFD.ini DESTINATION . OPTIONAL
        PERMISSIONS OWNER_READ OWNER_WRITE)
install(FILES ${TARVELO_ICON_LARGE} DESTINATION . RENAME TarveloMFD.png)

# The desktop entry names the folder it is installed to; make-desktop-entry.sh, installed
# beside it, writes it again for a copy of the folder.
install(PROGRAMS make-desktop-entry.sh DESTINATION .)
install(CODE "execute_process(COMMAND sh \"\${CMAKE_INSTALL_PREFIX}/make-desktop-entry.sh\"
                              COMMAND_ERROR_IS_FATAL ANY)")
