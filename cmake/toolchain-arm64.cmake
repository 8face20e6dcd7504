# arm64 (aarch64) with Debian's cross compiler and the arm64 libraries installed beside the
# native ones by multiarch (dpkg --add-architecture arm64, the -dev:arm64 packages; ./run cross
# arm64 installs them). Programs run under qemu-user, which finds the arm64 loader and
# libraries where multiarch put them.
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_SYSTEM_PROCESSOR aarch64)
set(CMAKE_C_COMPILER aarch64-linux-gnu-gcc)
set(CMAKE_CXX_COMPILER aarch64-linux-gnu-g++)
set(PKG_CONFIG_EXECUTABLE aarch64-linux-gnu-pkg-config CACHE FILEPATH "pkg-config for arm64")
# Cached, so that ./run finds it too.
set(CMAKE_CROSSCOMPILING_EMULATOR /usr/bin/qemu-aarch64-static
    CACHE STRING "runs arm64 programs" FORCE)
