# Two commands do everything on a fresh Debian 12 machine:
#   make run    installs what is missing, builds, and starts Brightmote
#   make test   installs what is missing, builds, and runs the test suite
.PHONY: run test test-asan test-tsan fuzz build build-asan build-tsan deps bench clean

BUILD      ?= build
BUILD_ASAN ?= build-asan
BUILD_TSAN ?= build-tsan
BUILD_FUZZ ?= build-fuzz
FUZZ_TIME  ?= 60
JOBS       ?= $(shell nproc)

deps:
	@scripts/install-deps

build: deps
	@cmake -S . -B $(BUILD) -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
	@cmake --build $(BUILD) -j $(JOBS)

run: build
	@scripts/run-brightmote $(BUILD)/brightmote

test: build
	@cd $(BUILD) && ctest --output-on-failure -j $(JOBS) --timeout 600

build-asan: deps
	@cmake -S . -B $(BUILD_ASAN) -DCMAKE_BUILD_TYPE=Debug -DBRIGHTMOTE_SANITIZE=address >/dev/null
	@cmake --build $(BUILD_ASAN) -j $(JOBS)

test-asan: build-asan
	@cd $(BUILD_ASAN) && ctest --output-on-failure -j $(JOBS) --timeout 900

# The unit level (tests/unit: the controller, its connection thread and
# workers, the server socket) under ThreadSanitizer.
TSAN_LABEL ?= unit

build-tsan: deps
	@cmake -S . -B $(BUILD_TSAN) -DCMAKE_BUILD_TYPE=Debug -DBRIGHTMOTE_SANITIZE=thread >/dev/null
	@cmake --build $(BUILD_TSAN) -j $(JOBS)

test-tsan: build-tsan
	@cd $(BUILD_TSAN) && TSAN_OPTIONS="suppressions=$(CURDIR)/tests/support/tsan.supp second_deadlock_stack=1 history_size=4" \
	  ctest --output-on-failure -j $(JOBS) --timeout 900 -L '$(TSAN_LABEL)'

# Builds with clang, ASan and UBSan and runs each fuzz target for
# FUZZ_TIME seconds.
fuzz: deps
	@BUILD_FUZZ=$(BUILD_FUZZ) JOBS=$(JOBS) tests/fuzz/run $(FUZZ_TIME)

bench: build
	@bench/run $(BUILD)

clean:
	rm -rf $(BUILD) $(BUILD_ASAN) $(BUILD_TSAN) $(BUILD_FUZZ)
