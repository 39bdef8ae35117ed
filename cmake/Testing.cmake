# Every test runs with offscreen Qt, the sanitizer options and its own XDG folders inside the
# build tree, so that nothing a test does reaches the user's home.
set(CNM_TEST_HOME "${CMAKE_BINARY_DIR}/test-home")
file(MAKE_DIRECTORY "${CNM_TEST_HOME}/data" "${CNM_TEST_HOME}/config" "${CNM_TEST_HOME}/cache"
     "${CNM_TEST_HOME}/runtime")
file(CHMOD "${CNM_TEST_HOME}/runtime" DIRECTORY_PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE)

set(CNM_TEST_ENV
    "QT_QPA_PLATFORM=offscreen"
    "XDG_DATA_HOME=${CNM_TEST_HOME}/data"
    "XDG_CONFIG_HOME=${CNM_TEST_HOME}/config"
    "XDG_CACHE_HOME=${CNM_TEST_HOME}/cache"
    "XDG_RUNTIME_DIR=${CNM_TEST_HOME}/runtime"
    "ZUVERA_HOME=${CNM_TEST_HOME}/zuvera"
    "ASAN_OPTIONS=detect_leaks=1:detect_stack_use_after_return=1"
    "LSAN_OPTIONS=suppressions=${CMAKE_SOURCE_DIR}/tests/lsan.supp:print_suppressions=0"
    "UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1")

# cnm_add_test(<name> [QT_APPLICATION] [SERIAL] [UNLOADS_MODULE] SOURCES <files...>
#              LIBS <targets...>)
# QT_APPLICATION runs the tests inside a QApplication; SERIAL runs each of them alone, for tests
# that time processes they start and kill. UNLOADS_MODULE is for tests that load and unload the
# module's library: the leak checker's scan of the threads at exit crashes now and then after
# such an unload (the tests themselves pass), so their leaks are not checked; the address and
# undefined-behaviour checks stay.
function(cnm_add_test name)
    cmake_parse_arguments(ARG "QT_APPLICATION;SERIAL;UNLOADS_MODULE" "" "SOURCES;LIBS" ${ARGN})
    set(serial FALSE)
    if(ARG_SERIAL)
        set(serial TRUE)
    endif()
    add_executable(${name} ${ARG_SOURCES})
    cnm_warnings(${name})
    if(ARG_QT_APPLICATION)
        target_link_libraries(${name} PRIVATE ${ARG_LIBS} cnm_qt_test_main GTest::gtest)
    else()
        target_link_libraries(${name} PRIVATE ${ARG_LIBS} GTest::gtest GTest::gtest_main)
    endif()
    # The environment comes with the command that runs the test (and lists its cases): a
    # list given as the tests' ENVIRONMENT property would arrive as its first variable only.
    set(environment ${CNM_TEST_ENV})
    if(ARG_UNLOADS_MODULE)
        list(TRANSFORM environment REPLACE "detect_leaks=1" "detect_leaks=0")
    endif()
    set_target_properties(${name} PROPERTIES CROSSCOMPILING_EMULATOR "/usr/bin/env;${environment}")
    gtest_discover_tests(${name}
        DISCOVERY_MODE PRE_TEST
        DISCOVERY_TIMEOUT 60
        PROPERTIES RUN_SERIAL ${serial})
endfunction()
