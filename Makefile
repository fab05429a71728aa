# Build and test Pelvorin: Linux (Qt 6) and Windows (mingw-w64; the x86_64
# build is tested under 64-bit Wine, the i686 one built and its exe checked
# on this machine, which cannot run 32-bit programs). Each Windows tree builds
# the shipped Pelvorin.exe in a release tree of its own (build/win*/program).
# build/null is the Linux build on the null UI backend (vcl/null): the
# portable tests with no window system and no Qt.
SHELL := /bin/bash
MAKEFLAGS += --no-print-directory
JOBS ?= 2
CTEST_JOBS ?= 1
CTEST = ctest --output-on-failure --no-tests=error -j$(CTEST_JOBS)
WINE := /usr/lib/wine/wine64
CONFIGURE = cmake -S . -DCMAKE_BUILD_TYPE=RelWithDebInfo

.PHONY: all deps deps-run deps-linux deps-windows deps-package deps-fuzz build build-linux build-null build-win64 build-win32 build-win32-exe build-fuzz fuzz test test-prepare test-repeat run run-windows bench bench-windows package clean
all: build

# The packages each target needs: the groups of deps/debian-packages.txt.
DEPS := scripts/ensure-deps.sh
deps:
	$(DEPS)
deps-run:
	$(DEPS) run
deps-linux:
	$(DEPS) run linux-tests
deps-windows:
	$(DEPS) windows
deps-package:
	$(DEPS) run windows package
deps-fuzz:
	$(DEPS) run fuzz

# Configure once; later builds re-run cmake by themselves when needed.
build/linux/CMakeCache.txt: | deps-linux
	$(CONFIGURE) -B build/linux
build/null/CMakeCache.txt: | deps-linux
	$(CONFIGURE) -B build/null -DPELVORIN_UI=null
build/win64/CMakeCache.txt: | deps-windows
	$(CONFIGURE) -B build/win64 -DCMAKE_TOOLCHAIN_FILE=$(CURDIR)/cmake/toolchain-mingw-x86_64.cmake
build/win32/CMakeCache.txt: | deps-windows
	$(CONFIGURE) -B build/win32 -DCMAKE_TOOLCHAIN_FILE=$(CURDIR)/cmake/toolchain-mingw-i686.cmake
# make run's tree: the program alone, nothing of the tests.
build/run/CMakeCache.txt: | deps-run
	cmake -S . -DCMAKE_BUILD_TYPE=Release -DPELVORIN_PROGRAM_ONLY=ON -B build/run

build-linux build-null build-win64 build-win32: build-%: build/%/CMakeCache.txt
	cmake --build build/$* -j$(JOBS)
# What make test and make package need of the i686 tree: the exe that ships
# and the test build its checks must reject (no i686 program runs here, so
# the rest of its tests would only be compiled).
build-win32-exe: build/win32/CMakeCache.txt
	cmake --build build/win32 -j$(JOBS) --target pelvorin_program TrayDemo

# The packages' tree: the Linux program alone, built with Debian's hardening
# flags, and the .deb and zips made from it and the Windows trees' exes.
build/package/CMakeCache.txt: | deps-package
	export DEB_BUILD_MAINT_OPTIONS=hardening=+all; \
	cmake -S . -B build/package -DCMAKE_BUILD_TYPE=Release -DPELVORIN_PROGRAM_ONLY=ON -DPELVORIN_PACKAGE=ON \
		-DCMAKE_INSTALL_PREFIX=/usr \
		-DCMAKE_CXX_FLAGS="$$(dpkg-buildflags --get CPPFLAGS) $$(dpkg-buildflags --get CXXFLAGS)" \
		-DCMAKE_C_FLAGS="$$(dpkg-buildflags --get CPPFLAGS) $$(dpkg-buildflags --get CFLAGS)" \
		-DCMAKE_EXE_LINKER_FLAGS="$$(dpkg-buildflags --get LDFLAGS)" \
		-DPELVORIN_WIN64_EXE=$(CURDIR)/build/win64/Pelvorin.exe -DPELVORIN_WIN32_EXE=$(CURDIR)/build/win32/Pelvorin.exe

# build/packages/: pelvorin_<version>_amd64.deb, Pelvorin-<version>-win64.zip,
# Pelvorin-<version>-win32.zip and SHA256SUMS.
package: deps-package build-win64 build-win32-exe build/package/CMakeCache.txt
	cmake --build build/package -j$(JOBS) --target all packages

build: build-linux build-null build-win64 build-win32

# The reader's fuzz target (libFuzzer, address and undefined-behaviour
# sanitizers) in a clang tree of its own. `make fuzz` runs it FUZZ_SECONDS,
# seeded with the repository's forms and the inputs kept in tests/fuzz/corpus
# (each a regression row in tests/test_Streaming.cpp); what it adds goes to
# build/fuzz/corpus, a crash input to build/fuzz/crash-*.
FUZZ_SECONDS ?= 60
FUZZ_SEEDS := main_window/MyMemory.dfm tests/onlyone/OnlyOneApp.dfm tests/tray/TrayDemo.dfm
build/fuzz/CMakeCache.txt: | deps-fuzz
	CC=clang CXX=clang++ $(CONFIGURE) -B build/fuzz -DPELVORIN_FUZZ=ON

build-fuzz: build/fuzz/CMakeCache.txt
	cmake --build build/fuzz -j$(JOBS)

fuzz: build-fuzz
	@mkdir -p build/fuzz/corpus build/fuzz/runtime && chmod 700 build/fuzz/runtime
	@cp $(FUZZ_SEEDS) build/fuzz/corpus/
	QT_QPA_PLATFORM=offscreen XDG_RUNTIME_DIR=$(CURDIR)/build/fuzz/runtime \
		LSAN_OPTIONS=suppressions=$(CURDIR)/tests/fuzz/lsan.supp:print_suppressions=0 \
		build/fuzz/tests/fuzz/fuzz_form_reader -max_total_time=$(FUZZ_SECONDS) -timeout=10 -rss_limit_mb=2048 \
		-print_final_stats=1 -artifact_prefix=build/fuzz/ build/fuzz/corpus tests/fuzz/corpus

# The desktops besides IceWM that the end-to-end checks (CTest label
# "desktop") run on, one session each.
DESKTOPS ?= xfce openbox-tint2 openbox-lxpanel gnome gnome-extensions gnome-wayland gnome-wayland-extensions kde cinnamon mate lxqt

# What make test needs before its suites. Most of the list (the Windows
# toolchains and Wine, the desktops, the packaging tools) installs in the
# background while the Linux and null trees build, which need only the
# groups installed first; the other trees build once it is done. sudo is
# asked in the foreground, before the builds print anything.
test-prepare: deps-linux
	@mkdir -p build; \
	if [ -n "$$($(DEPS) --missing)" ]; then \
		[ "$$(id -u)" = 0 ] || ! command -v sudo >/dev/null || sudo -v || exit 1; \
		echo "ensure-deps: installing the other groups while the Linux trees build (log: build/deps.log)"; \
	fi; \
	$(DEPS) > build/deps.log 2>&1 & deps=$$!; \
	rc=0; $(MAKE) build-linux build-null || rc=$$?; \
	if ! wait $$deps; then \
		cat build/deps.log; echo "make test: installing the packages failed (above)" >&2; exit 1; \
	fi; \
	[ $$rc = 0 ] || exit $$rc; \
	$(MAKE) build-win64 build-win32-exe package

# Every suite runs even when one fails; the exit code reports any. The
# sources' layout is checked first (scripts/check-format.sh; --fix applies it).
# The fuzz run (one busy process: the checks stand two) takes up the time
# the suites spend waiting on windows and timers. The
# package checks (CTest label "package": the .deb linted, installed, started
# and purged; the win64 zip unpacked and run under Wine) find the packages
# through PELVORIN_PACKAGES.
test: test-prepare
	@rc=0; export PELVORIN_PACKAGES=$(CURDIR)/build/packages; \
	echo "== Layout of the sources (clang-format)"; \
	scripts/check-format.sh || rc=1; \
	echo "== Portable tests on the null backend (no display)"; \
	env -u DISPLAY -u WAYLAND_DISPLAY $(CTEST) --test-dir build/null || rc=1; \
	echo "== Fuzzing the form reader ($(FUZZ_SECONDS) s) beside the suites below (log: build/fuzz.log)"; \
	$(MAKE) fuzz > build/fuzz.log 2>&1 & fuzz=$$!; \
	echo "== Linux tests (IceWM)"; \
	scripts/xsession.sh $(CTEST) --test-dir build/linux || rc=1; \
	for d in $(DESKTOPS); do \
		echo "== Linux desktop checks ($$d)"; \
		scripts/xsession.sh --desktop $$d $(CTEST) --test-dir build/linux -L desktop || rc=1; \
	done; \
	echo "== Windows tests (Wine)"; \
	scripts/xsession.sh scripts/wine-env.sh $(CTEST) --test-dir build/win64 || rc=1; \
	echo "== Windows i686 exe (read on this machine)"; \
	$(CTEST) --test-dir build/win32 -L static || rc=1; \
	echo "== Fuzzing the form reader: how it ended (build/fuzz.log)"; \
	if wait $$fuzz; then tail -n 12 build/fuzz.log; else cat build/fuzz.log; rc=1; fi; \
	exit $$rc

# The flake counter: the end-to-end suites (IceWM, each of $(DESKTOPS),
# Wine) ROUNDS times, each round on fresh sessions and once for each of
# ROUND_KINDS (quiet; busy, two spinning processes beside them; memory,
# another program taking and giving back 4 GiB every 2 s); prints per test
# how often it failed. The logs and JUnit results stay in build/repeat/.
ROUNDS ?= 5
ROUND_KINDS ?= quiet busy memory
test-repeat: deps-linux deps-windows build-linux build-win64
	CTEST_JOBS=$(CTEST_JOBS) scripts/test-repeat.sh --kinds $(shell echo $(ROUND_KINDS) | tr ' ' ,) $(ROUNDS) build/repeat $(DESKTOPS)

# With a working display, show the program there; without, take a screenshot
# on a virtual one (whose packages are installed only then). The program's
# own tree, build/run, holds nothing else.
has_display = [ -n "$$DISPLAY" ] && command -v xdpyinfo >/dev/null && xdpyinfo >/dev/null 2>&1
run: build/run/CMakeCache.txt
	@$(has_display) || $(DEPS) display
	cmake --build build/run -j$(JOBS) --target Pelvorin
	@if $(has_display); then \
		build/run/Pelvorin; \
	else \
		scripts/xsession.sh scripts/screenshot-run.sh build/run/Pelvorin build/screenshot.png; \
	fi

run-windows: deps-windows build-win64
	@if [ -n "$$DISPLAY" ] && xdpyinfo >/dev/null 2>&1; then \
		scripts/wine-env.sh $(WINE) build/win64/Pelvorin.exe; \
	else \
		scripts/xsession.sh scripts/wine-env.sh \
			scripts/screenshot-run.sh --wine $(WINE) build/win64/Pelvorin.exe build/screenshot-windows.png; \
	fi

# Benchmarks print ratios measured in one run; they assert nothing.
bench: deps-linux build-linux
	cmake --build build/linux --target bench

# The working-set figure needs a display and a Wine prefix.
bench-windows: deps-windows build-win64
	scripts/xsession.sh scripts/wine-env.sh cmake --build build/win64 --target bench

clean:
	rm -rf build
