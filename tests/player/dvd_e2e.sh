#!/usr/bin/env bash
# A DVD end to end, inside scripts/test-session: File > "Open DVD" with the
# keyboard, the folder typed into the dialog, the disc's menu on the screen,
# then Right and Enter choose its second button and its title plays; the
# title's end returns to the menu. Screenshots stay in SHOTS_DIR.
#   dvd_e2e.sh CORVANE PIXEL_PROBE FIXTURES SHOTS_DIR
set -uo pipefail
corvane=$1 probe=$2 fixtures=$3 shots=$4
# shellcheck disable=SC2034 # used by e2e_lib.sh
mkdir -p "$shots"
rm -f "$shots"/*.png
. "$(dirname "$0")/e2e_lib.sh"

mkdir -p "$XDG_CONFIG_HOME/corvane"
printf '[Settings]\nVolume=100\nVideoModeOutput=0\nFullScreenMode=0\nMultiInstance=1\nVideoDecoder=-1\n' \
  >"$XDG_CONFIG_HOME/corvane/zuvide.ini"
"$corvane" &
pid=$!
wid=$(wait_window) || { fail "no player window"; exit 1; }
xdotool windowsize "$wid" 800 600

# File (the menu bar's first menu), then its third item.
xdotool mousemove --window "$wid" 20 10 click 1
for _ in $(seq 100); do
  [ "$(xdotool search --all --onlyvisible --pid "$pid" 2>/dev/null | wc -l)" -gt 1 ] && break
  sleep 0.05
done
xdotool key --clearmodifiers Down Down Down Return
dialog=
for _ in $(seq 200); do
  dialog=$(xdotool search --all --pid "$pid" --name '^Tavvo-Video Player : Open DVD$' 2>/dev/null | head -1)
  [ -n "$dialog" ] && xdotool getwindowgeometry "$dialog" >/dev/null 2>&1 && break
  sleep 0.05
done
[ -n "$dialog" ] || { fail "File > Open DVD showed no dialog"; exit 1; }
xdotool windowfocus --sync "$dialog" 2>/dev/null
xdotool key --clearmodifiers ctrl+a
xdotool type --delay 5 "$fixtures/dvd/"
xdotool key --clearmodifiers Return

# The menu's grey, then the blue of title 2 after Right and Enter.
shot_at menu 0.25 128 128 128 || exit 1
key Right
key Return
shot_at title-2 0.25 32 32 192
# The title ends into the menu again.
shot_at menu-again 0.25 128 128 128

kill "$pid"
wait "$pid" 2>/dev/null
pid=
[ "$failures" -eq 0 ] && echo "all passed; screenshots in $shots"
exit $((failures > 0))
