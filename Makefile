# make run: build everything and start the console against a simulated node
# (NODE=avr: the node firmware in simavr instead of the host simulator).
# make test: build everything and run every test.
BUILD ?= build
JOBS ?= $(shell nproc)
NODE ?= host

.PHONY: all setup build run test screenshot
all: build

setup:
	@bash tools/setup.sh

build: setup
	cmake -S . -B $(BUILD) -G Ninja
	cmake --build $(BUILD) -j $(JOBS)

run: build
	bash tools/demo.sh $(BUILD) $(NODE)

test: build
	ctest --test-dir $(BUILD) --output-on-failure -j $(JOBS)

screenshot: build
	bash tools/screenshot.sh $(BUILD)
