# The two commands: `make run` and `make test`. Both install what is missing first.
BUILD_DIR   ?= build
BENCH_DIR   ?= build-release
FUZZ_DIR    ?= build-fuzz
SANITIZE_DIR ?= build-sanitize
BUILD_TYPE  ?= Debug
JOBS        ?= $(shell nproc)
# Extra configure options of the build dir, e.g. CMAKE_ARGS=-DVYN_DEBUG_INFO=OFF (CI).
CMAKE_ARGS  ?=

export CCACHE_SLOPPINESS := pch_defines,time_macros,include_file_mtime,include_file_ctime
export CCACHE_BASEDIR := $(CURDIR)

.PHONY: all deps configure build run test bench fuzz sanitize clean

all: build

deps:
	@scripts/install-deps

$(BUILD_DIR)/build.ninja:
	cmake -S . -B $(BUILD_DIR) -G Ninja -DCMAKE_BUILD_TYPE=$(BUILD_TYPE) $(CMAKE_ARGS)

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
	@# Each fuzzer starts from its seeds (fuzz/corpus/NAME, kept as they are) and its dictionary
	@# (fuzz/dict/NAME.dict); what it finds on its way goes to $(FUZZ_DIR)/corpus/NAME.
	@for f in $(FUZZ_DIR)/fuzz/*_fuzz; do n=$$(basename $$f _fuzz); echo "== $$f"; \
	  mkdir -p $(FUZZ_DIR)/corpus/$$n; dict=""; [ -f fuzz/dict/$$n.dict ] && dict=-dict=fuzz/dict/$$n.dict; \
	  $$f $$dict -max_total_time=$${FUZZ_SECONDS:-60} $(FUZZ_DIR)/corpus/$$n fuzz/corpus/$$n || exit 1; done

# Every test under AddressSanitizer (with leak checking) and UndefinedBehaviorSanitizer, in its own dir.
sanitize: deps
	cmake -S . -B $(SANITIZE_DIR) -G Ninja -DCMAKE_BUILD_TYPE=Debug -DVYN_SANITIZE=ON $(CMAKE_ARGS)
	cmake --build $(SANITIZE_DIR) -j $(JOBS)
	@scripts/run-tests $(SANITIZE_DIR) $(JOBS)

clean:
	rm -rf $(BUILD_DIR) $(BENCH_DIR) $(FUZZ_DIR) $(SANITIZE_DIR)
