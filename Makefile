# Thin wrapper: every target first installs the package sets it needs
# (scripts/setup.sh SET). A target that runs others installs everything once
# and sets SETUP to nothing for them.
JOBS ?= $(shell nproc)
BUILD ?= build
DEMO_BUILD ?= build-demo
CMAKE_FLAGS ?=
# `make test` configures every build with -DKLYRA_WERROR=ON (warnings are
# errors); the build directories keep it in their caches.
WERROR_FLAG :=
SETUP := bash scripts/setup.sh

.PHONY: all setup build win32 clang fuzz-build fuzz-replay format format-check test demo \
  test-sanitize test-thread fuzz clean

all: build

setup:
	@bash scripts/setup.sh all

build:
	@$(SETUP) native
	@cmake -S . -B $(BUILD) $(WERROR_FLAG) $(CMAKE_FLAGS) >/dev/null
	@cmake --build $(BUILD) -j $(JOBS)

# The 32-bit Windows DLL and the wine suite's host programs, cross-built with
# MinGW-w64; the native build's ctest runs them under wine.
win32:
	@$(SETUP) windows
	@cmake -S . -B build-win32 -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-i686.cmake $(WERROR_FLAG) >/dev/null
	@cmake --build build-win32 -j $(JOBS)

# The same tree built with clang, compiled only for clang's warnings: without
# optimisation or debug information (build type None), in less than half the time.
clang:
	@$(SETUP) native dev
	@cmake -S . -B build-clang -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ \
	  -DCMAKE_BUILD_TYPE=None $(WERROR_FLAG) >/dev/null
	@cmake --build build-clang -j $(JOBS)

# C and C++ sources checked against .clang-format; `make format` rewrites them.
FORMAT_FILES = $(shell find src include hosts tools server tests bench \
  -name '*.c' -o -name '*.cpp' -o -name '*.h')

format-check:
	@$(SETUP) dev
	@clang-format --dry-run --Werror $(FORMAT_FILES)

format:
	@$(SETUP) dev
	@clang-format -i $(FORMAT_FILES)

test: WERROR_FLAG := -DKLYRA_WERROR=ON
test: SETUP := :
test: setup format-check build win32 clang fuzz-replay
	@cd $(BUILD) && ctest --output-on-failure -j $(JOBS) --timeout 600

test-sanitize:
	@$(MAKE) --no-print-directory BUILD=build-sanitize CMAKE_FLAGS="-DKLYRA_SANITIZE=ON" test

# The tests that run the SDK on several threads at once, under ThreadSanitizer
# in build-tsan.
test-thread:
	@$(SETUP) native
	@cmake -S . -B build-tsan -DKLYRA_SANITIZE_THREAD=ON >/dev/null
	@cmake --build build-tsan -j $(JOBS) --target klyra_protocol_tests
	@cd build-tsan && ctest --output-on-failure -j $(JOBS) -R Concurrent

# libFuzzer targets (tests/fuzz/fuzz_<name>.cpp), built with clang in
# build-fuzz and run one after the other for FUZZ_SECONDS each; new inputs
# collect in build-fuzz/corpus/<name>, crashers in build-fuzz/artifacts/<name>.
FUZZ_SECONDS ?= 60
FUZZ_TARGETS := $(patsubst tests/fuzz/fuzz_%.cpp,%,$(wildcard tests/fuzz/fuzz_*.cpp))

fuzz-build:
	@$(SETUP) native dev
	@cmake -S . -B build-fuzz -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ \
	  -DKLYRA_FUZZ=ON -DKLYRA_BUILD_HOSTS=OFF $(WERROR_FLAG) >/dev/null
	@cmake --build build-fuzz -j $(JOBS) --target $(addprefix fuzz_,$(FUZZ_TARGETS))

# Each fuzz target once over its corpus (seeds and fixed crashers), by ctest.
fuzz-replay: fuzz-build
	@cd build-fuzz && ctest --output-on-failure -j $(JOBS) -R '^fuzz_replay\.'

fuzz: fuzz-build
	@for t in $(FUZZ_TARGETS); do \
	  mkdir -p build-fuzz/corpus/$$t build-fuzz/artifacts/$$t && \
	  echo "fuzz: $$t for $(FUZZ_SECONDS) s" && \
	  build-fuzz/tests/fuzz_$$t -max_total_time=$(FUZZ_SECONDS) -print_final_stats=1 \
	    -artifact_prefix=build-fuzz/artifacts/$$t/ build-fuzz/corpus/$$t tests/fuzz/corpus/$$t \
	    || exit 1; \
	done

# Only what the demo runs: the SDK, klyra and klyra-server, built in
# $(DEMO_BUILD) without tests or benchmarks; build output goes to a log
# that is shown only when the build fails.
demo:
	@$(SETUP) demo
	@bash scripts/demo.sh --build $(DEMO_BUILD) --jobs $(JOBS)

clean:
	rm -rf build build-sanitize build-tsan build-fuzz build-win32 build-clang build-demo
