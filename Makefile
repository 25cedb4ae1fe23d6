# The two entry points: `make demo` and `make test`. Both install what the
# machine lacks and build what is out of date.
BUILD ?= build
ASAN_BUILD ?= build-asan
TSAN_BUILD ?= build-tsan
JOBS ?= $(shell nproc)

.PHONY: all deps build demo test test-shuffle test-asan test-tsan fuzz clean

all: build

deps:
	@scripts/install-deps

$(BUILD)/build.ninja: | deps
	cmake -S . -B $(BUILD) -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo

build: deps $(BUILD)/build.ninja
	cmake --build $(BUILD) -j $(JOBS)

# Corvane on the side-by-side demo clip in Dubois mode; without a display it
# plays a few seconds in a private Xvfb and saves build/demo/corvane.png.
demo: build
	scripts/demo-corvane $(BUILD)

test: build
	cd $(BUILD) && ctest --output-on-failure -j $(JOBS)
	$(MAKE) test-asan

# The Debian packages (README, Install): dpkg-buildpackage in a copy of the
# tree under $(PACKAGES), lintian, then the packages installed with apt-get,
# tried in a private session and purged again. Too slow for `make test`.
PACKAGES ?= build-packages
.PHONY: packages
packages: deps
	JOBS=$(JOBS) tests/packages/packages_test.sh $(CURDIR) $(PACKAGES)

# The suite in a random order, three times over: no test leans on another
# having run before it in its process.
test-shuffle: build
	cd $(BUILD) && GTEST_SHUFFLE=1 GTEST_REPEAT=3 ctest --output-on-failure -j $(JOBS)

# The engine's tests once more under AddressSanitizer and UBSan: all of them
# on the test session's display (windows, presenter, GL sinks), then those
# with cases of their own without a display, headless.
# intercept_tls_get_addr=0: the sanitizer runtime of GCC 12 (and LLVM up to
# 16) takes a dynamic TLS block whose start lies 16 bytes into a page for a
# glibc 2.19 one and reads a bogus range from before it; the leak checker's
# tracer then dies at exit ("Tracer caught signal 11") after every test has
# passed, depending only on where the heap put the block
# (https://github.com/google/sanitizers/issues/1322). test_view_modes hits it.
SANITIZER_ENV = ASAN_OPTIONS=detect_leaks=1:fast_unwind_on_malloc=0:intercept_tls_get_addr=0 \
  LSAN_OPTIONS=suppressions=$(CURDIR)/tests/lsan.supp:print_suppressions=0 \
  UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
HEADLESS_CASES = test_attributes|test_desktop_utilities|test_open|test_presenter|test_video_renderers

test-asan: deps
	cmake -S . -B $(ASAN_BUILD) -G Ninja -DCMAKE_BUILD_TYPE=Debug -DNERLA_SANITIZE=ON >/dev/null
	cmake --build $(ASAN_BUILD) -j $(JOBS)
	cd $(ASAN_BUILD) && $(SANITIZER_ENV) ctest --output-on-failure -L engine
	cd $(ASAN_BUILD) && NERLA_TEST_HEADLESS=1 $(SANITIZER_ENV) \
	  ctest --output-on-failure -L engine -R '$(HEADLESS_CASES)'

# The channel stress tests under ThreadSanitizer. GLib, GStreamer and Mesa are
# not instrumented, so their own synchronisation is suppressed
# (tests/tsan.supp); what is reported is the engine's.
test-tsan: deps
	cmake -S . -B $(TSAN_BUILD) -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DNERLA_TSAN=ON >/dev/null
	cmake --build $(TSAN_BUILD) -j $(JOBS) --target test_channel_lifetime
	cd $(TSAN_BUILD) && NERLA_TEST_HEADLESS=1 \
	  TSAN_OPTIONS=suppressions=$(CURDIR)/tests/tsan.supp:ignore_noninstrumented_modules=1:second_deadlock_stack=1 \
	  ctest --output-on-failure -R test_channel_lifetime

# Hostile input, not part of `make test`: every libFuzzer target for
# FUZZ_SECONDS (clang, -fsanitize=fuzzer,address,undefined), then damaged
# copies of the fixtures opened and played through the engine on the
# sanitizer build (MUTANT_RUNS opens of each file). Crashing inputs go into
# tests/fuzz/regressions/<target>/, which `make test` replays.
FUZZ_BUILD ?= build-fuzz
FUZZ_SECONDS ?= 60
MUTANT_RUNS ?= 3
fuzz:
	scripts/install-deps --fuzz
	CC=clang CXX=clang++ cmake -S . -B $(FUZZ_BUILD) -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DNERLA_FUZZ=ON >/dev/null
	cmake --build $(FUZZ_BUILD) -j $(JOBS) --target nerla_fuzz_targets
	scripts/fuzz-run $(FUZZ_BUILD) $(FUZZ_SECONDS)
	cmake -S . -B $(ASAN_BUILD) -G Ninja -DCMAKE_BUILD_TYPE=Debug -DNERLA_SANITIZE=ON >/dev/null
	cmake --build $(ASAN_BUILD) -j $(JOBS) --target open_mutant bluray_folder_maker Quarnex fixtures
	scripts/mutate-open $(ASAN_BUILD) $(MUTANT_RUNS)

clean:
	rm -rf $(BUILD) $(ASAN_BUILD) $(TSAN_BUILD) $(FUZZ_BUILD)
