#!/usr/bin/env bash
# Packs the release into dist/ from the builds that are already there:
#
#   build/dev            the Linux x86_64 program (fully static) and its .deb
#   build/linux-aarch64  the Linux aarch64 program (fully static) and its .deb
#   build/windows        kaptorina.exe
#   build/web            the page (site/) and the page as one file, kaptorina.html
#
#   packaging/dist.sh [SOURCE_DIR]       (make dist builds them first)
#
# The same commit gives the same bytes wherever and whenever it is packed:
# every time stamp is SOURCE_DATE_EPOCH (by default the last commit's time),
# archive members are sorted, owned by root with fixed modes, and nothing of
# the build machine's paths, user or time zone goes in.
set -euo pipefail
src=$(cd "${1:-$(dirname "$0")/..}" && pwd)
cd "$src"
export LC_ALL=C TZ=UTC
umask 022

if [ -z "${SOURCE_DATE_EPOCH:-}" ]; then
  SOURCE_DATE_EPOCH=$(git -C "$src" log -1 --format=%ct) || {
    echo "dist.sh: no git history here: set SOURCE_DATE_EPOCH" >&2
    exit 1
  }
fi
export SOURCE_DATE_EPOCH

cache() { sed -n "s/^$2:[A-Z]*=//p" "$src/build/$1/CMakeCache.txt"; }
for b in dev linux-aarch64 windows web; do
  [ -f "build/$b/CMakeCache.txt" ] || { echo "dist.sh: build/$b is missing (make dist builds it)" >&2; exit 1; }
done
version=$(cache dev CMAKE_PROJECT_VERSION)
[ -n "$version" ] || { echo "dist.sh: no project version in build/dev" >&2; exit 1; }

out=$src/dist
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
rm -rf "$out"
mkdir -p "$out"

# text FILE CPU: a release text with the version and CPU filled in.
text() { sed -e "s/@VERSION@/$version/g" -e "s/@CPU@/${2:-}/g" "$src/packaging/release/$1"; }

# Every file and folder of a staged tree: fixed modes and times.
settle() {
  find "$1" -type d -exec chmod 755 {} +
  find "$1" -type f -exec chmod 644 {} +
  [ $# -lt 2 ] || chmod 755 "${@:2}"
  find "$1" -exec touch -h -d "@$SOURCE_DATE_EPOCH" {} +
}

# tarball NAME: a gzip'd tar of $work/NAME, members sorted, owned by root.
tarball() {
  tar -C "$work" --sort=name --format=gnu --owner=0 --group=0 --numeric-owner \
      --mtime="@$SOURCE_DATE_EPOCH" -cf - "$1" | gzip -9n >"$out/$1.tar.gz"
}

# zipfile NAME: a zip of $work/NAME, members sorted, without the extra
# fields that carry owners and local times; its DOS times are UTC.
zipfile() {
  (cd "$work" && find "$1" -print | sort | zip -X -9 -q "$out/$1.zip" -@)
}

# The Linux programs: stripped copies of the test builds' programs.
for build in dev:x86_64 linux-aarch64:aarch64; do
  dir=${build%%:*}
  cpu=${build##*:}
  name=kaptorina-$version-linux-$cpu
  mkdir "$work/$name"
  "$(cache "$dir" CMAKE_STRIP)" -o "$work/$name/kaptorina" "build/$dir/shell/kaptorina"
  cp "build/$dir/man/kaptorina.1" "$work/$name/kaptorina.1"
  cp packaging/copyright "$work/$name/copyright"
  text README.linux "$cpu" >"$work/$name/README"
  settle "$work/$name" "$work/$name/kaptorina"
  tarball "$name"

  # The Debian package of the same build (CPack strips the program itself).
  cpack -G DEB --config "build/$dir/CPackConfig.cmake" -B "$work/deb-$dir" >"$work/deb-$dir.log" 2>&1 || {
    cat "$work/deb-$dir.log" >&2
    exit 1
  }
  cp "$work/deb-$dir"/kaptorina_"$version"_*.deb "$out/"
done

# Windows: the stripped program and a text in Dutch and English, with
# Windows line ends.
name=kaptorina-$version-windows-x86_64
mkdir "$work/$name"
"$(cache windows CMAKE_STRIP)" -o "$work/$name/kaptorina.exe" build/windows/shell/kaptorina.exe
text LEESMIJ.txt | sed 's/$/\r/' >"$work/$name/LEESMIJ.txt"
settle "$work/$name"
zipfile "$name"

# The web page: the folder for a web host, and beside it the single file.
name=kaptorina-$version-web
mkdir "$work/$name"
cp -r build/web/site "$work/$name/site"
cp build/web/kaptorina.html "$work/$name/kaptorina.html"
text README.web >"$work/$name/README"
settle "$work/$name"
zipfile "$name"

(cd "$out" && sha256sum -- *.tar.gz *.deb *.zip >SHA256SUMS)
echo "dist.sh: dist/ holds, for kaptorina $version (time stamps @$SOURCE_DATE_EPOCH):"
(cd "$out" && ls -l --time-style=+ | sed -n 's/^[^ ]* *[0-9]* [^ ]* [^ ]* */    /p')
