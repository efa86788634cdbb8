# What `cpack -G DEB` makes from a build: crivex (the plug-in, zel-host, crivex-demo) and
# crivex-servers (zel-webserver, zel-memo, their units and settings files), installed under /usr.
include(GNUInstallDirs)
set(CRIVEX_PLUGIN_DIR ${CMAKE_INSTALL_LIBDIR}/crivex)

install(TARGETS zel-host crivex-demo RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR} COMPONENT crivex)
# zel-host looks for the plug-in beside itself, then here.
install(TARGETS crivex LIBRARY DESTINATION ${CRIVEX_PLUGIN_DIR} COMPONENT crivex)
install(TARGETS zel-webserver zel-memo RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR} COMPONENT servers)
install(FILES packaging/zel-webserver.service packaging/zel-memo.service
        DESTINATION lib/systemd/system COMPONENT servers)
install(FILES packaging/zel-webserver.conf packaging/zel-memo.conf DESTINATION /etc/crivex COMPONENT servers)

# The licence and a changelog in each package's documentation folder, as Debian keeps them.
configure_file(packaging/changelog ${CMAKE_BINARY_DIR}/packaging/changelog @ONLY)
execute_process(COMMAND gzip -9nc ${CMAKE_BINARY_DIR}/packaging/changelog
                OUTPUT_FILE ${CMAKE_BINARY_DIR}/packaging/changelog.gz)
foreach(component crivex servers)
  set(package crivex)
  if(component STREQUAL "servers")
    set(package crivex-servers)
  endif()
  install(FILES packaging/copyright ${CMAKE_BINARY_DIR}/packaging/changelog.gz
          DESTINATION ${CMAKE_INSTALL_DATADIR}/doc/${package} COMPONENT ${component})
endforeach()

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME crivex)
set(CPACK_PACKAGE_VENDOR Crivex)
set(CPACK_PACKAGE_CONTACT "Crivex <equipe@crivex.com.br>")
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_DEB_COMPONENT_INSTALL ON)
set(CPACK_COMPONENTS_ALL crivex servers)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_SECTION misc)
set(CPACK_DEBIAN_CRIVEX_PACKAGE_NAME crivex)
set(CPACK_DEBIAN_CRIVEX_DESCRIPTION "Crivex credit analysis plug-in and its host\nThe credit analysis plug-in (libcrivex.so), the host program zel-host that opens it, and\ncrivex-demo, which makes demonstration databases.")
# What fbclient and Qt load by name, which dpkg-shlibdeps cannot see: the embedded engine and
# Qt's platform plugins.
set(CPACK_DEBIAN_CRIVEX_PACKAGE_DEPENDS "firebird3.0-server-core, qt6-qpa-plugins")
set(CPACK_DEBIAN_SERVERS_PACKAGE_NAME crivex-servers)
set(CPACK_DEBIAN_SERVERS_DESCRIPTION "Crivex services: multi-tier SQL server and memo service\nzel-webserver serves the plug-in's statements over HTTP(S) from Firebird databases; zel-memo\nkeeps the clients' memos. Both run as systemd services with settings in /etc/crivex.")
set(CPACK_DEBIAN_SERVERS_PACKAGE_DEPENDS "firebird3.0-server-core")
set(CPACK_DEBIAN_SERVERS_PACKAGE_CONTROL_EXTRA ${PROJECT_SOURCE_DIR}/packaging/conffiles)
include(CPack)
