# The two commands: `make run` and `make test`. Both install what is missing first.
BUILD_DIR   ?= build
BENCH_DIR   ?= build-release
FUZZ_DIR    ?= build-fuzz
BUILD_TYPE  ?= Debug
JOBS        ?= $(shell nproc)

export CCACHE_SLOPPINESS := pch_defines,time_macros,include_file_mtime,include_file_ctime
export CCACHE_BASEDIR := $(CURDIR)

.PHONY: all deps configure build run test bench fuzz clean

all: build

deps:
	@scripts/install-deps

$(BUILD_DIR)/build.ninja:
	cmake -S . -B $(BUILD_DIR) -G Ninja -DCMAKE_BUILD_TYPE=$(BUILD_TYPE)

configure: deps $(BUILD_DIR)/build.ninja

build: configure
	cmake --build $(BUILD_DIR) -j $(JOBS)

run: build
	$(BUILD_DIR)/vyn $(ARGS)

test: build
	@scripts/run-tests $(BUILD_DIR) $(JOBS)

bench: deps
	cmake -S . -B $(BENCH_DIR) -G Ninja -DCMAKE_BUILD_TYPE=Release -DVYN_BENCH=ON
	cmake --build $(BENCH_DIR) -j $(JOBS) --target vyn_benchmarks
	@for b in $(BENCH_DIR)/bench/*_bench; do echo "== $$b"; QT_QPA_PLATFORM=offscreen $$b || exit 1; done

fuzz: deps
	CC=clang CXX=clang++ cmake -S . -B $(FUZZ_DIR) -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DVYN_FUZZ=ON
	cmake --build $(FUZZ_DIR) -j $(JOBS) --target vyn_fuzzers
	@for f in $(FUZZ_DIR)/fuzz/*_fuzz; do echo "== $$f"; $$f -max_total_time=$${FUZZ_SECONDS:-60} || exit 1; done

clean:
	rm -rf $(BUILD_DIR) $(BENCH_DIR) $(FUZZ_DIR)
