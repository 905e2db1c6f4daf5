# The hardening that Debian's build flags give a package (dpkg-buildflags): checked versions of
# the C library's buffer functions where the compiler can see the sizes, a stack protector, and
# relocations resolved at start-up and then made read-only. For a build of its own on a system
# with GNU's tools; a parent project that adds this one brings its own flags, and the sanitizer
# builds do without (their checks cover more).
if(NOT PROJECT_IS_TOP_LEVEL OR WIN32 OR EMSCRIPTEN OR LINESCRIPT_SANITIZE OR LINESCRIPT_TSAN
   OR NOT CMAKE_CXX_COMPILER_ID MATCHES "GNU|Clang")
    return()
endif()
# _FORTIFY_SOURCE needs the optimiser; a Debug build has none.
add_compile_options(-fstack-protector-strong
                    "$<$<NOT:$<CONFIG:Debug>>:-U_FORTIFY_SOURCE;-D_FORTIFY_SOURCE=2>")
add_link_options(-Wl,-z,relro -Wl,-z,now)
