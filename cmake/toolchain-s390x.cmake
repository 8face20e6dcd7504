# s390x, big-endian, with Debian's cross compiler over a sysroot: the s390x packages the build
# needs, downloaded with apt-get and unpacked into TREVALO_SYSROOT by ./run cross s390x.
# Multiarch cannot hold them: the security archive no longer builds s390x, so the native
# libc6 and linux-libc-dev are newer than any s390x build of them, and a multiarch package
# must have the same version on every architecture.
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_SYSTEM_PROCESSOR s390x)
set(CMAKE_C_COMPILER s390x-linux-gnu-gcc)
set(CMAKE_CXX_COMPILER s390x-linux-gnu-g++)

if(NOT TREVALO_SYSROOT)
    message(FATAL_ERROR "set TREVALO_SYSROOT to the folder of the unpacked s390x packages")
endif()
list(APPEND CMAKE_TRY_COMPILE_PLATFORM_VARIABLES TREVALO_SYSROOT)
set(CMAKE_SYSROOT ${TREVALO_SYSROOT})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)
set(ENV{PKG_CONFIG_SYSROOT_DIR} ${TREVALO_SYSROOT})
set(ENV{PKG_CONFIG_LIBDIR}
    ${TREVALO_SYSROOT}/usr/lib/s390x-linux-gnu/pkgconfig:${TREVALO_SYSROOT}/usr/share/pkgconfig)

# qemu-user takes every absolute path the program opens from the sysroot first. Cached, so that
# ./run finds it too.
set(CMAKE_CROSSCOMPILING_EMULATOR /usr/bin/qemu-s390x-static -L ${TREVALO_SYSROOT}
    CACHE STRING "runs s390x programs" FORCE)
