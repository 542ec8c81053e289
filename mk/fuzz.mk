# libFuzzer targets for the engines (fuzz/), built with clang in a folder of
# their own, apart from the g++ builds.
#   make fuzz                 fuzz each target for FUZZ_SECONDS (default 60)
#   make fuzz FUZZ_SECONDS=10
#   make fuzz-seeds           run each target over its committed corpus only
#                             (part of `make test`)
# New inputs found while fuzzing go to $(FUZZ_BUILD)/corpus/<target>, crash
# inputs to $(FUZZ_BUILD)/crashes/; the committed corpus in fuzz/corpus/ is
# only read. A crash input worth keeping is copied there as regress-<name>.

FUZZ_BUILD   ?= build-fuzz
FUZZ_SECONDS ?= 60
FUZZ_FLAGS   ?=
FUZZ_TARGETS := sprite_fuzzer font_fuzzer image_fuzzer
FUZZ_PKGS    := $(PLAY_PKGS) clang libclang-rt-14-dev
FUZZ_COMPAT  := /usr/lib/x86_64-linux-gnu/sdl12-compat

# Largest input each target is given while fuzzing, in bytes.
FUZZ_MAX_LEN_sprite_fuzzer := 4096
FUZZ_MAX_LEN_font_fuzzer   := 8192
FUZZ_MAX_LEN_image_fuzzer  := 16384

FUZZ_RUN_ENV := SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy UBSAN_OPTIONS=print_stacktrace=1

TEST_PKGS  += clang libclang-rt-14-dev
TEST_EXTRA += fuzz-seeds
SUITE_NAME_fuzz-seeds  = fuzz seeds
SUITE_COUNT_fuzz-seeds = $(words $(wildcard $(FUZZ_TARGETS:%=fuzz/corpus/%/*))) inputs through \
  $(words $(FUZZ_TARGETS)) targets, on classic SDL$(if $(wildcard $(FUZZ_COMPAT)/libSDL-1.2.so.0), and sdl12-compat)

.PHONY: fuzz fuzz-build fuzz-seeds deps-fuzz

deps-fuzz:
	$(call install_missing,$(FUZZ_PKGS))

fuzz-build: deps-fuzz
	CC=clang CXX=clang++ cmake -S . -B $(FUZZ_BUILD) -DVOLAMO_FUZZ=ON -DBUILD_TESTING=OFF \
	  -DVOLAMO_WERROR=ON -DVOLAMO_SANITIZE=OFF
	cmake --build $(FUZZ_BUILD) -j $(JOBS) --target fuzzers

fuzz: fuzz-build
	@mkdir -p $(FUZZ_BUILD)/crashes
	@set -e; for t in $(FUZZ_TARGETS); do \
	  mkdir -p $(FUZZ_BUILD)/corpus/$$t; \
	  echo "== $$t: $(FUZZ_SECONDS) s"; \
	  max_len=$$(case $$t in sprite_fuzzer) echo $(FUZZ_MAX_LEN_sprite_fuzzer);; \
	    font_fuzzer) echo $(FUZZ_MAX_LEN_font_fuzzer);; *) echo $(FUZZ_MAX_LEN_image_fuzzer);; esac); \
	  $(FUZZ_RUN_ENV) $(FUZZ_BUILD)/fuzz/$$t -max_total_time=$(FUZZ_SECONDS) -max_len=$$max_len \
	    -timeout=25 -print_final_stats=1 -artifact_prefix=$(FUZZ_BUILD)/crashes/$$t- \
	    $(FUZZ_FLAGS) $(FUZZ_BUILD)/corpus/$$t fuzz/corpus/$$t 2>$(FUZZ_BUILD)/$$t.log \
	    || { tail -n 60 $(FUZZ_BUILD)/$$t.log; echo "$$t: crash input in $(FUZZ_BUILD)/crashes/"; exit 1; }; \
	  grep -E '^stat::number_of_executed_units|^stat::new_units_added|^#[0-9]+ +DONE' \
	    $(FUZZ_BUILD)/$$t.log || true; \
	done

# Every committed input once, on classic SDL and, when installed, on
# sdl12-compat too. sdl12-compat keeps the old screen when the mode changes;
# fuzz/sdl12-compat.supp names that leak, and full stacks let it match.
FUZZ_COMPAT_ENV := LD_LIBRARY_PATH=$(FUZZ_COMPAT) ASAN_OPTIONS=fast_unwind_on_malloc=0 \
                   LSAN_OPTIONS=suppressions=$(CURDIR)/fuzz/sdl12-compat.supp

fuzz-seeds: fuzz-build
	@set -e; for t in $(FUZZ_TARGETS); do \
	  echo "== $$t: $$(ls fuzz/corpus/$$t | wc -l) inputs"; \
	  $(FUZZ_RUN_ENV) $(FUZZ_BUILD)/fuzz/$$t fuzz/corpus/$$t/* 2>$(FUZZ_BUILD)/$$t-seeds.log \
	    || { tail -n 60 $(FUZZ_BUILD)/$$t-seeds.log; exit 1; }; \
	  if [ -e $(FUZZ_COMPAT)/libSDL-1.2.so.0 ]; then \
	    $(FUZZ_COMPAT_ENV) $(FUZZ_RUN_ENV) $(FUZZ_BUILD)/fuzz/$$t fuzz/corpus/$$t/* \
	      2>$(FUZZ_BUILD)/$$t-seeds-compat.log \
	      || { tail -n 60 $(FUZZ_BUILD)/$$t-seeds-compat.log; echo "$$t failed on sdl12-compat"; exit 1; }; \
	  fi; \
	done; echo "fuzz seeds: all passed"
