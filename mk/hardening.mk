# Hardening (tests/hardening): the BMP Suite corpus, broken assets through
# the real binary, numbers at their limits and leak checks. All of it is
# ctest tests that `make test` already runs (label "hardening"); the leak
# check of a whole game run needs valgrind.
#   make hardening   only the hardening tests, plain and sanitized builds

TEST_PKGS += valgrind

.PHONY: hardening

hardening: deps-test
	cmake -S . -B $(BUILD) -DBUILD_TESTING=ON -DVOLAMO_WERROR=ON
	cmake --build $(BUILD) -j $(JOBS)
	cd $(BUILD) && ctest --output-on-failure -j $(JOBS) -L hardening
	cmake -S . -B $(ASAN_BUILD) -DBUILD_TESTING=ON -DVOLAMO_WERROR=ON -DVOLAMO_SANITIZE=ON
	cmake --build $(ASAN_BUILD) -j $(JOBS)
	cd $(ASAN_BUILD) && ctest --output-on-failure -j $(JOBS) -L hardening
