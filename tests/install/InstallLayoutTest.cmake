# Installs BUILD_DIR into a temporary prefix and runs the installed programs with a home of their
# own in the same temporary folder: our libraries must resolve inside the prefix, the host must
# load the module and show its window (the screenshot is saved), and the server must print its
# help and prepare a database. The folder is removed afterwards, whatever the outcome.
cmake_minimum_required(VERSION 3.25)

execute_process(COMMAND mktemp -d -t cnm-install.XXXXXX
                OUTPUT_VARIABLE work OUTPUT_STRIP_TRAILING_WHITESPACE COMMAND_ERROR_IS_FATAL ANY)
set(prefix "${work}/prefix")
set(failures "")

macro(fail message)
    string(APPEND failures "${message}\n")
endmacro()

# Runs an installed program with no way to the build tree and every folder it writes in `work`.
function(run_installed out_result out_output)
    file(MAKE_DIRECTORY "${work}/home" "${work}/data" "${work}/config" "${work}/cache")
    file(MAKE_DIRECTORY "${work}/runtime")
    file(CHMOD "${work}/runtime" DIRECTORY_PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE)
    execute_process(
        COMMAND ${CMAKE_COMMAND} -E env --unset=LD_LIBRARY_PATH --unset=CNMRUVEL_DATABASE
                --unset=CNMRUVEL_FILES --unset=CNMRUVEL_PASSWORD
                QT_QPA_PLATFORM=offscreen CNM_PWHASH_FAST=1 CNMRUVEL_ADMIN_PASSWORD=installed-admin
                HOME=${work}/home ZUVERA_HOME=${work}/zuvera XDG_DATA_HOME=${work}/data
                XDG_CONFIG_HOME=${work}/config XDG_CACHE_HOME=${work}/cache
                XDG_RUNTIME_DIR=${work}/runtime ${ARGN}
        RESULT_VARIABLE result OUTPUT_VARIABLE output ERROR_VARIABLE output TIMEOUT 300)
    set(${out_result} "${result}" PARENT_SCOPE)
    set(${out_output} "${output}" PARENT_SCOPE)
endfunction()

execute_process(COMMAND ${CMAKE_COMMAND} --install "${BUILD_DIR}" --prefix "${prefix}"
                RESULT_VARIABLE result OUTPUT_VARIABLE output ERROR_VARIABLE output)
if(NOT result EQUAL 0)
    fail("cmake --install failed (${result}):\n${output}")
endif()

file(GLOB_RECURSE modules "${prefix}/*/libCNmRuvel.so")
set(host "${prefix}/bin/cnmruvel-host")
set(server "${prefix}/bin/cnmruvel-server")
if(failures STREQUAL "" AND (NOT modules OR NOT EXISTS "${host}" OR NOT EXISTS "${server}"))
    fail("the host, the server or the module was not installed")
endif()

if(failures STREQUAL "")
    # Our libraries come from the prefix, through the installed RPATHs alone.
    file(GET_RUNTIME_DEPENDENCIES
         EXECUTABLES "${host}" "${server}" LIBRARIES ${modules}
         RESOLVED_DEPENDENCIES_VAR resolved UNRESOLVED_DEPENDENCIES_VAR unresolved)
    foreach(library IN LISTS resolved)
        cmake_path(IS_PREFIX prefix "${library}" NORMALIZE inside)
        if(library MATCHES "/libcnm_[^/]*$" AND NOT inside)
            fail("${library} resolves outside the installation")
        endif()
    endforeach()
    if(unresolved)
        fail("unresolved libraries: ${unresolved}")
    endif()

    set(screenshot "${work}/host.png")
    # Past the login dialog, so that the installed module itself is loaded and shown.
    run_installed(result output CNMRUVEL_PASSWORD=demo-admin "${host}" --no-login-dialog
                  --user ADMIN --screenshot "${screenshot}" --quit-after-start)
    if(NOT result EQUAL 0 OR NOT EXISTS "${screenshot}")
        fail("the installed host did not come up (${result}):\n${output}")
    endif()
    if(NOT output MATCHES "Participación de los trabajadores")
        fail("the installed host did not show the module:\n${output}")
    endif()

    run_installed(result output "${server}" --help)
    if(NOT result EQUAL 0 OR NOT output MATCHES "--init-db")
        fail("the installed server printed no help (${result}):\n${output}")
    endif()

    run_installed(result output "${server}" --init-db --demo --db "sqlite:${work}/cnmruvel.db"
                  --files "${work}/files")
    if(NOT result EQUAL 0 OR NOT output MATCHES "schema ready")
        fail("the installed server could not prepare a database (${result}):\n${output}")
    endif()

    file(STRINGS "${prefix}/share/applications/cnmruvel.desktop" exec REGEX "^Exec=")
    string(REGEX REPLACE "^Exec=([^ ]+).*" "\\1" exec "${exec}")
    if(NOT EXISTS "${prefix}/bin/${exec}")
        fail("the desktop entry starts \"${exec}\", which is not installed")
    endif()
endif()

file(REMOVE_RECURSE "${work}")
if(NOT failures STREQUAL "")
    message(FATAL_ERROR "${failures}")
endif()
