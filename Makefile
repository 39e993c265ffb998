# The front door. The real configuration lives in CMakePresets.json.
.PHONY: run build test bench fuzz clean web bench-web

run: build
	./build/dev/shell/kaptorina

build:
	cmake --preset dev
	cmake --build --preset dev

# Every test: unit and end-to-end tests, then the unit tests again under
# AddressSanitizer and UndefinedBehaviorSanitizer, then the fuzz targets
# (libFuzzer, clang), each for a bounded time (about a minute in all), then
# the WebAssembly build under node:wasi and in headless Chromium (two to
# three minutes).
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
	cmake --preset web
	cmake --build --preset web
	ctest --preset web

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

# The program in a web page: build/web/site holds index.html and all it loads.
web:
	cmake --preset web
	cmake --build --preset web

# The page's bytes and the time from navigation to the title screen.
bench-web: web
	node bench/web_measure.mjs build/web

clean:
	rm -rf build
