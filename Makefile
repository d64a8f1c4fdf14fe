# make run   - install what building and running need, build the program, start it
# make test  - install what the tests need too, build everything, run every test stage
BUILD ?= build
ASAN_BUILD ?= build-asan
JOBS ?= $(shell nproc)
MAKEFLAGS += --no-print-directory
CTEST = ctest --output-on-failure --no-tests=error -j$(JOBS)

# The stages of `make test` run one after the other, in the order given.
.NOTPARALLEL:
.PHONY: all deps test-deps program build run test format-check test-fast test-e2e test-asan fuzz clean

all: program

deps:
	./scripts/install-deps.sh

test-deps:
	./scripts/install-deps.sh --tests

# The program alone, the sample score files beside it. A build folder that is
# new gets no tests; one that has them keeps them.
program: deps
	cmake -S . -B $(BUILD) -DCMAKE_BUILD_TYPE=RelWithDebInfo $(if $(wildcard $(BUILD)/CMakeCache.txt),,-DBUILD_TESTING=OFF)
	cmake --build $(BUILD) -j$(JOBS) --target chess-reader

run: program
	cd $(BUILD)/bin && ./chess-reader

# The program and every test.
build: test-deps
	cmake -S . -B $(BUILD) -DCMAKE_BUILD_TYPE=RelWithDebInfo -DBUILD_TESTING=ON
	cmake --build $(BUILD) -j$(JOBS)

# Quickest report first; the first stage that fails ends the run and shows
# its failures.
test: test-deps format-check test-fast test-e2e test-asan fuzz
	@echo "make test: every stage passed"

format-check: test-deps
	@echo "==> format check"
	./scripts/check-format

# Unit tests of the runtime and headless tests of the reader.
test-fast: build
	@echo "==> unit and headless tests"
	$(CTEST) --test-dir $(BUILD) -LE e2e

# The real program in a real window under Xvfb.
test-e2e: build
	@echo "==> end-to-end tests"
	$(CTEST) --test-dir $(BUILD) -L e2e

# Every test once more under AddressSanitizer and UndefinedBehaviorSanitizer,
# the end-to-end ones with the sanitized program. There leaks go unchecked
# (the GL driver's own, freed by no one at exit), and the exit-code tests'
# preloaded library may come before the sanitizer's runtime.
test-asan: test-deps
	@echo "==> sanitized build: unit, headless and end-to-end tests"
	cmake -S . -B $(ASAN_BUILD) -DCMAKE_BUILD_TYPE=Debug -DSANITIZE=ON -DBUILD_PROGRAM=ON -DBUILD_TESTING=ON
	cmake --build $(ASAN_BUILD) -j$(JOBS)
	$(CTEST) --test-dir $(ASAN_BUILD) -LE e2e
	ASAN_OPTIONS=detect_leaks=0:verify_asan_link_order=0 \
	  $(CTEST) --test-dir $(ASAN_BUILD) -L e2e

# Each fuzz target for FUZZ_SECONDS seconds; fails on a finding.
FUZZ_SECONDS ?= 60
fuzz: test-deps
	@echo "==> fuzzing, $(FUZZ_SECONDS) s per target"
	./scripts/fuzz $(FUZZ_SECONDS)

clean:
	rm -rf $(BUILD) $(ASAN_BUILD) build-fuzz
