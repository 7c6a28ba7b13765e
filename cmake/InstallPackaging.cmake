# Manual pages, the bash completion and the AppStream metadata: installed by
# cmake --install and so by the Debian packages (debian/). The Windows release archive
# has none of them.
if(WIN32)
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
