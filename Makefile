# Thin wrapper: installs what is missing from Debian, then lets CMake build.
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

.PHONY: play test deps-play deps-test build assets golden clean

# The build tree's copy of the installed launcher: the game from assets/, on
# sdl12-compat in a window scaled 3 times when that is installed.
play: deps-play
	cmake -S . -B $(BUILD) -DBUILD_TESTING=OFF
	cmake --build $(BUILD) -j $(JOBS) --target volamo
	$(BUILD)/packaging/volamo

test: deps-test
	cmake -S . -B $(BUILD) -DBUILD_TESTING=ON -DVOLAMO_WERROR=ON
	cmake --build $(BUILD) -j $(JOBS)
	cd $(BUILD) && ctest --output-on-failure -j $(JOBS)
	cmake -S . -B $(ASAN_BUILD) -DBUILD_TESTING=ON -DVOLAMO_WERROR=ON -DVOLAMO_SANITIZE=ON
	cmake --build $(ASAN_BUILD) -j $(JOBS)
	cd $(ASAN_BUILD) && ctest --output-on-failure -j $(JOBS) -L sanitized
	$(if $(strip $(TEST_EXTRA)),$(MAKE) $(TEST_EXTRA))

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
