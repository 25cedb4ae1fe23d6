#!/usr/bin/env bash
# Installs the build into a temporary DESTDIR, builds the README's example host
# against the installed files only (through pkg-config, then find_package),
# and runs both on a clip. The Debian packages: `make packages`.
#   install_test.sh SOURCE_DIR BUILD_DIR FIXTURE SBS_FIXTURE
set -euo pipefail
source_dir=$1 build_dir=$2 fixture=$3 fixture_sbs=$4
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
. "$(dirname "$0")/host.sh"

DESTDIR="$work/root" cmake --install "$build_dir" --prefix /usr/local >/dev/null
prefix="$work/root/usr/local"
libdir=$(installed_libdir "$prefix")
for f in "$libdir/libnerla.so" "$libdir/libnerla.so.1" "$prefix/include/nerla/nerla.h" \
         "$prefix/include/nerla/nerla_version.h" \
         "$prefix/include/nerla/nerla_plugin.h" "$prefix/include/nerla/nerla_subtitle.h" \
         "$libdir/pkgconfig/nerla.pc" \
         "$libdir/cmake/Nerla/NerlaConfig.cmake" "$prefix/bin/nerlaplay" \
         "$libdir/corvane/Plugins/Quarnex.so" "$libdir/corvane/Plugins/Velmarc.so" \
         "$libdir/corvane/Plugins/Tirrow.so" \
         "$prefix/share/doc/nerla/examples/c/stereo_host.c" \
         "$prefix/share/doc/nerla/examples/python/nerla.py" \
         "$prefix/share/doc/nerla/examples/python/stereo_host.py" \
         "$prefix/share/man/man1/corvane.1" "$prefix/share/man/man1/nerlaplay.1"; do
  [ -e "$f" ] || fail "not installed: ${f#"$work/root"}"
done

# The installed player finds its libraries and plug-ins by itself and shows
# a film.
[ -x "$prefix/bin/corvane" ] || fail "corvane not installed"
missing=$(ldd "$prefix/bin/corvane" | grep 'not found' || true)
[ -z "$missing" ] || fail "corvane cannot load: $missing"
# Its downloads run in a helper; libcurl stays out of the player.
helper="$prefix/libexec/corvane/corvane-fetch"
[ -x "$helper" ] || fail "corvane-fetch not installed"
missing=$(ldd "$helper" | grep 'not found' || true)
[ -z "$missing" ] || fail "corvane-fetch cannot load: $missing"
! ldd "$prefix/bin/corvane" | grep -q libcurl || fail "corvane links libcurl"
if [ -n "${DISPLAY:-}" ]; then
  XDG_CONFIG_HOME="$work/config" CORVANE_REPORT_FIRST_FRAME=1 \
    timeout 60 "$prefix/bin/corvane" -sbs "$fixture_sbs" > "$work/corvane.out" 2>&1 &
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
fi

# The player on the desktop.
desktop-file-validate "$prefix/share/applications/corvane.desktop" || fail "desktop entry"
grep -qx 'Exec=corvane %f' "$prefix/share/applications/corvane.desktop" || fail "desktop Exec"
appstreamcli validate --no-net "$prefix/share/metainfo/org.corvane.Corvane.metainfo.xml" >/dev/null ||
  fail "metainfo: $(appstreamcli validate --no-net "$prefix/share/metainfo/org.corvane.Corvane.metainfo.xml")"
for icon in scalable/apps/corvane.svg 48x48/apps/corvane.png 256x256/apps/corvane.png; do
  [ -e "$prefix/share/icons/hicolor/$icon" ] || fail "no icon $icon"
done

# The host exactly as the README gives it.
readme_host "$source_dir"
build_host_pkgconfig "$libdir" "$work/host/host.c" "$work/host/host-pc"
run_host "$libdir" "$work/host/host-pc" "$fixture"

cat > "$work/host/CMakeLists.txt" <<'CMAKE'
cmake_minimum_required(VERSION 3.25)
project(host C)
find_package(Nerla 1 REQUIRED)
add_executable(host host.c)
target_link_libraries(host PRIVATE Nerla::nerla)
CMAKE
cmake -S "$work/host" -B "$work/host/build" -DCMAKE_PREFIX_PATH="$prefix" >/dev/null
cmake --build "$work/host/build" >/dev/null
run_host "$libdir" "$work/host/build/host" "$fixture"

echo "install: ok"
