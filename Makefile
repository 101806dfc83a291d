# make run: build everything and start the console against a simulated node
# (NODE=avr: the node firmware in simavr instead of the host simulator).
# make test: build everything and run every test.
# make bench: the benchmarks of docs/performance.md (about 35 minutes).
BUILD ?= build
JOBS ?= $(shell nproc)
NODE ?= host

.PHONY: all setup build run test screenshot bench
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

bench: build
	@bash tools/setup.sh bench
	$(BUILD)/ostrel-receive-bench
	python3 bench/console_bench.py $(BUILD) --profile
	python3 bench/console_bench.py $(BUILD)
	python3 bench/console_bench.py $(BUILD) --long 10 --only-long
