# Sourced by the install tests: hosts built against an installed engine only.
# Needs $work (a scratch folder).

fail() { echo "FAIL: $*" >&2; exit 1; }

# installed_libdir PREFIX: where libnerla.so.1 went.
installed_libdir() {
  local lib
  lib=$(find "$1" -name 'libnerla.so.1' | head -1)
  [ -n "$lib" ] || fail "libnerla.so.1 not installed under $1"
  dirname "$lib"
}

# readme_host SOURCE_DIR: the README's example host, as $work/host/host.c.
readme_host() {
  mkdir -p "$work/host"
  awk '/^## Embedding the engine/ {on=1} on && /^```c$/ {code=1; next} code && /^```$/ {exit} code' \
    "$1/README.md" > "$work/host/host.c"
  grep -q Nerla_StreamCreateFile "$work/host/host.c" || fail "no example host in the README"
}

# build_host_pkgconfig LIBDIR SOURCE OUTPUT: cc with pkg-config's flags for nerla.
build_host_pkgconfig() {
  PKG_CONFIG_PATH="$1/pkgconfig" cc -Wall -o "$3" "$2" \
    $(PKG_CONFIG_PATH="$1/pkgconfig" pkg-config --cflags --libs nerla) ||
    fail "$2 does not build against the installed engine"
}

# run_host LIBDIR BINARY FIXTURE: plays the clip and reports a position past
# the start.
run_host() {
  local out
  out=$(LD_LIBRARY_PATH="$1" "$2" "$3") || fail "$2 exited $?"
  echo "$out"
  local ms=${out#position }
  ms=${ms% ms}
  [ "$ms" -gt 0 ] 2>/dev/null || fail "$2: position did not advance ($out)"
}
