# The front door. The real configuration lives in CMakePresets.json.
.PHONY: run build test bench fuzz clean release install uninstall deb

run: build
	./build/dev/shell/kaptorina

build:
	cmake --preset dev
	cmake --build --preset dev

# Every test: unit and end-to-end tests, then all of them again in the
# 64-bit ARM build under qemu-user, then the unit tests again under
# AddressSanitizer and UndefinedBehaviorSanitizer, then the fuzz targets
# (libFuzzer, clang), each for a bounded time (about a minute in all).
test:
	cmake --preset dev
	cmake --build --preset dev
	ctest --preset dev
	cmake --preset linux-aarch64
	cmake --build --preset linux-aarch64
	ctest --preset linux-aarch64
	cmake --preset asan
	cmake --build --preset asan
	ctest --preset asan
	cmake --preset fuzz
	cmake --build --preset fuzz
	ctest --preset fuzz

# The fuzz targets alone, each for its bounded time.
fuzz:
	cmake --preset fuzz
	cmake --build --preset fuzz
	ctest --preset fuzz

bench:
	cmake --preset bench
	cmake --build --preset bench
	./build/bench/bench/kap_bench
	python3 bench/pty_measure.py build/bench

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

clean:
	rm -rf build
