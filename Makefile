# Thin wrapper: installs what is missing from Debian, then lets CMake build.
#   make help   every target, what it runs and what it installs
#   make play   build the game and start it from assets/
#   make test   build everything and run every test (plain and sanitized builds)

.DEFAULT_GOAL := play

BUILD      ?= build
ASAN_BUILD ?= build-asan
JOBS       ?= $(shell nproc 2>/dev/null || echo 2)

# libsdl1.2-compat is the runtime the game plays on, beside the classic SDL
# it is built against: the 960x720 window, fullscreen and gamepads need it.
PLAY_PKGS = cmake make g++ libsdl1.2-dev libsdl1.2-compat
# openbox: the window manager the fullscreen tests run in their own Xvfb;
# libsdl2-dev: the stand-in gamepads of the window tests.
TEST_PKGS = $(PLAY_PKGS) libgtest-dev xvfb xdotool x11-utils libx11-dev imagemagick \
            libfreetype-dev ttf-bitstream-vera openbox \
            libsdl2-dev

SUDO := $(shell [ "$$(id -u)" = 0 ] || echo sudo)

# Further areas (fuzzing, benchmarks, packaging, cross builds) add their
# targets in mk/*.mk; each may append packages to TEST_PKGS and targets to
# TEST_EXTRA, which `make test` runs after the unit, golden and window tests.
TEST_EXTRA :=
-include $(sort $(wildcard mk/*.mk))

# Installs the named Debian packages that dpkg does not report as installed.
define install_missing
	@missing=""; for p in $(1); do \
	  dpkg-query -W -f='$${Status}\n' $$p 2>/dev/null | grep -q "install ok installed" || missing="$$missing $$p"; \
	done; \
	if [ -n "$$missing" ]; then \
	  echo "Installing:$$missing"; \
	  $(SUDO) apt-get update -qq && DEBIAN_FRONTEND=noninteractive $(SUDO) apt-get install -y -qq $$missing; \
	fi
endef

.PHONY: help play test deps-play deps-test assets golden clean

# The build tree's copy of the installed launcher: the game from assets/, on
# sdl12-compat in a window scaled 3 times when that is installed.
play: deps-play
	cmake -S . -B $(BUILD) -DBUILD_TESTING=OFF
	cmake --build $(BUILD) -j $(JOBS) --target volamo
	$(BUILD)/packaging/volamo

# Each suite of `make test` is run through tests/suites.sh, which records
# its count and result; a failed suite does not stop the next one, and the
# summary that ends the output fails `make test` when any suite failed. A
# step of TEST_EXTRA names its line with SUITE_NAME_<step> and
# SUITE_COUNT_<step> (what it runs).
TEST_SUMMARY = $(BUILD)/test-summary.tsv
SUITES = bash tests/suites.sh

test: deps-test
	cmake -S . -B $(BUILD) -DBUILD_TESTING=ON -DVOLAMO_WERROR=ON
	cmake --build $(BUILD) -j $(JOBS)
	@$(SUITES) begin $(TEST_SUMMARY)
	@$(SUITES) ctest $(TEST_SUMMARY) 'plain build ($(BUILD))' $(BUILD) -j $(JOBS)
	cmake -S . -B $(ASAN_BUILD) -DBUILD_TESTING=ON -DVOLAMO_WERROR=ON -DVOLAMO_SANITIZE=ON
	cmake --build $(ASAN_BUILD) -j $(JOBS)
	@$(SUITES) ctest $(TEST_SUMMARY) 'sanitized build ($(ASAN_BUILD))' $(ASAN_BUILD) -j $(JOBS) -L sanitized
	@$(foreach t,$(TEST_EXTRA),$(SUITES) run $(TEST_SUMMARY) '$(SUITE_NAME_$(t))' '$(SUITE_COUNT_$(t))' $(MAKE) $(t);) true
	@$(SUITES) end $(TEST_SUMMARY)

# Rewrites the committed assets from the generator.
assets: deps-test
	cmake -S . -B $(BUILD)
	cmake --build $(BUILD) -j $(JOBS) --target assetgen
	$(BUILD)/tools/assetgen/assetgen assets

# Rewrites the golden frames from the current game.
golden: deps-test
	cmake -S . -B $(BUILD) -DBUILD_TESTING=ON
	cmake --build $(BUILD) -j $(JOBS) --target golden_tests
	cd $(BUILD) && VOLAMO_UPDATE_GOLDEN=1 ./tests/golden/golden_tests

deps-play:
	$(call install_missing,$(PLAY_PKGS))

deps-test:
	$(call install_missing,$(TEST_PKGS))

clean:
	rm -rf $(BUILD) $(ASAN_BUILD)

# Every target, from the variables the targets themselves use, so the list
# of packages and of `make test`'s extra steps cannot drift from them.
# Targets that build say which Debian packages they install when missing
# (through sudo unless run as root).
help:
	@printf '%s\n' \
	  'Volamo: make TARGET [VARIABLE=value ...]' \
	  '  help              this list' \
	  '' \
	  'What the game is built for: cmake -DVOLAMO_TARGET=NAME, in a build folder each' \
	  '  desktop           a Linux desktop, the default: make play, make test' \
	  '  handheld          the handheld, cross-built for armel: make cross, make cross-test' \
	  '  web               a web page, built with Emscripten: make web, make web-test,' \
	  '                    make play-web' \
	  '' \
	  'Playing and installing' \
	  '  play              build the game in $(BUILD) and start it from assets/' \
	  '                    installs: $(strip $(PLAY_PKGS))' \
	  '  install           build the game and the engine library and install them under' \
	  '                    PREFIX=$(PREFIX) (DESTDIR stages): the game, its launcher,' \
	  '                    desktop entry, icons and manual page; the engine library,' \
	  '                    headers, CMake package and pkg-config file' \
	  '                    installs: $(strip $(PLAY_PKGS))' \
	  '  clean             remove $(BUILD) and $(ASAN_BUILD)' \
	  '' \
	  'Testing' \
	  '  test              in order:' \
	  '                    1. plain build in $(BUILD), then every ctest test there (unit,' \
	  '                       golden, window, hardening, packaging, docs; on classic SDL' \
	  '                       and on sdl12-compat)' \
	  '                    2. sanitized build (ASan+UBSan) in $(ASAN_BUILD), then its' \
	  '                       tests labelled "sanitized"' \
	  '                    3. $(strip $(TEST_EXTRA)), each below, marked [in test]' \
	  '                    installs: $(strip $(sort $(TEST_PKGS)))' \
	  '  hardening         only the hardening tests, plain and sanitized builds' \
	  '                    installs: as test' \
	  '  fuzz-seeds        each fuzz target over fuzz/corpus once, classic SDL and' \
	  '                    sdl12-compat$(if $(filter fuzz-seeds,$(TEST_EXTRA)), [in test])' \
	  '  fuzz              fuzz each target for FUZZ_SECONDS=$(FUZZ_SECONDS) in $(FUZZ_BUILD)' \
	  '  fuzz-build        build the fuzz targets with clang in $(FUZZ_BUILD)' \
	  '                    installs (all three): $(strip $(FUZZ_PKGS))' \
	  '  soak-short        $(SOAK_SHORT_SECONDS) s of play under Xvfb, fed random keys, its memory' \
	  '                    growth measured from $(SOAK_SHORT_WARMUP) s on$(if $(filter soak-short,$(TEST_EXTRA)), [in test])' \
	  '  soak              SOAK_SECONDS=$(SOAK_SECONDS) of play (SOAK_SEED, SOAK_WARMUP)' \
	  '  soak-build        build the game and the window helpers in $(SOAK_BUILD)' \
	  '                    installs (all three): $(strip $(SOAK_PKGS))' \
	  '  cross             build the game and its tests for the handheld (Debian armel)' \
	  '                    in $(ARMEL_BUILD); makes an armel SDL and GoogleTest root in' \
	  '                    $(ARMEL_SYSROOT)' \
	  '  cross-test        make cross, then run the "sanitized" tests under qemu-arm' \
	  '                    installs (both): $(strip $(CROSS_PKGS))' \
	  '  deb               build the Debian packages in $(DEB_BUILD) and lint them' \
	  '                    installs: $(strip $(DEB_PKGS))' \
	  '  deb-test          make deb, install both packages with apt-get, play and build' \
	  '                    the engine example against them, purge them (for a' \
	  '                    disposable machine)' \
	  '                    installs: $(strip $(DEB_TEST_PKGS)), and the packages built' \
	  '  bench             Release build in $(BENCH_BUILD), then the engine and pass benchmarks' \
	  '                    installs: $(strip $(BENCH_PKGS))' \
	  '  bench-build       the Release build in $(BENCH_BUILD) alone (installs: as bench)' \
	  '  bench-report      every benchmark of docs/performance.md once, each output with' \
	  '                    its command in $(BENCH_BUILD)/report (installs: as bench and web-bench)' \
	  '' \
	  'The web page (run by .ci/run after the suites above, not by make test)' \
	  '  web               build the page (Emscripten; SDL 2 and sdl12-compat from' \
	  '                    Debian sources) into $(WEB_BUILD)/site' \
	  '                    installs: $(strip $(WEB_PKGS)), and node and npm if missing' \
	  '  play-web          make web, then serve the page on 127.0.0.1:$(WEB_PORT)' \
	  '  web-test          make web, then test the page in headless chromium and firefox' \
	  '                    installs: $(strip $(WEB_TEST_PKGS)), and node and npm if missing' \
	  '  web-bench         load times on emulated 4G lines; pass rate and CPU use of' \
	  '                    the page beside the desktop game' \
	  '                    installs: as web-test, and $(strip $(PLAY_PKGS)) xvfb x11-utils' \
	  '  net-test          online play on bad networks (needs root): the rig of two' \
	  '                    network namespaces, coturn with chromium, the game over the rig' \
	  '  net-bench         online play'"'"'s figures over the rig (delay, loss)' \
	  '                    installs (both): as web-test, and $(strip $(NET_PKGS))' \
	  '' \
	  'Generated files' \
	  '  assets            rewrite assets/, the desktop icons and the example sheet' \
	  '  packaging-assets  rewrite only the icons and the example sheet' \
	  '  golden            rewrite the golden frames from the current game' \
	  '                    installs (all three): as test' \
	  '' \
	  'Packages alone' \
	  '  deps-play deps-test deps-bench deps-cross deps-deb deps-deb-test deps-fuzz deps-soak' \
	  '  deps-web deps-web-test deps-web-bench deps-net-test' \
	  '                    install what the target of the same name needs' \
	  '' \
	  'Build options (cmake -DNAME=...), as the top-level CMakeLists.txt declares them:'
	@sed -n -e 's/^option(\(VOLAMO_[A-Z_]*\) "\(.*\)" \(ON\|OFF\))$$/  \1 (default \3): \2/p' \
	  -e 's/^set(\(VOLAMO_[A-Z_]*\) \([^ ]*\) CACHE [A-Z]* "\(.*\)")$$/  \1 (default \2): \3/p' \
	  -e 's/^set(\(VOLAMO_[A-Z_]*\) .* CACHE \([A-Z]*\)$$/  \1 (a \2)/p' CMakeLists.txt
