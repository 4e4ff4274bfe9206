# Installation ("cmake --install"): the program folder (the executable with its own files
# beside it, where it looks for them), the command "velquin" in the binary folder, and
# the desktop entry that has the desktop hand "velquin:" links to the console.
# Included by the top level after src/, so the executable target exists.
include(GNUInstallDirs)
set(VELQUIN_INSTALL_DIR "${CMAKE_INSTALL_LIBDIR}/velquin"
    CACHE STRING "The program folder, relative to the installation prefix")

if(TARGET velquin)
  install(TARGETS velquin RUNTIME DESTINATION ${VELQUIN_INSTALL_DIR})
  # The program's own files (Data/Chat and the like); the desktop entry goes elsewhere.
  install(DIRECTORY ${PROJECT_SOURCE_DIR}/data/ DESTINATION ${VELQUIN_INSTALL_DIR}
          PATTERN "*.desktop" EXCLUDE)
  # The emoticon pictures made at build time.
  install(DIRECTORY ${VELQUIN_EMOTICON_DIR}/ DESTINATION ${VELQUIN_INSTALL_DIR}/face/tarvo
          PATTERN ".made" EXCLUDE)
  # The folders the program writes into: screen captures and library caches.
  install(DIRECTORY DESTINATION ${VELQUIN_INSTALL_DIR}/Files/Capture)
  install(DIRECTORY DESTINATION ${VELQUIN_INSTALL_DIR}/Cache)
  install(FILES ${PROJECT_SOURCE_DIR}/data/velquin-url.desktop
          DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)

  # bin/velquin links to the executable; the program finds its folder through the link.
  file(RELATIVE_PATH velquin_link_target "/${CMAKE_INSTALL_BINDIR}" "/${VELQUIN_INSTALL_DIR}/velquin")
  install(CODE "
    set(bindir \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/${CMAKE_INSTALL_BINDIR}\")
    file(MAKE_DIRECTORY \"\${bindir}\")
    file(CREATE_LINK \"${velquin_link_target}\" \"\${bindir}/velquin\" SYMBOLIC)
    message(STATUS \"Installing: \${bindir}/velquin -> ${velquin_link_target}\")
  ")

  # Register the URL scheme with the desktop's handler cache (skipped when staging into
  # DESTDIR; packages do this in their own scripts).
  install(CODE "
    if(\"\$ENV{DESTDIR}\" STREQUAL \"\")
      find_program(update_desktop_database update-desktop-database)
      if(update_desktop_database)
        execute_process(COMMAND \${update_desktop_database} -q
                        \"\${CMAKE_INSTALL_PREFIX}/${CMAKE_INSTALL_DATADIR}/applications\")
      endif()
    endif()
  ")
endif()
