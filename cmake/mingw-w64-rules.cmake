# Qt and its static entry point are compiled with the stack protector; its __stack_chk_*
# functions live in libssp, which the mingw-w64 compilers do not link by themselves.
string(APPEND CMAKE_C_STANDARD_LIBRARIES_INIT " -l:libssp.a")
string(APPEND CMAKE_CXX_STANDARD_LIBRARIES_INIT " -l:libssp.a")
