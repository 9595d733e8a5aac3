# make run | install | uninstall | server | test | sanitize | tsan | fuzz | thread-safety | bench | bench-smoke | build | clean
BUILD_DIR ?= build
JOBS ?= $(shell nproc)
CMAKE_FLAGS ?=
ifeq ($(CI),true)
  CMAKE_FLAGS += -DTAVRINE_WERROR=ON
endif

.PHONY: setup configure build run install uninstall server test sanitize tsan fuzz thread-safety bench bench-smoke clean

setup:
	@scripts/setup

configure: setup
	@cmake -S . -B $(BUILD_DIR) -G Ninja $(CMAKE_FLAGS) >/dev/null

build: configure
	@cmake --build $(BUILD_DIR) -j $(JOBS)

run: build
	$(BUILD_DIR)/bin/Tavrine

# Tavrine as a desktop program of this user's (PREFIX=... for another
# folder): the program, its desktop entry for tavrine: links, icon and
# metainfo; uninstall takes them away again (the same PREFIX).
PREFIX ?= $(HOME)/.local
install: build
	@cmake --install $(BUILD_DIR) --prefix "$(abspath $(PREFIX))"

uninstall:
	@cmake -DPREFIX="$(abspath $(PREFIX))" -P Tavrine/desktop/Uninstall.cmake

# A local team server on a local PostgreSQL (scripts/run-server).
server: configure
	@cmake --build $(BUILD_DIR) -j $(JOBS) --target tavrine-server
	@scripts/run-server $(BUILD_DIR)

test: build
	@scripts/run-tests $(BUILD_DIR)

# Address and undefined-behaviour sanitizers over the tests.
sanitize: setup
	@cmake -S . -B build-asan -G Ninja -DCMAKE_BUILD_TYPE=Debug -DTAVRINE_SANITIZE=address,undefined $(CMAKE_FLAGS) >/dev/null
	@cmake --build build-asan -j $(JOBS)
	@scripts/run-tests build-asan

# Thread sanitizer over the concurrency tests (label "tsan").
tsan: setup
	@cmake -S . -B build-tsan -G Ninja -DCMAKE_BUILD_TYPE=Debug -DTAVRINE_SANITIZE=thread $(CMAKE_FLAGS) >/dev/null
	@cmake --build build-tsan -j $(JOBS)
	@scripts/run-tests build-tsan -L tsan

# The importers' fuzz targets (clang's libFuzzer with the address and
# undefined-behaviour sanitizers), each run FUZZ_SECONDS on its seeds.
FUZZ_SECONDS ?= 20
fuzz: setup
	@cmake -S . -B build-fuzz -G Ninja -DCMAKE_C_COMPILER=clang-14 -DCMAKE_CXX_COMPILER=clang++-14 -DTAVRINE_FUZZ=ON $(CMAKE_FLAGS) >/dev/null
	@cmake --build build-fuzz -j $(JOBS) --target fuzz_all
	@scripts/run-fuzz build-fuzz $(FUZZ_SECONDS)

# clang's thread-safety analysis (GUARDED_BY and the rest, platform/sync) over
# every library, program, test and bench file and every header, each compiled
# alone -fsyntax-only without precompiled headers (scripts/check-locks): a lock
# rule broken, or a file that does not include what it uses, fails it.
thread-safety: setup
	@cmake -S . -B build-tsa -G Ninja -DCMAKE_C_COMPILER=clang-14 -DCMAKE_CXX_COMPILER=clang++-14 -DTAVRINE_THREAD_SAFETY=ON -DTAVRINE_UNITY=OFF -DCMAKE_OPTIMIZE_DEPENDENCIES=ON $(CMAKE_FLAGS) >/dev/null
	@scripts/check-locks build-tsa $(JOBS)

bench: build
	@for b in $(BUILD_DIR)/bench/*; do [ -x "$$b" ] && echo "== $$b" && "$$b"; done; true

# Each bench's smallest row once, a minute or so: fails where a bench errs.
bench-smoke: build
	@scripts/bench-smoke $(BUILD_DIR)

clean:
	rm -rf build build-asan build-tsan build-fuzz build-tsa
