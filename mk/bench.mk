# make bench: builds bench/ with optimisation in its own build folder and
# prints one table of engine speeds and of the whole pass against its floor
# (bench/run.sh). Benchmarks, not tests: `make test` does not run them.

BENCH_BUILD ?= build-bench
BENCH_PKGS = cmake make g++ libsdl1.2-dev libsdl1.2-compat libbenchmark-dev valgrind time

.PHONY: bench deps-bench

deps-bench:
	$(call install_missing,$(BENCH_PKGS))

bench: deps-bench
	cmake -S . -B $(BENCH_BUILD) -DCMAKE_BUILD_TYPE=Release -DBUILD_TESTING=OFF -DVOLAMO_BENCH=ON
	cmake --build $(BENCH_BUILD) -j $(JOBS) --target engine_bench pass_driver pass_floor
	bash bench/run.sh $(BENCH_BUILD)
