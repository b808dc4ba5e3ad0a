# Thin entry points; CMake and Ninja do the work.
BUILD ?= build
BENCH_BUILD ?= build-release
JOBS ?= $(shell nproc)

.PHONY: all deps build run test test-sanitize test-tsan bench fuzz clean

all: build

deps:
	./scripts/install-deps

$(BUILD)/build.ninja:
	cmake -S . -B $(BUILD) -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo

build: deps $(BUILD)/build.ninja
	cmake --build $(BUILD) -j $(JOBS)

# make run [FILE=data.csv]
run: build
	$(BUILD)/bin/tabrix $(if $(FILE),"$(FILE)")

test: build
	cd $(BUILD) && ctest --output-on-failure -j $(JOBS)

# The whole suite once more under AddressSanitizer and UndefinedBehaviorSanitizer.
# Leak checking is off: Qt keeps process-wide caches until exit.
SAN_BUILD ?= build-sanitize
test-sanitize: deps
	cmake -S . -B $(SAN_BUILD) -G Ninja -DCMAKE_BUILD_TYPE=Debug -DTABRIX_SANITIZE=ON
	cmake --build $(SAN_BUILD) -j $(JOBS)
	cd $(SAN_BUILD) && ASAN_OPTIONS=detect_leaks=0 UBSAN_OPTIONS=print_stacktrace=1 ctest --output-on-failure -j $(JOBS)

# The core tests under ThreadSanitizer: every thread beside the user-interface
# thread (docs/threads.md) lives in the core but the window's long-work
# thread, which only runs a core work and is joined. The killed-save tests
# fork a child that saves (and so starts the writer thread) until it is killed.
TSAN_BUILD ?= build-tsan
test-tsan: deps
	cmake -S . -B $(TSAN_BUILD) -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DTABRIX_TSAN=ON
	cmake --build $(TSAN_BUILD) -j $(JOBS) --target tabrix_core_tests
	cd $(TSAN_BUILD) && TSAN_OPTIONS="halt_on_error=1 second_deadlock_stack=1 die_after_fork=0" ctest --output-on-failure -j $(JOBS) -R '^core\.'

bench: deps
	cmake -S . -B $(BENCH_BUILD) -G Ninja -DCMAKE_BUILD_TYPE=Release
	./bench/run $(BENCH_BUILD)

# Each libFuzzer target for FUZZ_SECONDS, its corpus kept under $(FUZZ_BUILD)
# so that later runs start where earlier ones stopped. CI (.ci/run) runs each
# for half a minute.
FUZZ_BUILD ?= build-fuzz
FUZZ_SECONDS ?= 600
FUZZ_TARGETS = fuzz_csv_parser fuzz_ini fuzz_language_file fuzz_version_reply fuzz_download_name fuzz_writers fuzz_open_save fuzz_open_bytes fuzz_row_store

fuzz: deps
	cmake -S fuzz -B $(FUZZ_BUILD) -G Ninja -DCMAKE_CXX_COMPILER=clang++
	cmake --build $(FUZZ_BUILD) -j $(JOBS)
	set -e; for t in $(FUZZ_TARGETS); do \
	  mkdir -p $(FUZZ_BUILD)/corpus/$$t; \
	  $(FUZZ_BUILD)/$$t -max_total_time=$(FUZZ_SECONDS) -rss_limit_mb=4096 \
	    -artifact_prefix=$(FUZZ_BUILD)/ $(FUZZ_BUILD)/corpus/$$t; \
	done

clean:
	rm -rf $(BUILD) $(BENCH_BUILD) $(SAN_BUILD) $(TSAN_BUILD) $(FUZZ_BUILD)
