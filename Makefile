# Thin entry points; each runs scripts/setup first so a fresh Debian machine needs nothing else.
BUILD ?= build
JOBS ?= $(shell nproc)

.PHONY: setup configure build run serve run-server test bench crash-test screenshots clean fuzz sanitize format-check tidy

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

# The account service on 127.0.0.1:8787 with its data in .lorva-server/ (codes go to .lorva-server/outbox).
SERVER_DATA ?= .lorva-server
SERVER_LISTEN ?= 127.0.0.1:8787
run-server: configure
	@cmake --build $(BUILD) -j $(JOBS) --target lorva-server
	@$(BUILD)/lorva-server --data-dir $(SERVER_DATA) --listen $(SERVER_LISTEN)

test: build
	@cd $(BUILD) && ctest --output-on-failure -j $(JOBS)

bench: configure
	@cmake --build $(BUILD) -j $(JOBS) --target lorva_bench
	@$(BUILD)/lorva_bench
	@node bench/face_timing.mjs $(BUILD)

# KILLS=1000 by default: a process editing the large household killed that many times.
KILLS ?= 1000
crash-test: configure
	@cmake --build $(BUILD) -j $(JOBS) --target lorva_crash_test
	@$(BUILD)/lorva_crash_test --kills $(KILLS)

# Pictures of the built screens (both sizes, light and dark, on the example household) to look at.
screenshots: configure
	@cmake --build $(BUILD) -j $(JOBS) --target lorva
	@node tests/e2e/screenshots.mjs $(BUILD)/lorva $(BUILD)/screenshots
	@cmake --build $(BUILD) -j $(JOBS) --target lorva-server
	@node tests/e2e/account_screenshots.mjs $(BUILD) $(BUILD)/screenshots

# ---- Proving it holds: fuzzing, the sanitizer build, formatting and lint, each in its own build folder.
FUZZ_BUILD ?= build-fuzz
SANITIZE_BUILD ?= build-sanitize
# The fuzz targets (tests/fuzz/<name>.cpp), as LORVA_FUZZ_TARGETS in CMakeLists.txt lists them.
FUZZ_TARGETS ?= json_reader document envelope request_handler statement_reader
SECONDS ?= 60

# Each fuzz target for SECONDS over its corpus (clang, libFuzzer, ASan, UBSan).
fuzz: setup
	@LORVA_FUZZ_BUILD=$(FUZZ_BUILD) JOBS=$(JOBS) tests/fuzz/run.sh --seconds $(SECONDS) $(FUZZ_TARGETS)

# The engine tests built with AddressSanitizer and UndefinedBehaviorSanitizer, and run.
sanitize: setup
	@LORVA_SANITIZE_BUILD=$(SANITIZE_BUILD) JOBS=$(JOBS) tests/sanitize/run.sh

# Lists the sources .clang-format would change, and fails when there is one (also part of `make test`).
format-check: setup
	@tests/format/check.sh

# clang-tidy over the engine's sources, with the flags of the normal build.
tidy: configure
	@run-clang-tidy -quiet -p $(BUILD) -j $(JOBS) '$(CURDIR)/engine/.*\.cpp$$'

clean:
	rm -rf $(BUILD) $(FUZZ_BUILD) $(SANITIZE_BUILD)
