# `cmake --install <build> --prefix DIR` lays out a portable folder, everything side by side:
# both programs, the default settings file, the icon and a desktop entry that starts the window
# program from wherever the folder has been copied to. The operator puts MFD.txt beside them.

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

set(TARVELO_DESKTOP_ENTRY ${CMAKE_CURRENT_BINARY_DIR}/TarveloMFD.desktop)
install(CODE "
  set(TARVELO_DESKTOP_TEMPLATE \"${CMAKE_CURRENT_SOURCE_DIR}/TarveloMFD.desktop.in\")
  set(TARVELO_DESKTOP_ENTRY \"${TARVELO_DESKTOP_ENTRY}\")
")
install(SCRIPT desktop_entry.cmake)
install(PROGRAMS ${TARVELO_DESKTOP_ENTRY} DESTINATION .)
