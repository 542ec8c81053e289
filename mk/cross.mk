# Cross build for Debian armel (32-bit ARM, soft-float), the nearest Debian
# port to the handheld's processor, tested under qemu-user:
#   make cross        build engine, game and tests for the handheld
#                     (VOLAMO_TARGET=handheld) for armel in build-armel
#   make cross-test   make cross, then run the in-process GoogleTest programs
#                     (unit, golden, hardening) under qemu-arm
# Those are the tests labelled "sanitized", the set the sanitized build runs
# too; window, packaging and asset-generator tests need host programs (Xvfb,
# the generator) and stay on the host.
# The armel SDL and GoogleTest live in a private root, build-armel/sysroot
# (see tools/cross/armel-sysroot.sh); the host's package set gains only the
# cross compiler and qemu.

ARMEL_BUILD   ?= build-armel
ARMEL_SYSROOT ?= $(abspath $(ARMEL_BUILD))/sysroot
CROSS_PKGS     = cmake make g++-arm-linux-gnueabi qemu-user-static

.PHONY: cross cross-test deps-cross

deps-cross:
	$(call install_missing,$(CROSS_PKGS))
	bash tools/cross/armel-sysroot.sh $(ARMEL_SYSROOT)

# CMake keeps the compiler of a folder's first configuration and ignores a
# later toolchain file, so a folder once configured for the host would test
# the host's programs here without a word: the built tests must be ARM's.
cross: deps-cross
	cmake -S . -B $(ARMEL_BUILD) -DCMAKE_TOOLCHAIN_FILE=$(CURDIR)/cmake/toolchain-armel.cmake \
	  -DVOLAMO_ARMEL_SYSROOT=$(ARMEL_SYSROOT) -DVOLAMO_TARGET=handheld -DBUILD_TESTING=ON -DVOLAMO_WERROR=ON
	cmake --build $(ARMEL_BUILD) -j $(JOBS)
	@arm-linux-gnueabi-readelf -h $(ARMEL_BUILD)/tests/unit_tests | grep -q 'Machine: *ARM$$' \
	  || { echo "$(ARMEL_BUILD) was configured for another machine: remove it and run again" >&2; exit 1; }

cross-test: cross
	cd $(ARMEL_BUILD) && ctest --output-on-failure -j $(JOBS) --no-tests=error -L sanitized
