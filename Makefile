# Thin entry points; each runs scripts/setup first so a fresh Debian machine needs nothing else.
BUILD ?= build
JOBS ?= $(shell nproc)

.PHONY: setup build run serve test bench clean

setup:
	@scripts/setup

build: setup
	@cmake -S . -B $(BUILD) -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DLORVA_WERROR=$(if $(CI),ON,OFF) >/dev/null
	@cmake --build $(BUILD) -j $(JOBS)

# The desktop program where a display is available; without one, lorva serves the face to a browser.
run: build
	@$(BUILD)/lorva

serve: build
	@$(BUILD)/lorva serve

test: build
	@cd $(BUILD) && ctest --output-on-failure -j $(JOBS)

bench: build
	@$(BUILD)/lorva_bench

clean:
	rm -rf $(BUILD)
