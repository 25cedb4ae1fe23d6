#!/usr/bin/env bash
# debian/ agrees with the tree: the changelog carries project()'s version,
# Build-Depends name every package scripts/install-deps installs to build
# (not those only the tests and the demo need), debian/rules refuses a
# changelog at another version, and the manual pages format without a warning.
#   debian_source_test.sh SOURCE_DIR
set -euo pipefail
source_dir=$1
fail() { echo "FAIL: $*" >&2; exit 1; }
cd "$source_dir"

project_version=$(sed -n 's/^project([A-Za-z]* VERSION \([0-9.]*\).*/\1/p' CMakeLists.txt)
changelog_version=$(dpkg-parsechangelog -S Version)
[ "${changelog_version%%-*}" = "$project_version" ] ||
  fail "debian/changelog is at $changelog_version, project() at $project_version"

# Build-Depends as bare names, without versions, architectures or profiles.
build_depends=$(awk '/^Build-Depends:/ {on=1; sub(/^Build-Depends:/, "")} on && /^[A-Z]/ && !/^Build-Depends/ {on=0} on' \
  debian/control | tr ',' '\n' | sed -e 's/[[(<].*//' -e 's/[[:space:]]//g' | grep .)
# What install-deps installs for the tests, the demo and the sessions only.
not_for_the_build="libgtest-dev libgmock-dev"
installed=$(sed -n '/^packages=(/,/^)/p' scripts/install-deps | sed -e '1d' -e '$d' -e 's/#.*//' | tr -s ' ' '\n' | grep .)
for p in $installed; do
  case " $not_for_the_build " in *" $p "*) continue ;; esac
  case "$p" in *-dev|cmake|ninja-build|pkg-config) ;; *) continue ;; esac
  grep -qx -- "$p" <<<"$build_depends" || fail "scripts/install-deps installs $p to build; Build-Depends lacks it"
done
for p in cmake libgstreamer1.0-dev qt6-base-dev; do
  grep -qx -- "$p" <<<"$build_depends" || fail "Build-Depends lacks $p (parsed: $build_depends)"
done

# debian/rules stops a build whose changelog is at another version.
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir -p "$work/src"
cp -r debian CMakeLists.txt scripts "$work/src/"
sed -i "1s/([^)]*)/(0.0.1)/" "$work/src/debian/changelog"
if out=$(cd "$work/src" && debian/rules -n clean 2>&1); then
  fail "debian/rules accepts changelog 0.0.1 beside project() $project_version"
fi
grep -q "0.0.1" <<<"$out" || fail "debian/rules: $out"
(cd "$source_dir" && debian/rules -n clean >/dev/null) || fail "debian/rules refuses the tree's own versions"

# The maintainer: debian/control's by default, NERLA_MAINTAINER's when set.
maintainer=$(sed -n 's/^Maintainer: //p' debian/control)
grep -Eq '^[^<]+ <[^@ ]+@[^@ ]+\.[a-z]+>$' <<<"$maintainer" || fail "Maintainer: $maintainer"
! grep -qi localhost <<<"$maintainer" || fail "Maintainer at localhost: $maintainer"
gencontrol=$(NERLA_MAINTAINER="A Packager <a@packager.example>" debian/rules -n override_dh_gencontrol)
grep -qF -- '-DMaintainer="A Packager <a@packager.example>"' <<<"$gencontrol" ||
  fail "NERLA_MAINTAINER does not reach dh_gencontrol: $gencontrol"
! grep -q -- -DMaintainer <<<"$(debian/rules -n override_dh_gencontrol)" ||
  fail "dh_gencontrol overrides the maintainer without NERLA_MAINTAINER"

for page in player/desktop/corvane.1 tools/nerlaplay/nerlaplay.1; do
  warnings=$(LC_ALL=C.UTF-8 MANWIDTH=80 man --warnings -E UTF-8 -l -Tutf8 -Z "$page" 2>&1 >/dev/null)
  [ -z "$warnings" ] || fail "$page: $warnings"
done
echo "debian source: ok ($changelog_version)"
