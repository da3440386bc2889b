# Thin wrapper: every target first installs what the project needs.
JOBS ?= $(shell nproc)
BUILD ?= build
CMAKE_FLAGS ?=

.PHONY: all setup build win32 test demo test-sanitize test-thread fuzz bench clean

all: build

setup:
	@bash scripts/setup.sh

build: setup
	@cmake -S . -B $(BUILD) $(CMAKE_FLAGS) >/dev/null
	@cmake --build $(BUILD) -j $(JOBS)

# The 32-bit Windows DLL and the wine suite's host programs, cross-built with
# MinGW-w64; the native build's ctest runs them under wine.
win32: setup
	@cmake -S . -B build-win32 -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-i686.cmake >/dev/null
	@cmake --build build-win32 -j $(JOBS)

test: build win32
	@cd $(BUILD) && ctest --output-on-failure -j $(JOBS) --timeout 600

test-sanitize: setup
	@$(MAKE) --no-print-directory BUILD=build-sanitize CMAKE_FLAGS="-DKLYRA_SANITIZE=ON" test

# The tests that run the SDK on several threads at once, under ThreadSanitizer
# in build-tsan.
test-thread: setup
	@cmake -S . -B build-tsan -DKLYRA_SANITIZE_THREAD=ON >/dev/null
	@cmake --build build-tsan -j $(JOBS) --target klyra_protocol_tests
	@cd build-tsan && ctest --output-on-failure -j $(JOBS) -R Concurrent

# libFuzzer targets (tests/fuzz/fuzz_<name>.cpp), built with clang in
# build-fuzz and run one after the other for FUZZ_SECONDS each; new inputs
# collect in build-fuzz/corpus/<name>, crashers in build-fuzz/artifacts/<name>.
FUZZ_SECONDS ?= 60
FUZZ_TARGETS := $(patsubst tests/fuzz/fuzz_%.cpp,%,$(wildcard tests/fuzz/fuzz_*.cpp))

fuzz: setup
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

demo: build
	@bash scripts/demo.sh $(BUILD)

clean:
	rm -rf build build-sanitize build-tsan build-fuzz build-win32
