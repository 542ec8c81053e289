# Installing (packaging/):
#   make install                      the game, its launcher, desktop entry
#                                     and icons, and the engine library with
#                                     its headers, CMake package and
#                                     pkg-config file, under /usr/local
#   make install PREFIX=$HOME/.local  elsewhere; DESTDIR=... stages the tree
#                                     for a package
# The installed tree finds its parts relative to itself, so it may be moved
# as a whole. `make test` installs into temporary prefixes by itself (the
# packaging.* and e2e.launcher_window tests).
# `make assets` also rewrites the desktop icons and the engine example's
# sprite sheet, which the same generator draws.

PREFIX ?= /usr/local

# desktop-file-validate checks the desktop entry, appstreamcli the AppStream
# metainfo; pkg-config reads zkengine.pc for the example's second build.
TEST_PKGS += desktop-file-utils appstream pkgconf

.PHONY: install packaging-assets

install: deps-play
	cmake -S . -B $(BUILD) -DBUILD_TESTING=OFF -DCMAKE_INSTALL_PREFIX="$(abspath $(PREFIX))"
	cmake --build $(BUILD) -j $(JOBS) --target volamo zkengine
	DESTDIR="$(DESTDIR)" cmake --install $(BUILD)

assets: packaging-assets

packaging-assets: deps-test
	cmake -S . -B $(BUILD)
	cmake --build $(BUILD) -j $(JOBS) --target assetgen
	$(BUILD)/tools/assetgen/assetgen $(BUILD)/tools/assetgen/packaging-assets \
	  --icons packaging/icons --demo examples/engine-demo
