# Thin wrapper: every target first installs what the project needs.
JOBS ?= $(shell nproc)
BUILD ?= build
CMAKE_FLAGS ?=

.PHONY: all setup build win32 test demo test-sanitize fuzz bench clean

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

demo: build
	@bash scripts/demo.sh $(BUILD)

clean:
	rm -rf build build-sanitize build-fuzz build-win32
