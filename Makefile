# Thin wrapper: every target first installs the package sets it needs
# (scripts/setup.sh SET).
JOBS ?= $(shell nproc)
BUILD ?= build
DEMO_BUILD ?= build-demo
CMAKE_FLAGS ?=

.PHONY: all setup build win32 test demo test-sanitize fuzz bench clean

all: build

setup:
	@bash scripts/setup.sh all

build:
	@bash scripts/setup.sh native
	@cmake -S . -B $(BUILD) $(CMAKE_FLAGS) >/dev/null
	@cmake --build $(BUILD) -j $(JOBS)

# The 32-bit Windows DLL and the wine suite's host programs, cross-built with
# MinGW-w64; the native build's ctest runs them under wine.
win32:
	@bash scripts/setup.sh windows
	@cmake -S . -B build-win32 -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-i686.cmake >/dev/null
	@cmake --build build-win32 -j $(JOBS)

test: build win32
	@cd $(BUILD) && ctest --output-on-failure -j $(JOBS) --timeout 600

test-sanitize:
	@bash scripts/setup.sh native windows
	@$(MAKE) --no-print-directory BUILD=build-sanitize CMAKE_FLAGS="-DKLYRA_SANITIZE=ON" test

# libFuzzer targets (tests/fuzz/fuzz_<name>.cpp), built with clang in
# build-fuzz and run one after the other for FUZZ_SECONDS each; new inputs
# collect in build-fuzz/corpus/<name>, crashers in build-fuzz/artifacts/<name>.
FUZZ_SECONDS ?= 60
FUZZ_TARGETS := $(patsubst tests/fuzz/fuzz_%.cpp,%,$(wildcard tests/fuzz/fuzz_*.cpp))

fuzz:
	@bash scripts/setup.sh native dev
	@cmake -S . -B build-fuzz -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ \
	  -DKLYRA_FUZZ=ON -DKLYRA_BUILD_HOSTS=OFF >/dev/null
	@cmake --build build-fuzz -j $(JOBS) --target $(addprefix fuzz_,$(FUZZ_TARGETS))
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
	@bash scripts/setup.sh demo
	@bash scripts/demo.sh --build $(DEMO_BUILD) --jobs $(JOBS)

clean:
	rm -rf build build-sanitize build-fuzz build-win32 build-demo
