# Entry points: `make demo` and `make test` do everything on a fresh machine.
BUILD ?= build
JOBS ?= $(shell nproc)
CMAKE_FLAGS ?=

.PHONY: all deps configure build demo test bench fuzz tsan asan clean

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

# The whole suite under AddressSanitizer and UndefinedBehaviorSanitizer. Every report (from a
# test or from a binary a test starts) also goes to a file in build-asan/sanitizer-reports/, and
# any such file fails the target, also when the test that started that binary passed. Stacks
# of allocations are unwound in full, so a leak inside a system library (built without frame
# pointers) still shows which of our calls made it.
ASAN_REPORTS = $(CURDIR)/build-asan/sanitizer-reports
asan: deps
	@cmake -S . -B build-asan -DVRN_SANITIZE=address,undefined -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
	@cmake --build build-asan -j $(JOBS)
	@rm -rf $(ASAN_REPORTS) && mkdir -p $(ASAN_REPORTS)
	@cd build-asan && \
	  ASAN_OPTIONS="detect_leaks=1:fast_unwind_on_malloc=0:halt_on_error=1:abort_on_error=0:log_path=$(ASAN_REPORTS)/asan:log_exe_name=1 $(ASAN_OPTIONS)" \
	  UBSAN_OPTIONS="halt_on_error=1:print_stacktrace=1:log_path=$(ASAN_REPORTS)/ubsan:log_exe_name=1 $(UBSAN_OPTIONS)" \
	  LSAN_OPTIONS="suppressions=$(CURDIR)/tests/lsan.supp:print_suppressions=0 $(LSAN_OPTIONS)" \
	  ctest --output-on-failure -j $(JOBS) --timeout 600; status=$$?; \
	  if [ -n "$$(ls -A $(ASAN_REPORTS))" ]; then cat $(ASAN_REPORTS)/*; echo "asan: sanitizer reports in $(ASAN_REPORTS)"; exit 1; fi; \
	  exit $$status

fuzz: deps
	@CC=clang-16 CXX=clang++-16 cmake -S . -B build-fuzz -DVRN_FUZZ=ON -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
	@cmake --build build-fuzz -j $(JOBS)
	@bash scripts/fuzz.sh build-fuzz

clean:
	rm -rf $(BUILD) build-tsan build-asan build-fuzz

# The Windows program, cross-built with MinGW-w64 against a static prefix of Debian's sources
# (built once per source versions), and its test set under Wine.
WINDOWS_BUILD ?= build-windows
.PHONY: windows windows-configure windows-test
windows-configure: deps
	@bash scripts/build-windows-deps.sh $(WINDOWS_BUILD)/deps $(JOBS)
	@bash scripts/relocate-windows-deps.sh $(WINDOWS_BUILD)/deps
	@# A new prefix makes the configure step's cached library lookups stale.
	@if [ $(WINDOWS_BUILD)/deps.key -nt $(WINDOWS_BUILD)/CMakeCache.txt ]; then rm -f $(WINDOWS_BUILD)/CMakeCache.txt; fi
	@cmake -S . -B $(WINDOWS_BUILD) -DCMAKE_TOOLCHAIN_FILE=$(CURDIR)/cmake/windows-toolchain.cmake -DVRN_WINDOWS_PREFIX=$(abspath $(WINDOWS_BUILD))/deps -DVRN_WERROR=$(if $(CI),ON,OFF) $(CMAKE_FLAGS) >/dev/null
windows: windows-configure
	@cmake --build $(WINDOWS_BUILD) -j $(JOBS) --target varnel-installer release_builder
windows-test: windows-configure
	@cmake --build $(WINDOWS_BUILD) -j $(JOBS) --target vrn_windows_tests
	@cd $(WINDOWS_BUILD) && ctest --output-on-failure -j $(JOBS) --timeout 300 -L windows
