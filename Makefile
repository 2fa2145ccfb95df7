# Entry points: `make demo` and `make test` do everything on a fresh machine.
BUILD ?= build
JOBS ?= $(shell nproc)
CMAKE_FLAGS ?=

.PHONY: all deps configure build demo test bench fuzz tsan clean

all: build

deps:
	@bash scripts/install-deps.sh

configure: deps
	@cmake -S . -B $(BUILD) -DVRN_WERROR=$(if $(CI),ON,OFF) $(CMAKE_FLAGS) >/dev/null

build: configure
	@cmake --build $(BUILD) -j $(JOBS)

demo: deps
	@bash scripts/demo.sh $(BUILD)

test: build
	@cd $(BUILD) && ctest --output-on-failure -j $(JOBS) --timeout 300

bench: build
	@bash scripts/bench.sh $(BUILD)

tsan: deps
	@cmake -S . -B build-tsan -DVRN_SANITIZE=thread -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
	@cmake --build build-tsan -j $(JOBS)
	@cd build-tsan && TSAN_OPTIONS="suppressions=$(CURDIR)/tests/tsan.supp $(TSAN_OPTIONS)" ctest --output-on-failure -j $(JOBS) -L tsan

fuzz: deps
	@CC=clang-16 CXX=clang++-16 cmake -S . -B build-fuzz -DVRN_FUZZ=ON -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
	@cmake --build build-fuzz -j $(JOBS)
	@bash scripts/fuzz.sh build-fuzz

clean:
	rm -rf $(BUILD) build-tsan build-fuzz

# The Windows program, cross-built with MinGW-w64 against a static prefix of Debian's sources
# (built once per source versions), and its test set under Wine.
WINDOWS_BUILD ?= build-windows
.PHONY: windows windows-configure windows-test
windows-configure: deps
	@bash scripts/build-windows-deps.sh $(WINDOWS_BUILD)/deps $(JOBS)
	@cmake -S . -B $(WINDOWS_BUILD) -DCMAKE_TOOLCHAIN_FILE=$(CURDIR)/cmake/windows-toolchain.cmake -DVRN_WINDOWS_PREFIX=$(abspath $(WINDOWS_BUILD))/deps -DVRN_WERROR=$(if $(CI),ON,OFF) $(CMAKE_FLAGS) >/dev/null
windows: windows-configure
	@cmake --build $(WINDOWS_BUILD) -j $(JOBS) --target varnel-installer release_builder
windows-test: windows-configure
	@cmake --build $(WINDOWS_BUILD) -j $(JOBS) --target vrn_windows_tests
	@cd $(WINDOWS_BUILD) && ctest --output-on-failure -j $(JOBS) --timeout 300 -L windows
