# SPDX-License-Identifier: GPL-3.0-or-later
# Manual pages, the bash completion and the AppStream metadata: installed by
# cmake --install and so by the Debian packages (debian/). The Windows release archive
# has none of them, but the licence and the notices of the code linked into its programs,
# with Windows' line ends and a name that opens in a text editor. (The Debian packages
# carry theirs in debian/copyright.)
if(WIN32)
  foreach(notice COPYING THIRD-PARTY)
    file(READ ${PROJECT_SOURCE_DIR}/${notice} text)
    file(GENERATE OUTPUT ${PROJECT_BINARY_DIR}/notices/${notice}.txt CONTENT "${text}"
         NEWLINE_STYLE CRLF)
    install(FILES ${PROJECT_BINARY_DIR}/notices/${notice}.txt DESTINATION .)
  endforeach()
  set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS
               ${PROJECT_SOURCE_DIR}/COPYING ${PROJECT_SOURCE_DIR}/THIRD-PARTY)
  return()
endif()
include(GNUInstallDirs)

install(FILES ${PROJECT_SOURCE_DIR}/man/phone-contrast-cli.1 ${PROJECT_SOURCE_DIR}/man/virtual-phone.1
        DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
install(FILES ${PROJECT_SOURCE_DIR}/completion/phone-contrast-cli.bash
        DESTINATION ${CMAKE_INSTALL_DATADIR}/bash-completion/completions
        RENAME phone-contrast-cli)
if(NOT WIN32)
  install(FILES ${PROJECT_SOURCE_DIR}/man/phone-contrast.1 DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
  install(FILES ${PROJECT_SOURCE_DIR}/data/org.example.PhoneContrast.metainfo.xml
          DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo)
endif()
