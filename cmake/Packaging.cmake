# Debian packages of the installed layout (scripts/package builds them): the client (the host,
# the module, the desktop entry), the server (its program and systemd unit), and the shared
# libraries both run on, the in-process application server included.
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME cnmruvel)
set(CPACK_PACKAGE_VERSION "${PROJECT_VERSION}")
set(CPACK_PACKAGE_CONTACT "CNmRuvel developers <dev@cnmruvel.example>")
set(CPACK_PACKAGING_INSTALL_PREFIX "${CMAKE_INSTALL_PREFIX}")
set(CPACK_STRIP_FILES ON)

set(CPACK_DEB_COMPONENT_INSTALL ON)
set(CPACK_COMPONENTS_ALL libraries client server)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION misc)
set(CPACK_DEBIAN_ENABLE_COMPONENT_DEPENDS ON)
# Depends from what the binaries link; our own libraries, which the client and the server take
# from cnmruvel-libs, are resolved in the build tree.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS_PRIVATE_DIRS "${CMAKE_BINARY_DIR}/bin")

set(CPACK_DEBIAN_LIBRARIES_PACKAGE_NAME cnmruvel-libs)
# Descriptions: the summary line, then the text.
set(CPACK_DEBIAN_LIBRARIES_DESCRIPTION "CNmRuvel shared libraries
The libraries of the CNmRuvel client and server, the application server
among them.")
# The database drivers are Qt plugins, loaded at run time, which no link shows.
set(CPACK_DEBIAN_LIBRARIES_PACKAGE_DEPENDS "libqt6sql6-sqlite, libqt6sql6-psql")
set(CPACK_DEBIAN_CLIENT_PACKAGE_NAME cnmruvel-client)
set(CPACK_DEBIAN_CLIENT_PACKAGE_SECTION x11)
set(CPACK_DEBIAN_CLIENT_DESCRIPTION "CNmRuvel desktop client for profit sharing (PTU)
The host program and the CNmRuvel module of an HR and payroll suite: a
payroll clerk queries, edits, prints and mails the profit-sharing records of
a company's employees. The application server runs in the same process on a
SQLite file unless the client is pointed at a network server.")
set(CPACK_DEBIAN_SERVER_PACKAGE_NAME cnmruvel-server)
set(CPACK_DEBIAN_SERVER_PACKAGE_DEPENDS adduser)
set(CPACK_DEBIAN_SERVER_DESCRIPTION "CNmRuvel application server for many clients
The network application server of CNmRuvel on PostgreSQL, with its systemd
unit; it runs as the system user cnmruvel, which the package creates.")
set(CPACK_DEBIAN_SERVER_PACKAGE_CONTROL_EXTRA
    "${CMAKE_SOURCE_DIR}/packaging/server/postinst" "${CMAKE_SOURCE_DIR}/packaging/server/prerm"
    "${CMAKE_SOURCE_DIR}/packaging/server/postrm")
set(CPACK_DEBIAN_SERVER_PACKAGE_CONTROL_STRICT_PERMISSION ON)

include(CPack)

cpack_add_component(libraries)
cpack_add_component(client DEPENDS libraries)
cpack_add_component(server DEPENDS libraries)
