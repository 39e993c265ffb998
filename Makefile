# The front door. The real configuration lives in CMakePresets.json.
.PHONY: run build test bench fuzz windows clean

run: build
	./build/dev/shell/kaptorina

build:
	cmake --preset dev
	cmake --build --preset dev

# Every test: unit and end-to-end tests, then the unit tests again under
# AddressSanitizer and UndefinedBehaviorSanitizer, then the fuzz targets
# (libFuzzer, clang), each for a bounded time (about a minute in all), then
# the Windows build with its unit and end-to-end tests under wine.
test:
	cmake --preset dev
	cmake --build --preset dev
	ctest --preset dev
	cmake --preset asan
	cmake --build --preset asan
	ctest --preset asan
	cmake --preset fuzz
	cmake --build --preset fuzz
	ctest --preset fuzz
	cmake --preset windows
	cmake --build --preset windows
	ctest --preset windows

# kaptorina.exe for 64-bit Windows, cross-built with mingw-w64; its unit and
# end-to-end tests run under wine.
windows:
	cmake --preset windows
	cmake --build --preset windows
	ctest --preset windows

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
