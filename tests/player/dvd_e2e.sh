#!/usr/bin/env bash
# A DVD end to end, inside scripts/test-session: File > "Open DVD" with the
# mouse, the folder typed into the dialog, the disc's menu on the screen,
# then Right and Enter choose its second button and its title plays.
# Screenshots stay in SHOTS_DIR.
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

# File (the menu bar's first menu), then "Open DVD", its third item.
# popup_shown: a small window of the player's near the menu bar is shown.
popup_shown() {
  local w
  for w in $(xdotool search --all --onlyvisible --pid "$pid" 2>/dev/null); do
    eval "$(xdotool getwindowgeometry --shell "$w" 2>/dev/null)" || continue
    [ "$WIDTH" -lt 400 ] && [ "$HEIGHT" -lt 300 ] && [ "$Y" -lt 60 ] && return 0
  done
  return 1
}
xdotool windowfocus --sync "$wid" 2>/dev/null
# The window may take clicks only once it has been drawn: click until it opens.
for _ in $(seq 20); do
  xdotool mousemove --window "$wid" 20 10 click 1
  for _ in $(seq 20); do
    popup_shown && break 2
    sleep 0.05
  done
done
import -window root "$shots/file-menu.png" 2>/dev/null
xdotool mousemove --window "$wid" 60 80 click 1
dialog=
for _ in $(seq 200); do
  dialog=$(xdotool search --all --pid "$pid" --name '^Tavvo-Video Player : Open DVD$' 2>/dev/null | head -1)
  [ -n "$dialog" ] && xdotool getwindowgeometry "$dialog" >/dev/null 2>&1 && break
  sleep 0.05
done
[ -n "$dialog" ] || { fail "File > Open DVD showed no dialog"; exit 1; }
# A click into the path box; its text (the home folder) is replaced.
for _ in $(seq 100); do
  eval "$(xdotool getwindowgeometry --shell "$dialog" 2>/dev/null)" && [ "$WIDTH" -gt 200 ] && break
  sleep 0.05
done
xdotool mousemove --window "$dialog" 200 22 click 1
xdotool key --clearmodifiers ctrl+a BackSpace
xdotool type --delay 5 "$fixtures/dvd/"
import -window root "$shots/dialog.png" 2>/dev/null
# "Open" at the bottom right, clicked: a released Enter would reach the
# main window and press the disc menu's first button.
xdotool mousemove --window "$dialog" $((WIDTH - 40)) $((HEIGHT - 22)) click 1

# The menu's grey, then the blue of title 2 after Right and Enter.
shot_at menu 0.25 128 128 128 || exit 1
key Right
key Return
shot_at title-2 0.25 32 32 192

kill "$pid"
wait "$pid" 2>/dev/null
pid=
[ "$failures" -eq 0 ] && echo "all passed; screenshots in $shots"
exit $((failures > 0))
