# make run: build everything and start the console against a simulated node
# (NODE=avr: the node firmware in simavr instead of the host simulator).
# make test: build everything and run every test, then build everything
# again with AddressSanitizer and UndefinedBehaviorSanitizer in a second
# folder and run every test there too.
# make bench: the benchmarks of docs/performance.md (about 35 minutes).
BUILD ?= build
SANITIZE_BUILD ?= build-sanitize
JOBS ?= $(shell nproc)
NODE ?= host

# A test that hangs fails after this many seconds instead of holding up the
# run; the slowest take well under a minute, also with the sanitizers.
TEST_TIMEOUT ?= 600

# The sanitizers stop a test at the first report. Suppressions are for
# reports inside third-party libraries only; each names why.
SANITIZER_ENV = ASAN_OPTIONS=detect_leaks=1:detect_stack_use_after_return=1 \
	LSAN_OPTIONS=suppressions=$(CURDIR)/tools/sanitizers/lsan.supp:print_suppressions=0 \
	UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1

.PHONY: all setup build run test sanitize-test screenshot bench
all: build

setup:
	@bash tools/setup.sh

build: setup
	cmake -S . -B $(BUILD) -G Ninja
	cmake --build $(BUILD) -j $(JOBS)

run: build
	bash tools/demo.sh $(BUILD) $(NODE)

test: build
	ctest --test-dir $(BUILD) --output-on-failure --timeout $(TEST_TIMEOUT) -j $(JOBS)
	$(MAKE) --no-print-directory sanitize-test

sanitize-test: setup
	cmake -S . -B $(SANITIZE_BUILD) -G Ninja -DOSTREL_SANITIZE=ON
	env $(SANITIZER_ENV) cmake --build $(SANITIZE_BUILD) -j $(JOBS)
	env $(SANITIZER_ENV) ctest --test-dir $(SANITIZE_BUILD) --output-on-failure --timeout $(TEST_TIMEOUT) -j $(JOBS)

screenshot: build
	bash tools/screenshot.sh $(BUILD)

bench: build
	@bash tools/setup.sh bench
	$(BUILD)/ostrel-receive-bench
	python3 bench/console_bench.py $(BUILD) --profile
	python3 bench/console_bench.py $(BUILD)
	python3 bench/console_bench.py $(BUILD) --long 10 --only-long
