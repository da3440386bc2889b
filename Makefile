# Thin wrapper: every target first installs what the project needs.
JOBS ?= $(shell nproc)
BUILD ?= build
CMAKE_FLAGS ?=
# `make test` configures every build with -DKLYRA_WERROR=ON (warnings are
# errors); the build directories keep it in their caches.
WERROR_FLAG :=

.PHONY: all setup build win32 clang fuzz-build fuzz-replay format format-check test demo \
  test-sanitize fuzz clean

all: build

setup:
	@bash scripts/setup.sh

build: setup
	@cmake -S . -B $(BUILD) $(WERROR_FLAG) $(CMAKE_FLAGS) >/dev/null
	@cmake --build $(BUILD) -j $(JOBS)

# The 32-bit Windows DLL and the wine suite's host programs, cross-built with
# MinGW-w64; the native build's ctest runs them under wine.
win32: setup
	@cmake -S . -B build-win32 -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-i686.cmake $(WERROR_FLAG) >/dev/null
	@cmake --build build-win32 -j $(JOBS)

# The same tree built with clang, compiled only for clang's warnings: without
# optimisation or debug information (build type None), in less than half the time.
clang: setup
	@cmake -S . -B build-clang -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ \
	  -DCMAKE_BUILD_TYPE=None $(WERROR_FLAG) >/dev/null
	@cmake --build build-clang -j $(JOBS)

# C and C++ sources checked against .clang-format; `make format` rewrites them.
FORMAT_FILES = $(shell find src include tools server tests bench \
  -name '*.c' -o -name '*.cpp' -o -name '*.h')

format-check: setup
	@clang-format --dry-run --Werror $(FORMAT_FILES)

format: setup
	@clang-format -i $(FORMAT_FILES)

test: WERROR_FLAG := -DKLYRA_WERROR=ON
test: format-check build win32 clang fuzz-replay
	@cd $(BUILD) && ctest --output-on-failure -j $(JOBS) --timeout 600

test-sanitize: setup
	@$(MAKE) --no-print-directory BUILD=build-sanitize CMAKE_FLAGS="-DKLYRA_SANITIZE=ON" test

# libFuzzer targets (tests/fuzz/fuzz_<name>.cpp), built with clang in
# build-fuzz and run one after the other for FUZZ_SECONDS each; new inputs
# collect in build-fuzz/corpus/<name>, crashers in build-fuzz/artifacts/<name>.
FUZZ_SECONDS ?= 60
FUZZ_TARGETS := $(patsubst tests/fuzz/fuzz_%.cpp,%,$(wildcard tests/fuzz/fuzz_*.cpp))

fuzz-build: setup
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

demo: build
	@bash scripts/demo.sh $(BUILD)

clean:
	rm -rf build build-sanitize build-fuzz build-win32 build-clang
