# make bench: builds bench/ with optimisation in its own build folder and
# prints one table of engine speeds and of the game's pass (bench/run.sh),
# then how the computer player plays and what it costs a pass
# (bench/computer.sh), then the game's CPU share and updates a second in a
# real window under Xvfb (bench/xvfb_cpu.sh, 30 s a run). Benchmarks, not
# tests: `make test` does not run them.

BENCH_BUILD ?= build-bench
BENCH_PKGS = cmake make g++ libsdl1.2-dev libsdl1.2-compat libbenchmark-dev valgrind time \
             xvfb xdotool x11-utils

.PHONY: bench bench-build bench-report deps-bench

deps-bench:
	$(call install_missing,$(BENCH_PKGS))

bench-build: deps-bench
	cmake -S . -B $(BENCH_BUILD) -DCMAKE_BUILD_TYPE=Release -DBUILD_TESTING=OFF -DVOLAMO_BENCH=ON
	cmake --build $(BENCH_BUILD) -j $(JOBS) --target engine_bench pass_driver pass_floor \
	  real_game update_counter computer_play

bench: bench-build
	bash bench/run.sh $(BENCH_BUILD)
	bash bench/computer.sh $(BENCH_BUILD)
	bash bench/xvfb_cpu.sh $(BENCH_BUILD)

# Every benchmark of docs/performance.md once, in one run, each one's output
# with the command that made it in $(BENCH_BUILD)/report (bench/report.sh).
bench-report: bench-build web deps-web-bench
	bash web/npm-ci.sh $(WEB_BUILD)
	BENCH_BUILD=$(BENCH_BUILD) WEB_BUILD=$(WEB_BUILD) bash bench/report.sh $(BENCH_BUILD)/report
