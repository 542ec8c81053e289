# The game as a web page (Emscripten, sdl12-compat over SDL 2; see docs/web.md):
#   make web        build the page into build-web/site
#   make play-web   build it and serve it on 127.0.0.1 (WEB_PORT, default 8015)
#                   with online play's rendezvous (WEB_LISTEN=ADDRESS to listen
#                   there instead, e.g. 0.0.0.0 for another device at home)
#   make web-test   build it and test it in headless chromium and firefox-esr
#   make web-bench  its load times on emulated 4G lines, and its pass rate and
#                   CPU use beside the desktop game's; the rendezvous under load
# The sources of SDL 2 and sdl12-compat come from Debian through a private
# apt configuration in build-web/apt; the machine's /etc/apt is only read.

WEB_BUILD ?= build-web
WEB_PORT  ?= 8015
WEB_LISTEN ?=
# dpkg-dev and xz-utils: apt-get source unpacks with dpkg-source.
# node-terser: Emscripten's glue is minified (web/minify.cjs); esbuild:
# the page's modules are bundled and minified; node-ws: the WebSocket
# protocol of online play's rendezvous (web/ws.mjs).
WEB_PKGS      = cmake make patch dpkg-dev xz-utils emscripten node-terser esbuild node-ws
WEB_TEST_PKGS = $(WEB_PKGS) gcc chromium firefox-esr

.PHONY: web play-web web-test web-bench deps-web deps-web-test deps-web-bench

# node and npm: Debian's unless some other node is installed already.
define install_node
	@command -v node >/dev/null 2>&1 && command -v npm >/dev/null 2>&1 || { \
	  echo "Installing: nodejs npm"; \
	  $(SUDO) apt-get update -qq && DEBIAN_FRONTEND=noninteractive $(SUDO) apt-get install -y -qq nodejs npm; }
endef

deps-web:
	$(call install_missing,$(WEB_PKGS))
	$(install_node)

deps-web-test:
	$(call install_missing,$(WEB_TEST_PKGS))
	$(install_node)

web: deps-web
	JOBS=$(JOBS) bash web/build.sh $(WEB_BUILD)

play-web: web
	node web/serve.mjs $(WEB_BUILD)/site $(WEB_PORT) $(if $(WEB_LISTEN),--listen $(WEB_LISTEN))

web-test: deps-web-test web
	bash web/test.sh $(WEB_BUILD)

# The page's load times, and its pass rate and CPU use against the desktop
# game's (benchmarks: see docs/performance.md).
web-bench: web deps-web-bench
	bash web/npm-ci.sh $(WEB_BUILD)
	node web/bench/load.mjs $(WEB_BUILD)
	bash web/bench/passrate.sh $(WEB_BUILD)
	node web/bench/rendezvous.mjs
	unshare --net bash web/tests/netns.sh node web/bench/online.mjs $(WEB_BUILD)

deps-web-bench:
	$(call install_missing,$(WEB_TEST_PKGS) $(PLAY_PKGS) xvfb x11-utils)
	$(install_node)
