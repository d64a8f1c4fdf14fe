# make run   - install what is missing, build, and start the reader
# make test  - install what is missing, build, and run every test
BUILD ?= build
ASAN_BUILD ?= build-asan
JOBS ?= $(shell nproc)

.PHONY: all deps build run test test-asan fuzz clean

all: build

deps:
	./scripts/install-deps.sh

build: deps
	cmake -S . -B $(BUILD) -DCMAKE_BUILD_TYPE=RelWithDebInfo
	cmake --build $(BUILD) -j$(JOBS)

run: build
	cd $(BUILD)/bin && ./chess-reader

test: build test-asan fuzz
	ctest --test-dir $(BUILD) --output-on-failure -j$(JOBS)

# Every test once more under AddressSanitizer and UndefinedBehaviorSanitizer,
# the end-to-end ones with the sanitized program. There leaks go unchecked
# (the GL driver's own, freed by no one at exit), and the exit-code tests'
# preloaded library may come before the sanitizer's runtime.
test-asan: deps
	cmake -S . -B $(ASAN_BUILD) -DCMAKE_BUILD_TYPE=Debug -DSANITIZE=ON -DBUILD_PROGRAM=ON
	cmake --build $(ASAN_BUILD) -j$(JOBS)
	ctest --test-dir $(ASAN_BUILD) --output-on-failure -j$(JOBS) -LE e2e
	ASAN_OPTIONS=detect_leaks=0:verify_asan_link_order=0 \
	  ctest --test-dir $(ASAN_BUILD) --output-on-failure -j$(JOBS) -L e2e

# Each fuzz target for FUZZ_SECONDS seconds; fails on a finding.
FUZZ_SECONDS ?= 60
fuzz: deps
	./scripts/fuzz $(FUZZ_SECONDS)

clean:
	rm -rf $(BUILD) $(ASAN_BUILD) build-fuzz
