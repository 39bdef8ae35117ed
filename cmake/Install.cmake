# The installed layout: the two programs in bin/, every shared library of the project and the
# module in a private folder of the library directory, found through $ORIGIN-relative RPATHs so
# that any prefix works, plus the desktop entry, its icon and the server's systemd unit.
include(GNUInstallDirs)

set(CNM_INSTALL_PRIVATE_LIBDIR "${CMAKE_INSTALL_LIBDIR}/cnmruvel")
file(RELATIVE_PATH cnm_bin_to_private_libdir "/${CMAKE_INSTALL_BINDIR}"
     "/${CNM_INSTALL_PRIVATE_LIBDIR}")

# The host looks for the module beside itself (the build tree), then here (an installation).
target_compile_definitions(cnmruvel-host PRIVATE
    CNM_INSTALLED_MODULE_FOLDER="${cnm_bin_to_private_libdir}")

# Every target defined in `directory` and below, leaving out the tests, benchmarks and fuzzing.
function(cnm_collect_targets directory out)
    get_property(targets DIRECTORY "${directory}" PROPERTY BUILDSYSTEM_TARGETS)
    get_property(subdirectories DIRECTORY "${directory}" PROPERTY SUBDIRECTORIES)
    foreach(subdirectory IN LISTS subdirectories)
        file(RELATIVE_PATH relative "${CMAKE_SOURCE_DIR}" "${subdirectory}")
        if(NOT relative MATCHES "^(tests|bench|fuzz)(/|$)")
            cnm_collect_targets("${subdirectory}" below)
            list(APPEND targets ${below})
        endif()
    endforeach()
    set(${out} ${targets} PARENT_SCOPE)
endfunction()

# Shared libraries, found rather than listed, so that a new one is installed without a rule here.
# The module goes with the host; the other libraries serve the host and the server alike.
cnm_collect_targets("${CMAKE_SOURCE_DIR}" cnm_targets)
foreach(target IN LISTS cnm_targets)
    get_target_property(type ${target} TYPE)
    if(NOT type MATCHES "^(SHARED|MODULE)_LIBRARY$")
        continue()
    endif()
    set(component libraries)
    if(target STREQUAL "CNmRuvel")
        set(component client)
    endif()
    set_target_properties(${target} PROPERTIES INSTALL_RPATH "$ORIGIN")
    install(TARGETS ${target} LIBRARY DESTINATION "${CNM_INSTALL_PRIVATE_LIBDIR}"
            COMPONENT ${component})
endforeach()

set_target_properties(cnmruvel-host cnmruvel-server PROPERTIES
    INSTALL_RPATH "$ORIGIN/${cnm_bin_to_private_libdir}")
install(TARGETS cnmruvel-host RUNTIME DESTINATION "${CMAKE_INSTALL_BINDIR}" COMPONENT client)
install(TARGETS cnmruvel-server RUNTIME DESTINATION "${CMAKE_INSTALL_BINDIR}" COMPONENT server)

install(FILES packaging/cnmruvel.desktop DESTINATION "${CMAKE_INSTALL_DATADIR}/applications"
        COMPONENT client)
install(FILES packaging/cnmruvel.svg
        DESTINATION "${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps" COMPONENT client)

# The unit names the server where this configuration installs it.
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS docs/cnmruvel-server.service)
file(READ docs/cnmruvel-server.service cnm_unit)
string(REPLACE "/usr/bin/cnmruvel-server" "${CMAKE_INSTALL_FULL_BINDIR}/cnmruvel-server"
       cnm_unit "${cnm_unit}")
file(CONFIGURE OUTPUT install/cnmruvel-server.service CONTENT "${cnm_unit}" @ONLY)
install(FILES "${CMAKE_BINARY_DIR}/install/cnmruvel-server.service"
        DESTINATION lib/systemd/system COMPONENT server)
