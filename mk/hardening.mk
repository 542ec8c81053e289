# Hardening (tests/hardening): the BMP Suite corpus, broken assets through
# the real binary, numbers at their limits and leak checks. All of it is
# ctest tests that `make test` already runs (label "hardening"); the leak
# check of a whole game run needs valgrind.
#   make hardening   only the hardening tests, plain and sanitized builds

TEST_PKGS += valgrind

.PHONY: hardening

# Both builds' results end its output, as `make test`'s do (tests/suites.sh).
HARDENING_SUMMARY = $(BUILD)/hardening-summary.tsv

hardening: deps-test
	cmake -S . -B $(BUILD) -DBUILD_TESTING=ON -DVOLAMO_WERROR=ON
	cmake --build $(BUILD) -j $(JOBS)
	@$(SUITES) begin $(HARDENING_SUMMARY)
	@$(SUITES) ctest $(HARDENING_SUMMARY) 'plain build ($(BUILD))' $(BUILD) -j $(JOBS) -L hardening
	cmake -S . -B $(ASAN_BUILD) -DBUILD_TESTING=ON -DVOLAMO_WERROR=ON -DVOLAMO_SANITIZE=ON
	cmake --build $(ASAN_BUILD) -j $(JOBS)
	@$(SUITES) ctest $(HARDENING_SUMMARY) 'sanitized build ($(ASAN_BUILD))' $(ASAN_BUILD) -j $(JOBS) -L hardening
	@$(SUITES) end $(HARDENING_SUMMARY) 'make hardening'
