if(CNM_SANITIZE)
    set(CNM_SANITIZER_FLAGS -fsanitize=address,undefined -fno-omit-frame-pointer
                            -fno-sanitize-recover=undefined)
    # GCC 12 under AddressSanitizer reports std::variant members as maybe-uninitialized where
    # they are not; the optimised build keeps the warning.
    add_compile_options(${CNM_SANITIZER_FLAGS} $<$<CONFIG:Debug>:-O1>
                        $<$<CXX_COMPILER_ID:GNU>:-Wno-maybe-uninitialized>)
    add_link_options(${CNM_SANITIZER_FLAGS})
endif()
