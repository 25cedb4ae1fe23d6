#!/usr/bin/env bash
# Builds and runs examples/c/stereo_host.c and examples/python/stereo_host.py
# on a side-by-side clip whose halves are solid colours: each must save the
# picture presented in Dubois with swapped eyes, at its window's size. The
# Python module must also open a path that is not ASCII and report why a
# missing file does not open.
#   examples_test.sh SOURCE_DIR LIBRARY SBS_SOLID_FIXTURE GENERATED_INCLUDE_DIR
set -euo pipefail
source_dir=$1 library=$2 film=$3 generated=$4
libdir=$(dirname "$library")
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }

# The picture's middle against Dubois of the swapped eyes: left eye
# (32, 96, 224) mixed as the left one, right eye (224, 64, 32) as the right.
check_snapshot() {  # FILE
  python3 - "$1" <<'PY' || fail "snapshot $1"
import sys
data = open(sys.argv[1], "rb").read()
header = b"P6\n640 360\n255\n"
assert data.startswith(header), data[:20]
pixels = data[len(header):]
assert len(pixels) == 640 * 360 * 3, len(pixels)
L, R = (32, 96, 224), (224, 64, 32)
want = (
    0.456 * L[0] + 0.500 * L[1] + 0.176 * L[2] - 0.043 * R[0] - 0.088 * R[1] - 0.002 * R[2],
    -0.040 * L[0] - 0.038 * L[1] - 0.016 * L[2] + 0.378 * R[0] + 0.734 * R[1] - 0.018 * R[2],
    -0.015 * L[0] - 0.021 * L[1] - 0.005 * L[2] - 0.072 * R[0] - 0.113 * R[1] + 1.226 * R[2])
at = (180 * 640 + 320) * 3
got = pixels[at:at + 3]
assert all(abs(g - max(0, min(255, w))) <= 12 for g, w in zip(got, want)), (tuple(got), want)
PY
}

# C, against the header and the library only.
cc -Wall -Wextra -Werror -std=c11 -o "$work/stereo_host" "$source_dir/examples/c/stereo_host.c" \
  -I"$source_dir/include" -I"$generated" -L"$libdir" -lnerla -lX11 -Wl,-rpath,"$libdir" ||
  fail "the C example does not build"
out=$("$work/stereo_host" "$film" "$work/c.ppm") || fail "the C example exited $?"
echo "$out"
grep -q '^view mode 11,' <<<"$out" || fail "C: view mode not read back"
check_snapshot "$work/c.ppm"

# Python through ctypes, with a path that is not ASCII.
cp "$film" "$work/côté.mp4"
export PYTHONPATH="$source_dir/examples/python" NERLA_LIBRARY="$library"
out=$(python3 "$source_dir/examples/python/stereo_host.py" "$work/côté.mp4" "$work/py.ppm") ||
  fail "the Python example exited $?"
echo "$out"
grep -q '^view mode 11,' <<<"$out" || fail "Python: view mode not read back"
check_snapshot "$work/py.ppm"
python3 - "$work/missing.mp4" <<'PY' || fail "Python: a missing file"
import sys
import nerla
assert nerla.Init(0, 0) == 1
try:
    nerla.open_file(sys.argv[1])
except nerla.NerlaError as error:
    assert error.code == nerla.NERLA_ERROR_FORMAT, error.code
    assert "not found" in error.detail.lower(), error.detail
    print(error)
else:
    raise AssertionError("a missing file opened")
nerla.Free()
PY
echo "examples: 2 passed, 0 failed"
