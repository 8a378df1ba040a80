# Thin entry points; each runs scripts/setup first so a fresh Debian machine needs nothing else.
BUILD ?= build
JOBS ?= $(shell nproc)

.PHONY: setup configure build run serve test bench crash-test clean

setup:
	@scripts/setup

configure: setup
	@cmake -S . -B $(BUILD) -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DLORVA_WERROR=ON >/dev/null

build: configure
	@cmake --build $(BUILD) -j $(JOBS)

# The desktop program where a display is available; without one, lorva serves the face to a browser.
run: configure
	@cmake --build $(BUILD) -j $(JOBS) --target lorva
	@$(BUILD)/lorva

serve: configure
	@cmake --build $(BUILD) -j $(JOBS) --target lorva
	@$(BUILD)/lorva serve

test: build
	@cd $(BUILD) && ctest --output-on-failure -j $(JOBS)

bench: configure
	@cmake --build $(BUILD) -j $(JOBS) --target lorva_bench
	@$(BUILD)/lorva_bench

# KILLS=1000 by default: a process editing the large household killed that many times.
KILLS ?= 1000
crash-test: configure
	@cmake --build $(BUILD) -j $(JOBS) --target lorva_crash_test
	@$(BUILD)/lorva_crash_test --kills $(KILLS)

clean:
	rm -rf $(BUILD)
