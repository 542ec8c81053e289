# Debian packages (debian/): volamo, the game in Debian's games layout, and
# libzkengine-dev, the engines for other SDL 1.2 games.
#   make deb        copy the source into $(DEB_BUILD)/volamo-<version>,
#                   build both packages there with dpkg-buildpackage, and
#                   check them with lintian (no error, no warning)
#   make deb-test   make deb, then install both packages with apt-get,
#                   check their files, run their autopkgtests (debian/tests:
#                   /usr/games/volamo under Xvfb, the installed example
#                   built against the installed engine) with autopkgtest's
#                   null runner, purge both and check that nothing of them
#                   is left (installs and removes packages: for a
#                   disposable machine)
# Everything the package build makes stays in $(DEB_BUILD): the copy, its
# debian/build folder and the .deb, .buildinfo and .changes files beside it.

DEB_BUILD ?= build-deb
# debhelper and the package's Build-Depends (debian/control), and lintian.
DEB_PKGS  = dpkg-dev debhelper lintian cmake make g++ libsdl1.2-dev libgtest-dev libfreetype-dev zlib1g-dev
# What deb-test runs: the packages' Recommends, autopkgtest, and what the
# tests in debian/tests/control depend on (installed here so that the null
# runner finds them in place): Xvfb and its tools for the window, a
# compiler and pkg-config for the engine's example.
DEB_TEST_PKGS = $(DEB_PKGS) autopkgtest libsdl1.2-compat xvfb xdotool x11-utils libx11-dev imagemagick pkgconf

DEB_VERSION = $(shell dpkg-parsechangelog -l debian/changelog -S Version)
DEB_ARCH    = $(shell dpkg-architecture -qDEB_HOST_ARCH)
DEB_SRC     = $(DEB_BUILD)/volamo-$(DEB_VERSION)
DEB_CHANGES = $(DEB_BUILD)/volamo_$(DEB_VERSION)_$(DEB_ARCH).changes

.PHONY: deb deb-test deps-deb deps-deb-test

deps-deb:
	$(call install_missing,$(DEB_PKGS))

deps-deb-test:
	$(call install_missing,$(DEB_TEST_PKGS))

# The source as a clone has it (tracked files, and new ones not ignored, as
# they are in the work tree; files deleted there are left out), without .git
# and the build folders; outside a git work tree, everything but those.
deb: deps-deb
	rm -rf $(DEB_BUILD)
	mkdir -p $(DEB_SRC)
	if git rev-parse --is-inside-work-tree >/dev/null 2>&1; then \
	  git ls-files -z --cached --others --exclude-standard | \
	    tar -c --null -T - --ignore-failed-read -f - | tar -x -C $(DEB_SRC) -f -; \
	else \
	  tar -c --exclude=./.git --exclude='./build*' -f - . | tar -x -C $(DEB_SRC) -f -; \
	fi
	cd $(DEB_SRC) && dpkg-buildpackage -b -us -uc -J$(JOBS)
	lintian --info --pedantic --fail-on error,warning $(DEB_CHANGES)

deb-test: deb deps-deb-test
	bash packaging/tests/deb_test.sh $(abspath $(DEB_CHANGES)) $(CURDIR)
