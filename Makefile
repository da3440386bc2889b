# Thin wrapper: every target first installs what the project needs.
JOBS ?= $(shell nproc)
BUILD ?= build
CMAKE_FLAGS ?=

.PHONY: all setup build test demo test-sanitize fuzz bench clean

all: build

setup:
	@bash scripts/setup.sh

build: setup
	@cmake -S . -B $(BUILD) $(CMAKE_FLAGS) >/dev/null
	@cmake --build $(BUILD) -j $(JOBS)

test: build
	@cd $(BUILD) && ctest --output-on-failure -j $(JOBS) --timeout 600

test-sanitize: setup
	@$(MAKE) --no-print-directory BUILD=build-sanitize CMAKE_FLAGS="-DKLYRA_SANITIZE=ON" test

demo: build
	@bash scripts/demo.sh $(BUILD)

clean:
	rm -rf build build-sanitize build-fuzz build-win32
