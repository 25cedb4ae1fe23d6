#!/usr/bin/env bash
# The Debian packages as Debian builds them: dpkg-buildpackage -b in a copy of
# the source tree under OUT (build/ stays untouched), lintian on the result
# (no error, no warning), then the packages installed together with apt-get,
# tried (installed_test.sh in a private desktop session) and purged again, so
# that nothing of them stays in /usr.
#   packages_test.sh SOURCE_DIR OUT
# The copy stays at one path so that ccache serves rebuilds; the .deb files
# stay in OUT. Runs as root or with sudo; JOBS sets the build's parallelism.
set -euo pipefail
source_dir=$(cd "$1" && pwd)
mkdir -p "$2"
out=$(cd "$2" && pwd)
here=$(cd "$(dirname "$0")" && pwd)
fail() { echo "FAIL: $*" >&2; exit 1; }
sudo=""
[ "$(id -u)" -eq 0 ] || sudo="sudo"

# Debian's packaging tools, for this target only.
mapfile -t tools < <(sed -e '/^#/d' -e '/^[[:space:]]*$/d' "$source_dir/scripts/packaging-packages")
missing=()
for p in "${tools[@]}"; do
  dpkg-query -W -f='${db:Status-Status}' "$p" 2>/dev/null | grep -q '^installed$' || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
  echo "packages: installing ${missing[*]}" >&2
  $sudo env DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi

# A copy of the tree as git sees it (with changes not yet committed).
version=$(dpkg-parsechangelog -l "$source_dir/debian/changelog" -S Version)
src="$out/corvane-$version"
rm -rf "$src" "$out"/*.deb "$out"/*.ddeb "$out"/*.changes "$out"/*.buildinfo
mkdir -p "$src"
(cd "$source_dir" && git ls-files -z -co --exclude-standard |
   while IFS= read -r -d '' f; do [ -e "$f" ] && printf '%s\0' "$f"; done |
   tar --null -T - -cf -) | tar -xf - -C "$src"

echo "packages: dpkg-buildpackage in $src (log: $out/build.log)"
start=$SECONDS
(cd "$src" && dpkg-buildpackage -b -us -uc -j"${JOBS:-$(nproc)}") > "$out/build.log" 2>&1 ||
  fail "dpkg-buildpackage: $(tail -40 "$out/build.log")"
echo "packages: built in $((SECONDS - start)) s"
changes=$(ls "$out"/corvane_"$version"_*.changes)
arch=$(dpkg --print-architecture)

# The packages and what each holds.
deb() { echo "$out/${1}_${version}_$arch.deb"; }
for p in libnerla1 libnerla-dev nerlaplay corvane libnerla1-dbgsym nerlaplay-dbgsym corvane-dbgsym; do
  [ -f "$(deb "$p")" ] || fail "no package $p"
done
multiarch=$(dpkg-architecture -qDEB_HOST_MULTIARCH)
holds() {  # PACKAGE PATH...: each path is in the package
  local p=$1 contents
  shift
  contents=$(dpkg-deb -c "$(deb "$p")" | awk '{print $6}')
  for f in "$@"; do
    grep -qx -- "./$f" <<<"$contents" || fail "$p lacks /$f"
  done
}
holds libnerla1 "usr/lib/$multiarch/libnerla.so.1" "usr/lib/$multiarch/libnerla.so.$version"
holds libnerla-dev usr/include/nerla/nerla.h usr/include/nerla/nerla_version.h \
  usr/include/nerla/nerla_plugin.h "usr/lib/$multiarch/libnerla.so" \
  "usr/lib/$multiarch/pkgconfig/nerla.pc" "usr/lib/$multiarch/cmake/Nerla/NerlaConfig.cmake" \
  usr/share/doc/libnerla-dev/examples/c/stereo_host.c
holds nerlaplay usr/bin/nerlaplay usr/share/man/man1/nerlaplay.1.gz
holds corvane usr/bin/corvane usr/libexec/corvane/corvane-fetch \
  "usr/lib/$multiarch/corvane/Plugins/Quarnex.so" \
  "usr/lib/$multiarch/corvane/Plugins/Velmarc.so" usr/share/applications/corvane.desktop \
  usr/share/metainfo/org.corvane.Corvane.metainfo.xml usr/share/icons/hicolor/scalable/apps/corvane.svg \
  usr/share/icons/hicolor/48x48/apps/corvane.png usr/share/man/man1/corvane.1.gz
! dpkg-deb -c "$(deb libnerla1)" | grep -E 'usr/(bin|include)/|\.so$' || fail "libnerla1 holds more than the library"
dpkg-deb -I "$(deb libnerla1)" shlibs | grep -qx "libnerla 1 libnerla1 (>= $version)" ||
  fail "libnerla1's shlibs: $(dpkg-deb -I "$(deb libnerla1)" shlibs 2>&1)"
dpkg-deb -I "$(deb libnerla1)" triggers | grep -q ldconfig || fail "libnerla1 has no ldconfig trigger"
for p in corvane nerlaplay; do
  dpkg-deb -f "$(deb "$p")" Depends | grep -q "libnerla1 (>= [0-9]" || fail "$p does not depend on libnerla1"
done
dpkg-deb -f "$(deb libnerla1)" Depends | grep -q gstreamer1.0-plugins-good ||
  fail "libnerla1 does not depend on the GStreamer plug-ins"
dpkg-deb -f "$(deb corvane)" Depends | grep -q libqt6widgets6 || fail "corvane does not depend on Qt"
! dpkg-deb -f "$(deb libnerla1)" Depends | grep -io 'qt6[^,]*' || fail "libnerla1 depends on Qt"
for p in libnerla1 libnerla-dev nerlaplay corvane; do
  ! dpkg-deb -f "$(deb "$p")" Maintainer | grep -q localhost || fail "$p: maintainer at localhost"
done

# Debian's checker. Every tag it reports at warning or error fails.
lintian --fail-on error,warning --display-level '>=warning' "$changes" > "$out/lintian.log" 2>&1 ||
  fail "lintian: $(cat "$out/lintian.log")"
echo "packages: lintian clean"

# A clip for the installed programs.
[ -f "$out/fixtures/.stamp" ] || { "$source_dir/scripts/make-fixtures" "$out/fixtures" && touch "$out/fixtures/.stamp"; }

# Installed together, tried, purged whatever happens.
debs=("$out"/*_"$version"_*.deb)
names=()
for f in "${debs[@]}"; do names+=("$(dpkg-deb -f "$f" Package)"); done
purge() { $sudo dpkg --purge "${names[@]}" >/dev/null || echo "packages: purging ${names[*]} failed" >&2; }
trap purge EXIT
$sudo env DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends \
  "${debs[@]}" > "$out/install.log" 2>&1 ||
  fail "apt-get install: $(tail -20 "$out/install.log")"
"$source_dir/scripts/test-session" "$here/installed_test.sh" "$source_dir" "$out/fixtures"
echo "packages: ok ($(cd "$out" && ls ./*.deb | tr '\n' ' '))"
