# Cross toolchain for 64-bit Windows with Debian's mingw-w64 compilers. The POSIX thread
# model compilers are the ones with std::mutex and std::thread, which Qt needs.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)
set(TALMERO_MINGW_TRIPLE x86_64-w64-mingw32)

set(CMAKE_C_COMPILER ${TALMERO_MINGW_TRIPLE}-gcc-posix)
set(CMAKE_CXX_COMPILER ${TALMERO_MINGW_TRIPLE}-g++-posix)
set(CMAKE_RC_COMPILER ${TALMERO_MINGW_TRIPLE}-windres)

list(APPEND CMAKE_FIND_ROOT_PATH /usr/${TALMERO_MINGW_TRIPLE})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# Loaded after the platform's own rules: appends the stack protector's runtime to every link.
set(CMAKE_USER_MAKE_RULES_OVERRIDE ${CMAKE_CURRENT_LIST_DIR}/mingw-w64-rules.cmake)
