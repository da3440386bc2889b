# Cross build of the 32-bit Windows library with Debian's MinGW-w64 (i686).
# The win32 thread model keeps the library free of libwinpthread; the SDK
# starts no thread of its own.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR i686)

set(KLYRA_MINGW_PREFIX i686-w64-mingw32)
set(CMAKE_C_COMPILER ${KLYRA_MINGW_PREFIX}-gcc-win32)
set(CMAKE_CXX_COMPILER ${KLYRA_MINGW_PREFIX}-g++-win32)
set(CMAKE_RC_COMPILER ${KLYRA_MINGW_PREFIX}-windres)
set(CMAKE_AR ${KLYRA_MINGW_PREFIX}-gcc-ar-win32 CACHE FILEPATH "")
set(CMAKE_RANLIB ${KLYRA_MINGW_PREFIX}-gcc-ranlib-win32 CACHE FILEPATH "")

set(CMAKE_FIND_ROOT_PATH /usr/${KLYRA_MINGW_PREFIX})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# SSE2 arithmetic instead of the x87 unit: single-precision values are then
# rounded exactly as in the 64-bit Linux build, so fingerprints agree bit for
# bit. (For this target GCC assumes only the 4-byte stack alignment that
# Windows guarantees and realigns where SSE code needs 16; the wine tests call
# the DLL at every alignment.)
set(CMAKE_C_FLAGS_INIT "-msse2 -mfpmath=sse")
set(CMAKE_CXX_FLAGS_INIT "-msse2 -mfpmath=sse")
