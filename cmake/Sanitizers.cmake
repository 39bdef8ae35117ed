if(CNM_SANITIZE)
    set(CNM_SANITIZER_FLAGS -fsanitize=address,undefined -fno-omit-frame-pointer
                            -fno-sanitize-recover=undefined)
    add_compile_options(${CNM_SANITIZER_FLAGS} $<$<CONFIG:Debug>:-O1>)
    add_link_options(${CNM_SANITIZER_FLAGS})
endif()
