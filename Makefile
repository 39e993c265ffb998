# The front door. The real configuration lives in CMakePresets.json.
.PHONY: run build test bench fuzz clean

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

clean:
	rm -rf build
