# The Windows download, build/qevban-VERSION-win64.zip: qevban.exe (its
# runtime linked in, no DLLs beside it), its manual page as text and a short
# README, in a folder of the same name.
# The manual as text needs groff and sh, as on the Debian host of the cross
# build; a build on Windows itself goes without it.
find_program(QEV_GROFF groff)
find_program(QEV_SH sh)
if(QEV_GROFF AND QEV_SH)
  set(manual_text ${CMAKE_CURRENT_BINARY_DIR}/qevban.txt)
  add_custom_command(OUTPUT ${manual_text}
    COMMAND ${QEV_SH} -c "\"$0\" -man -Tascii -P-cbou \"$1\" | sed 's/$/\\r/' > \"$2\""
            ${QEV_GROFF} ${PROJECT_SOURCE_DIR}/doc/qevban.1 ${manual_text}
    DEPENDS ${PROJECT_SOURCE_DIR}/doc/qevban.1
    COMMENT "Writing the manual page of qevban as text"
    VERBATIM)
  add_custom_target(qevban_manual_text ALL DEPENDS ${manual_text})
  install(FILES ${manual_text} DESTINATION . COMPONENT qevban)
else()
  message(STATUS "No groff: the ZIP goes without the manual page as text")
endif()
configure_file(${CMAKE_CURRENT_SOURCE_DIR}/windows-readme.txt ${CMAKE_CURRENT_BINARY_DIR}/README.txt
               @ONLY NEWLINE_STYLE CRLF)
install(FILES ${CMAKE_CURRENT_BINARY_DIR}/README.txt DESTINATION . COMPONENT qevban)

# qevban alone, also from a build that has the editor.
set(CPACK_GENERATOR ZIP)
set(CPACK_COMPONENTS_ALL qevban)
set(CPACK_ARCHIVE_COMPONENT_INSTALL ON)
set(CPACK_PACKAGE_NAME qevban)
set(CPACK_PACKAGE_FILE_NAME qevban-${PROJECT_VERSION}-win64)
set(CPACK_ARCHIVE_QEVBAN_FILE_NAME qevban-${PROJECT_VERSION}-win64)
set(CPACK_INCLUDE_TOPLEVEL_DIRECTORY ON)
set(CPACK_COMPONENT_INCLUDE_TOPLEVEL_DIRECTORY ON)
