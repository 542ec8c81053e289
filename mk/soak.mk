# Long play (tests/soak/soak.sh): the real game under a private Xvfb, fed
# random pad keys, its resident memory sampled throughout.
#   make soak                     SOAK_SECONDS (default 600) of play; memory
#                                 growth measured from the first minute on
#                                 (from a sixth of a run under 2 minutes,
#                                 or from SOAK_WARMUP seconds when set)
#   make soak SOAK_SECONDS=120 SOAK_SEED=7
#   make soak-short               one minute, growth measured from 10 s on
#                                 (part of `make test`)
# Both build the plain game and the two window helpers of the end-to-end
# tests in $(SOAK_BUILD), the build folder of `make test` unless set.

SOAK_BUILD   ?= $(BUILD)
SOAK_SECONDS ?= 600
SOAK_WARMUP  ?=
SOAK_SEED    ?= 4242
# The one-minute run inside `make test`: by 10 s start-up is long over (the
# resident set is flat from the first second on) and the first points and
# serves have been played, which leaves 50 s to measure over.
SOAK_SHORT_SECONDS := 60
SOAK_SHORT_WARMUP  := 10
SOAK_PKGS := $(PLAY_PKGS) libgtest-dev xvfb xdotool x11-utils libx11-dev imagemagick

TEST_EXTRA += soak-short
SUITE_NAME_soak-short  = soak
SUITE_COUNT_soak-short = $(SOAK_SHORT_SECONDS) s of play, memory growth from $(SOAK_SHORT_WARMUP) s on

.PHONY: soak soak-short soak-build deps-soak

deps-soak:
	$(call install_missing,$(SOAK_PKGS))

soak-build: deps-soak
	cmake -S . -B $(SOAK_BUILD) -DBUILD_TESTING=ON -DVOLAMO_WERROR=ON
	cmake --build $(SOAK_BUILD) -j $(JOBS) --target volamo frame_probe wm_close

SOAK_ARGS = $(SOAK_BUILD)/volamo assets $(SOAK_BUILD)/tests/e2e/frame_probe $(SOAK_BUILD)/tests/e2e/wm_close

soak: soak-build
	bash tests/soak/soak.sh -t $(SOAK_SECONDS) $(if $(SOAK_WARMUP),-w $(SOAK_WARMUP)) -s $(SOAK_SEED) $(SOAK_ARGS)

# Its memory samples (a line each, and all of them on one line) go to the
# log only, unless it fails.
SOAK_SHORT_LOG = $(SOAK_BUILD)/soak-short.log

soak-short: soak-build
	@echo "== soak: $(SOAK_SHORT_SECONDS) s of play (log: $(SOAK_SHORT_LOG))"
	@bash tests/soak/soak.sh -t $(SOAK_SHORT_SECONDS) -w $(SOAK_SHORT_WARMUP) -s $(SOAK_SEED) $(SOAK_ARGS) \
	  >$(SOAK_SHORT_LOG) 2>&1 && grep -v -e '^  rss t=' -e '^memory (resident set' $(SOAK_SHORT_LOG) \
	  || { cat $(SOAK_SHORT_LOG); exit 1; }
