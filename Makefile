# The front door. The real configuration lives in CMakePresets.json; a
# target that configures, builds and tests is one of its workflow presets.
# `make` alone builds the program and starts nothing.
.PHONY: run build check test linux-aarch64 windows asan fuzz bench format format-check lint clean release install uninstall deb web bench-web dist dist-check
.DEFAULT_GOAL := build

# The folders of the build (cmake/folders.txt, the one list of them) and
# their C++ sources, for clang-format and clang-tidy.
HERE := $(dir $(abspath $(lastword $(MAKEFILE_LIST))))
FOLDERS = $(shell sed -e '/^\#/d' -e '/^$$/d' $(HERE)cmake/folders.txt)
SOURCES = $(shell find $(FOLDERS) \( -name '*.cpp' -o -name '*.hpp' \) 2>/dev/null | sort)
CLANG_FORMAT ?= clang-format-14
RUN_CLANG_TIDY ?= run-clang-tidy-14
CLANG_TIDY ?= clang-tidy-14
space := $(subst ,, )

run: build
	./build/dev/shell/kaptorina

build:
	cmake --preset dev
	cmake --build --preset dev

# The everyday test: the native build with its unit and end-to-end tests.
check:
	cmake --workflow --preset dev

# Every test: the format and lint checks, the unit and end-to-end tests,
# then all of them again in the 64-bit ARM build under qemu-user, then the
# unit tests again under AddressSanitizer and UndefinedBehaviorSanitizer,
# then the fuzz targets (libFuzzer, clang), each for a bounded time, then
# the Windows build with its unit and end-to-end tests under wine, then the
# WebAssembly build on the node runner and in headless chromium and
# firefox-esr; then the release packed from those builds (make dist) and
# its checks.
test: format-check lint
	ctest --preset dev
	$(MAKE) linux-aarch64
	$(MAKE) asan
	$(MAKE) fuzz
	$(MAKE) windows
	cmake --workflow --preset web
	$(MAKE) dist
	ctest --preset dist

# The 64-bit ARM cross build, its unit and end-to-end tests under qemu-user.
linux-aarch64:
	cmake --workflow --preset linux-aarch64

# The unit tests under AddressSanitizer and UndefinedBehaviorSanitizer.
asan:
	cmake --workflow --preset asan

# kaptorina.exe for 64-bit Windows, cross-built with mingw-w64; its unit and
# end-to-end tests run under wine.
windows:
	cmake --workflow --preset windows

# The fuzz targets alone, each for its bounded time.
fuzz:
	cmake --workflow --preset fuzz

bench:
	cmake --preset bench
	cmake --build --preset bench
	./build/bench/bench/kap_bench
	python3 bench/pty_measure.py build/bench

# Formats every source in place (.clang-format).
format:
	$(CLANG_FORMAT) -i $(SOURCES)

# Fails, naming the lines, when a source is not formatted.
format-check:
	$(CLANG_FORMAT) --dry-run --Werror $(SOURCES)

# clang-tidy (.clang-tidy) over every file of the dev build, as its
# compile_commands.json compiles them; any finding fails.
lint: build
	$(RUN_CLANG_TIDY) -quiet -j 8 -p build/dev -clang-tidy-binary $(CLANG_TIDY) \
	  '$(CURDIR)/($(subst $(space),|,$(FOLDERS)))/'

# The release build, which install and deb take.
release:
	cmake --preset release
	cmake --build --preset release

# Installs the release build under PREFIX (default /usr/local): bin/kaptorina
# and share/man/man1/kaptorina.1. DESTDIR, when given, is put before every
# path (make install DESTDIR=/tmp/stage).
PREFIX ?= /usr/local
install: release
	cmake --install build/release --prefix "$(PREFIX)" --strip

# Removes what the last install put in place: the files that
# build/release/install_manifest.txt lists, under the same DESTDIR, and the
# package's own documentation folder once it is empty.
uninstall:
	@test -f build/release/install_manifest.txt || { echo "nothing installed from this tree (no build/release/install_manifest.txt)"; exit 1; }
	@while IFS= read -r f || [ -n "$$f" ]; do \
	  f="$(DESTDIR)$$f"; \
	  if [ -e "$$f" ] || [ -L "$$f" ]; then echo "removing $$f"; rm -f -- "$$f"; fi; \
	  d=$$(dirname -- "$$f"); [ "$${d##*/}" != kaptorina ] || rmdir -- "$$d" 2>/dev/null || true; \
	done < build/release/install_manifest.txt

# The Debian package build/release/kaptorina_<version>_<arch>.deb.
deb: release
	cpack --preset release

# The program in a web page: build/web/site holds index.html and all it loads.
web:
	cmake --preset web
	cmake --build --preset web

# The page's bytes and the time from navigation to the title screen.
bench-web: web
	node bench/web_measure.mjs build/web

# The release for every platform in dist/ (docs/releases.md), packed from
# the builds of the test run: each is built here only where it is missing
# or out of date.
dist:
	for p in dev linux-aarch64 windows web; do cmake --preset $$p >/dev/null && cmake --build --preset $$p || exit 1; done
	packaging/dist.sh

# make dist twice, from two clean clones of HEAD in different folders: every
# artefact must come out bit-identical and SHA256SUMS must verify.
dist-check:
	packaging/dist-check.sh

clean:
	rm -rf build
