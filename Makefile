# SPDX-FileCopyrightText: 2026 Ostrel developers
# SPDX-License-Identifier: GPL-3.0-or-later
#
# make run: build the console and the simulated node and start the console
# against it (NODE=avr: the console, the firmware and ostrel-avrbus, and
# the firmware in simavr as the node).
# make test: build everything and run every test, then build everything
# again with AddressSanitizer and UndefinedBehaviorSanitizer in a second
# folder and run every test there too.
# make console: build the console alone.
# make deb: the Debian packages ostrel and ostrel-tools, in the build folder.
# make windows: the console for Windows, cross-built with MinGW-w64, as
# build-windows/ostrel-VERSION-windows-x86_64.zip (Qt for Windows is built
# once first, about 19 minutes on 2 cores).
# make lint: the house style over the whole tree (utils/lint.sh): clang-format,
# clang-tidy (on the Linux build and the Windows one) and shellcheck; CI runs
# it before make test.
# make bench: the benchmarks of docs/performance.md (a little over an hour).
# Each installs first what it needs (utils/setup.sh, one part or all).
BUILD ?= build
SANITIZE_BUILD ?= build-sanitize
WINDOWS_BUILD ?= build-windows
JOBS ?= $(shell nproc)
NODE ?= host

# A test that hangs fails after this many seconds instead of holding up the
# run; the slowest take well under a minute, also with the sanitizers.
TEST_TIMEOUT ?= 600

# The sanitizers stop a test at the first report. Suppressions are for
# reports inside third-party libraries only; each names why.
SANITIZER_ENV = ASAN_OPTIONS=detect_leaks=1:detect_stack_use_after_return=1 \
	LSAN_OPTIONS=suppressions=$(CURDIR)/utils/sanitizers/lsan.supp:print_suppressions=0 \
	UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1

# What make run builds, and the part of utils/setup.sh that installs what
# that needs.
ifeq ($(NODE),avr)
RUN_TARGETS = ostrel ostrel-avrbus
RUN_PART = avr
RUN_OPTIONS = -DOSTREL_AVR=ON
else
RUN_TARGETS = ostrel ostrel-node
RUN_PART = console
RUN_OPTIONS =
endif

CONFIGURE = cmake -S . -B $(BUILD) -G Ninja

.PHONY: all setup configure build console run test lint sanitize-test screenshot bench deb windows
all: build

setup:
	@JOBS=$(JOBS) bash utils/setup.sh

configure: setup
	$(CONFIGURE) -DOSTREL_AVR=ON -DOSTREL_BRIDGE=ON

build: configure
	cmake --build $(BUILD) -j $(JOBS)

console:
	@bash utils/setup.sh console
	$(CONFIGURE)
	cmake --build $(BUILD) -j $(JOBS) --target ostrel

run:
	@bash utils/setup.sh $(RUN_PART)
	$(CONFIGURE) $(RUN_OPTIONS)
	cmake --build $(BUILD) -j $(JOBS) --target $(RUN_TARGETS)
	bash utils/demo.sh $(BUILD) $(NODE)

test: build
	ctest --test-dir $(BUILD) --output-on-failure --timeout $(TEST_TIMEOUT) -j $(JOBS)
	$(MAKE) --no-print-directory sanitize-test

# clang-tidy reads each file's flags from the configured build's
# compile_commands.json; nothing needs to be built.
lint: configure
	bash utils/windows/build.sh . $(WINDOWS_BUILD) $(JOBS) configure
	bash utils/lint.sh $(BUILD) $(JOBS) $(WINDOWS_BUILD)

sanitize-test: setup
	cmake -S . -B $(SANITIZE_BUILD) -G Ninja -DOSTREL_SANITIZE=ON -DOSTREL_AVR=ON -DOSTREL_BRIDGE=ON
	env $(SANITIZER_ENV) cmake --build $(SANITIZE_BUILD) -j $(JOBS)
	env $(SANITIZER_ENV) ctest --test-dir $(SANITIZE_BUILD) --output-on-failure --timeout $(TEST_TIMEOUT) -j $(JOBS)

deb:
	@bash utils/setup.sh deb
	$(CONFIGURE) -DOSTREL_AVR=ON -DOSTREL_BRIDGE=ON
	cmake --build $(BUILD) --target deb

windows:
	@JOBS=$(JOBS) bash utils/setup.sh windows
	bash utils/windows/build.sh . $(WINDOWS_BUILD) $(JOBS)

screenshot: build
	bash utils/screenshot.sh $(BUILD)

bench: build
	@bash utils/setup.sh bench
	$(BUILD)/ostrel-receive-bench
	python3 bench/console_bench.py $(BUILD) --profile
	python3 bench/console_bench.py $(BUILD) --together --rounds 3
	python3 bench/console_bench.py $(BUILD) --long 10 --only-long
	python3 bench/console_bench.py $(BUILD) --wayland --rates 1000 10000
	python3 bench/console_bench.py $(BUILD) --screen-reader --rates 1000
	python3 bench/tap_bench.py $(BUILD)
	python3 bench/bridge_bench.py $(BUILD)
