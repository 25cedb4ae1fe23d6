#!/usr/bin/env bash
# The engine without the player and without Qt: configures a fresh tree with
# the player off and Qt out of reach, builds and installs what the engine
# installs, builds the README's host and a version check against the
# installed files with pkg-config and runs them.
#   engine_only_test.sh SOURCE_DIR TREE GENERATOR FIXTURE
# TREE is emptied first; it stays in one place so that ccache serves reruns.
set -euo pipefail
source_dir=$1 tree=$2 generator=$3 fixture=$4
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
. "$(dirname "$0")/host.sh"

rm -rf "$tree"
engine_only=(-G "$generator" -DCMAKE_BUILD_TYPE=Release -DCORVANE_BUILD_PLAYER=OFF
             -DCMAKE_DISABLE_FIND_PACKAGE_Qt6=TRUE)
configure() {  # DIR ARGS...: fails on an error or on any call for Qt
  local dir=$1
  shift
  cmake -S "$source_dir" -B "$dir" "${engine_only[@]}" "$@" \
    --trace-expand --trace-redirect="$work/trace" > "$work/configure.log" 2>&1 ||
    fail "configure $*: $(tail -20 "$work/configure.log")"
  ! grep -m1 -i 'find_package(Qt6' "$work/trace" || fail "configure $* asks for Qt"
}
# With the tests too the configuration stays clear of Qt (configured only).
configure "$tree/with-tests" -DNERLA_BUILD_TESTS=ON
configure "$tree/engine" -DNERLA_BUILD_TESTS=OFF
cmake --build "$tree/engine" --target nerla_engine > "$work/build.log" 2>&1 ||
  fail "build: $(tail -30 "$work/build.log")"

DESTDIR="$work/root" cmake --install "$tree/engine" --prefix /usr/local > "$work/install.log" 2>&1 ||
  fail "install: $(tail -20 "$work/install.log")"
prefix="$work/root/usr/local"
libdir=$(installed_libdir "$prefix")
for f in "$libdir/libnerla.so" "$prefix/include/nerla/nerla.h" \
         "$prefix/include/nerla/nerla_version.h" "$prefix/include/nerla/nerla_plugin.h" \
         "$libdir/pkgconfig/nerla.pc" "$libdir/cmake/Nerla/NerlaConfig.cmake" \
         "$prefix/bin/nerlaplay" "$prefix/share/man/man1/nerlaplay.1" \
         "$libdir/corvane/Plugins/Quarnex.so" \
         "$libdir/corvane/Plugins/Velmarc.so"; do
  [ -e "$f" ] || fail "not installed: ${f#"$work/root"}"
done
for f in "$prefix/bin/corvane" "$prefix/share/man/man1/corvane.1"; do
  [ ! -e "$f" ] || fail "the player's ${f##*/} was installed"
done
for f in "$libdir/libnerla.so.1" "$prefix/bin/nerlaplay" "$libdir"/corvane/Plugins/*.so; do
  ! ldd "$f" | grep -m1 -i 'libQt' || fail "$f links Qt"
done

readme_host "$source_dir"
build_host_pkgconfig "$libdir" "$work/host/host.c" "$work/host/host-pc"
run_host "$libdir" "$work/host/host-pc" "$fixture"

# The installed header, the library and nerla.pc give one version.
cat > "$work/host/version.c" <<'C'
#include <nerla.h>
#include <stdio.h>

int main(void) {
    printf("%d.%d.%d\n", NERLA_VERSION >> 16, (NERLA_VERSION >> 8) & 0xff, NERLA_VERSION & 0xff);
    return Nerla_GetVersion() == NERLA_VERSION ? 0 : 1;
}
C
build_host_pkgconfig "$libdir" "$work/host/version.c" "$work/host/version"
header_version=$(LD_LIBRARY_PATH="$libdir" "$work/host/version") ||
  fail "Nerla_GetVersion differs from the header's NERLA_VERSION"
pc_version=$(PKG_CONFIG_PATH="$libdir/pkgconfig" pkg-config --modversion nerla)
[ "$header_version" = "$pc_version" ] ||
  fail "NERLA_VERSION is $header_version, nerla.pc says $pc_version"

rm -rf "$tree"
echo "engine only: ok ($header_version)"
