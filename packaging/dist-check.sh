#!/usr/bin/env bash
# Builds the release twice, each time from a clean clone of the committed
# HEAD in a folder of a different name and depth, the second a little
# later and under another umask, then compares every artefact bit for bit
# and verifies SHA256SUMS in both.
#
#   packaging/dist-check.sh [SOURCE_DIR]          (make dist-check)
#
# The clones stay under a temporary folder when something differs, for a
# look at the difference (diffoscope, cmp -l); it prints where.
set -euo pipefail
src=$(cd "${1:-$(dirname "$0")/..}" && pwd)
# The commit, taken once: both builds are of it, whatever is committed while
# they run.
rev=$(git -C "$src" rev-parse HEAD)
top=$(mktemp -d "${TMPDIR:-/tmp}/kaptorina-dist-check.XXXXXX")
a=$top/one
b=$top/second/clone-with-a-longer-name

build() {
  echo "dist-check: make dist in $1 (log: $1.log)"
  mkdir -p "$(dirname "$1")"
  if ! (umask "$2" && git clone -q "$src" "$1" && cd "$1" && git checkout -q "$rev" && make dist) >"$1.log" 2>&1; then
    tail -n 40 "$1.log" >&2
    echo "dist-check: make dist failed in $1" >&2
    exit 1
  fi
}
build "$a" 022
sleep 2 # a later time of day for the second build
build "$b" 002

status=0
for d in "$a" "$b"; do
  (cd "$d/dist" && sha256sum --quiet -c SHA256SUMS) || { echo "dist-check: SHA256SUMS does not verify in $d/dist" >&2; status=1; }
done
names_a=$(cd "$a/dist" && ls)
names_b=$(cd "$b/dist" && ls)
if [ "$names_a" != "$names_b" ]; then
  echo "dist-check: the two builds made different files:" >&2
  diff <(echo "$names_a") <(echo "$names_b") >&2 || true
  status=1
fi
for f in $names_a; do
  if cmp -s "$a/dist/$f" "$b/dist/$f"; then
    echo "dist-check: identical  $f  $(sha256sum <"$a/dist/$f" | cut -c1-16)"
  else
    echo "dist-check: DIFFERENT  $f" >&2
    status=1
  fi
done
if [ $status -eq 0 ]; then
  rm -rf "$top"
  echo "dist-check: every artefact bit-identical across the two builds; SHA256SUMS verifies"
else
  echo "dist-check: the two builds are kept in $top" >&2
fi
exit $status
