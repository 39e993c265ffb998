# The front door. The real configuration lives in CMakePresets.json.
.PHONY: run build test asan fuzz bench format format-check lint clean

# The C++ sources of every folder, for clang-format.
FOLDERS = console terminal windows web shell resistors capacitors coils tests bench fuzz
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

# Every test: unit and end-to-end tests, then the unit tests again under
# AddressSanitizer and UndefinedBehaviorSanitizer, then the fuzz targets
# (libFuzzer, clang), each for a bounded time (about a minute in all).
test: build
	ctest --preset dev
	$(MAKE) asan
	$(MAKE) fuzz

# The unit tests under AddressSanitizer and UndefinedBehaviorSanitizer.
asan:
	cmake --preset asan
	cmake --build --preset asan
	ctest --preset asan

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

clean:
	rm -rf build
