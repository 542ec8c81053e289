# Cross build for Debian's armel port (32-bit ARM, little-endian, soft-float
# EABI, ARMv5TE baseline): the nearest Debian port to the handheld's
# processor. Compilers come from g++-arm-linux-gnueabi; SDL and GoogleTest
# come from a private armel root made by tools/cross/armel-sysroot.sh
# (`make cross-test` makes it and passes its path as VOLAMO_ARMEL_SYSROOT).
# Test programs run under qemu-user with that root as their file-system
# prefix, so ctest and gtest_discover_tests work as on the host. It names
# the compilers, the root and the emulator, nothing of the game: what the
# game is built for is VOLAMO_TARGET's to say.
#
#   cmake -S . -B build-armel -DCMAKE_TOOLCHAIN_FILE=cmake/toolchain-armel.cmake \
#         -DVOLAMO_ARMEL_SYSROOT=$PWD/build-armel/sysroot -DVOLAMO_TARGET=handheld

set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_SYSTEM_PROCESSOR arm)
set(CMAKE_C_COMPILER arm-linux-gnueabi-gcc)
set(CMAKE_CXX_COMPILER arm-linux-gnueabi-g++)
# Debian's multiarch triplet: find_library and find_package look in
# <root>/usr/lib/arm-linux-gnueabi.
set(CMAKE_LIBRARY_ARCHITECTURE arm-linux-gnueabi)

# try_compile projects read this file again in their own build folders.
list(APPEND CMAKE_TRY_COMPILE_PLATFORM_VARIABLES VOLAMO_ARMEL_SYSROOT)
if(NOT VOLAMO_ARMEL_SYSROOT)
  set(VOLAMO_ARMEL_SYSROOT "${CMAKE_BINARY_DIR}/sysroot")
endif()
set(VOLAMO_ARMEL_SYSROOT "${VOLAMO_ARMEL_SYSROOT}" CACHE PATH
  "Debian armel root with SDL 1.2 and GoogleTest (tools/cross/armel-sysroot.sh)")
if(NOT EXISTS "${VOLAMO_ARMEL_SYSROOT}/usr/include/SDL/SDL.h")
  message(FATAL_ERROR "No armel SDL under ${VOLAMO_ARMEL_SYSROOT}: "
    "run tools/cross/armel-sysroot.sh ${VOLAMO_ARMEL_SYSROOT} (or `make cross-test`)")
endif()

# Libraries, headers and CMake packages only from the cross toolchain's own
# root and the armel root; never from the host's /usr, whose headers and
# libraries are amd64's. Programs (qemu, ctest's helpers) are the host's.
set(CMAKE_FIND_ROOT_PATH /usr/arm-linux-gnueabi "${VOLAMO_ARMEL_SYSROOT}")
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# libSDL.so names its own dependencies (X11, PulseAudio, ALSA, ...) as
# DT_NEEDED; the linker must find them in the armel root to resolve them.
# libpulse finds its private libpulsecommon through an absolute RUNPATH,
# which the linker would look up on the host.
set(_volamo_armel_libdirs
  "${VOLAMO_ARMEL_SYSROOT}/lib/arm-linux-gnueabi"
  "${VOLAMO_ARMEL_SYSROOT}/usr/lib/arm-linux-gnueabi"
  "${VOLAMO_ARMEL_SYSROOT}/usr/lib/arm-linux-gnueabi/pulseaudio")
list(JOIN _volamo_armel_libdirs ":" _volamo_armel_rpath_link)
set(CMAKE_EXE_LINKER_FLAGS_INIT "-Wl,-rpath-link,${_volamo_armel_rpath_link}")
set(CMAKE_SHARED_LINKER_FLAGS_INIT "-Wl,-rpath-link,${_volamo_armel_rpath_link}")

# The armel root has its own loader (/lib/ld-linux.so.3), C library and
# libstdc++, so every program built here runs as it would on an armel
# machine: qemu-user looks up each absolute path inside the root first.
# The emulated core is an ARM926 (ARMv5TE), the oldest ARMv5TE core qemu
# has and the baseline of Debian's armel; qemu's default core would accept
# the later architectures' instructions, which the handheld may lack.
find_program(VOLAMO_QEMU_ARM NAMES qemu-arm-static qemu-arm REQUIRED)
set(VOLAMO_QEMU_CPU arm926)
set(CMAKE_CROSSCOMPILING_EMULATOR "${VOLAMO_QEMU_ARM};-cpu;${VOLAMO_QEMU_CPU};-L;${VOLAMO_ARMEL_SYSROOT}")
