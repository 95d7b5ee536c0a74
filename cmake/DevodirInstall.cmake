# What `cmake --install <build> --prefix <prefix>` puts where. The program
# reads its data and loads its libraries from its own folder, so the program
# folder <prefix>/lib/devodir holds the program, those libraries, the data
# files and the skin, as the build's bin folder does; <prefix>/bin/devodir is
# a link to the program, and the desktop entry
# <prefix>/share/applications/devodir.desktop names it by its full path as the
# handler of zuvor: addresses (the desktop has no PATH of the user's shell).
set(DEVODIR_INSTALL_PROGRAM_FOLDER lib/devodir)
install(TARGETS devodir RUNTIME DESTINATION ${DEVODIR_INSTALL_PROGRAM_FOLDER})
foreach(library IN ITEMS ZirivavV Zirivav0 qv_corba qv_download Ondrel devodir_webengine devodir_prstate)
  if(TARGET ${library})
    install(TARGETS ${library} LIBRARY DESTINATION ${DEVODIR_INSTALL_PROGRAM_FOLDER})
  endif()
endforeach()
install(DIRECTORY ${CMAKE_SOURCE_DIR}/data/program/ DESTINATION ${DEVODIR_INSTALL_PROGRAM_FOLDER})
install(FILES ${DEVODIR_DCMTK_DICTIONARY} DESTINATION ${DEVODIR_INSTALL_PROGRAM_FOLDER} RENAME dicom.dic)
install(DIRECTORY ${CMAKE_BINARY_DIR}/bin/skin DESTINATION ${DEVODIR_INSTALL_PROGRAM_FOLDER})
# The prefix is known only when the install runs (--prefix), so the link and
# the entry's command are made then.
install(CODE "set(devodir_desktop_entry \"${CMAKE_SOURCE_DIR}/data/devodir.desktop\")")
install(CODE [[
  set(devodir_root "$ENV{DESTDIR}${CMAKE_INSTALL_PREFIX}")
  file(MAKE_DIRECTORY "${devodir_root}/bin" "${devodir_root}/share/applications")
  message(STATUS "Installing: ${devodir_root}/bin/devodir")
  file(CREATE_LINK "../lib/devodir/devodir" "${devodir_root}/bin/devodir" SYMBOLIC)
  file(READ "${devodir_desktop_entry}" devodir_entry)
  string(REPLACE "Exec=devodir " "Exec=${CMAKE_INSTALL_PREFIX}/bin/devodir " devodir_entry "${devodir_entry}")
  message(STATUS "Installing: ${devodir_root}/share/applications/devodir.desktop")
  file(WRITE "${devodir_root}/share/applications/devodir.desktop" "${devodir_entry}")
  # Where desktop-file-utils is installed, the folder's scheme table lists the
  # entry, so that the desktop finds the handler without a user's choice.
  find_program(devodir_update_desktop_database update-desktop-database)
  if(devodir_update_desktop_database AND "$ENV{DESTDIR}" STREQUAL "")
    execute_process(COMMAND "${devodir_update_desktop_database}" -q "${devodir_root}/share/applications")
  endif()
]])
