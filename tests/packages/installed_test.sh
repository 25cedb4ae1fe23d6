#!/usr/bin/env bash
# Inside a private desktop session, with the packages installed: the manual
# pages, the installed player showing a film, nerlaplay writing a snapshot,
# and the README's host built against libnerla-dev alone, with pkg-config and
# with find_package(Nerla).
#   installed_test.sh SOURCE_DIR FIXTURES
set -euo pipefail
source_dir=$1 fixtures=$2
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
. "$source_dir/tests/install/host.sh"
libdir=/usr/lib/$(dpkg-architecture -qDEB_HOST_MULTIARCH)

check_page() {  # NAME TEXT...: `man NAME` shows the page with each text
  local text
  text=$(MANPAGER=cat MANWIDTH=100 man "$1" 2>&1) || fail "man $1: $text"
  shift
  for t in "$@"; do grep -qF -- "$t" <<<"$text" || fail "the manual page lacks \"$t\""; done
}
check_page corvane "corvane - stereoscopic 3D video player" "-sbs FILE" "Ctrl+Shift+Right" \
  "zuvide.ini" "XDG_CONFIG_HOME"
check_page nerlaplay "nerlaplay - play a film" "--snapshot FILE.png" "GST_DEBUG"

# The programs in /usr/bin, on the library in the multiarch folder.
for p in corvane nerlaplay; do
  [ "$(command -v "$p")" = "/usr/bin/$p" ] || fail "$p is not /usr/bin/$p"
  loaded=$(ldd "/usr/bin/$p" | awk '$1 == "libnerla.so.1" {print $3}')
  [ -n "$loaded" ] && [ "$(readlink -f "$loaded")" = "$(readlink -f "$libdir/libnerla.so.1")" ] ||
    fail "$p does not load $libdir/libnerla.so.1: $(ldd "/usr/bin/$p")"
done
# The player's download helper, in the libexec folder; libcurl only there.
[ -x /usr/libexec/corvane/corvane-fetch ] || fail "no /usr/libexec/corvane/corvane-fetch"
! ldd /usr/bin/corvane | grep -q libcurl || fail "corvane links libcurl"
# The library exports what its header declares and nothing else.
declared=$(grep -o 'NERLA_CALL[[:space:]]*[A-Za-z_][A-Za-z0-9_]*[[:space:]]*(' /usr/include/nerla/nerla.h |
  sed -e 's/^NERLA_CALL[[:space:]]*//' -e 's/[[:space:]]*($//' | sort -u)
[ "$(wc -l <<<"$declared")" -gt 40 ] || fail "no functions found in nerla.h"
others=$(nm -D --defined-only "$libdir/libnerla.so.1" | awk '{print $3}' | sort -u | comm -23 - <(echo "$declared"))
[ -z "$others" ] || fail "libnerla.so.1 exports more than nerla.h declares: $(head -5 <<<"$others")"
version=$(dpkg-query -W -f='${Version}' corvane)
[ "$(corvane --version)" = "corvane $version" ] || fail "corvane --version: $(corvane --version)"

# The installed player shows a film.
XDG_CONFIG_HOME="$work/config" CORVANE_REPORT_FIRST_FRAME=1 \
  timeout 60 corvane -sbs "$fixtures/sbs.mp4" > "$work/corvane.out" 2>&1 &
player=$!
for _ in $(seq 600); do
  grep -q 'first frame presented' "$work/corvane.out" && break
  kill -0 "$player" 2>/dev/null || break
  sleep 0.1
done
kill "$player" 2>/dev/null || true
wait "$player" 2>/dev/null || true
grep -q 'first frame presented' "$work/corvane.out" ||
  fail "the installed corvane showed no frame: $(cat "$work/corvane.out")"

# nerlaplay presents a picture in Dubois mode and writes it.
timeout 60 nerlaplay --layout sbs --mode 11 --snapshot "$work/shot.png" --at 1 \
  "$fixtures/sbs.mp4" > "$work/nerlaplay.out" 2>&1 || fail "nerlaplay: $(cat "$work/nerlaplay.out")"
[ "$(head -c 8 "$work/shot.png" | od -An -tx1 | tr -d ' ')" = 89504e470d0a1a0a ] ||
  fail "nerlaplay wrote no PNG"

# The host against the installed development files only.
readme_host "$source_dir"
[ "$(realpath -m "$(pkg-config --variable=includedir nerla)")" = /usr/include/nerla ] ||
  fail "nerla.pc: includedir $(pkg-config --variable=includedir nerla)"
build_host_pkgconfig "$libdir" "$work/host/host.c" "$work/host/host-pc"
run_host "" "$work/host/host-pc" "$fixtures/video-only.mp4"
cat > "$work/host/CMakeLists.txt" <<'CMAKE'
cmake_minimum_required(VERSION 3.25)
project(host C)
find_package(Nerla 1 REQUIRED)
add_executable(host host.c)
target_link_libraries(host PRIVATE Nerla::nerla)
CMAKE
cmake -S "$work/host" -B "$work/host/build" > "$work/cmake.log" 2>&1 ||
  fail "find_package(Nerla): $(cat "$work/cmake.log")"
grep -q "Nerla_DIR:PATH=$libdir/cmake/Nerla" "$work/host/build/CMakeCache.txt" ||
  fail "Nerla found elsewhere: $(grep Nerla_DIR "$work/host/build/CMakeCache.txt")"
cmake --build "$work/host/build" > "$work/build.log" 2>&1 || fail "host build: $(cat "$work/build.log")"
run_host "" "$work/host/build/host" "$fixtures/video-only.mp4"
echo "installed packages: ok"
