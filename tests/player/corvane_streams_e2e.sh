#!/usr/bin/env bash
# Streams and subtitles end to end, inside scripts/test-session: the player
# opens a side-by-side film with two sound streams and a subtitle stream and
# shows "File Info" on F2; pictures of the cue, the window and the video
# area's context menu stay in SHOTS_DIR to be looked at.
#   corvane_streams_e2e.sh CORVANE PIXEL_PROBE FIXTURES SHOTS_DIR
set -uo pipefail
corvane=$1 probe=$2 fixtures=$3 shots=$4
# shellcheck disable=SC2034 # used by e2e_lib.sh
mkdir -p "$shots"
rm -f "$shots"/*.png
. "$(dirname "$0")/e2e_lib.sh"

mkdir -p "$XDG_CONFIG_HOME/corvane"
printf '[Settings]\nVolume=100\nVideoModeOutput=0\nFullScreenMode=0\nMultiInstance=1\nVideoDecoder=-1\n' \
  >"$XDG_CONFIG_HOME/corvane/zuvide.ini"
"$corvane" -sbs "$fixtures/streams.mkv" &
pid=$!
wid=$(wait_window) || { fail "no player window"; exit 1; }
xdotool windowsize "$wid" 800 500

# A picture while the cue shows (0.5 s to 3.5 s), to look at.
for _ in $(seq 100); do
  [ "$(position)" -ge 1 ] 2>/dev/null && break
  sleep 0.05
done
import -window "$wid" "$shots/subtitles.png" 2>/dev/null || fail "no picture of the window"

key F2
info=
for _ in $(seq 200); do
  info=$(xdotool search --all --pid "$pid" --name '^File Info$' 2>/dev/null | head -1)
  [ -n "$info" ] && break
  sleep 0.05
done
if [ -n "$info" ]; then
  for _ in $(seq 100); do xdotool getwindowgeometry "$info" >/dev/null 2>&1 && break; sleep 0.05; done
  import -window "$info" "$shots/file-info.png" 2>/dev/null && echo "ok: File Info opened" ||
    fail "cannot take File Info's picture"
else
  fail "F2 opened no File Info window"
fi

# The context menu with the streams' three items.
visible() { xdotool search --all --onlyvisible --pid "$pid" 2>/dev/null | wc -l; }
before=$(visible)
eval "$(xdotool getwindowgeometry --shell "$wid")"
xdotool mousemove --window "$wid" $((WIDTH / 2)) $((HEIGHT / 3)) click 3
for _ in $(seq 100); do [ "$(visible)" -gt "$before" ] && break; sleep 0.05; done
import -window root "$shots/context-menu.png" 2>/dev/null
key Escape

kill "$pid"
wait "$pid" 2>/dev/null
pid=
[ "$failures" -eq 0 ] && echo "all passed; screenshots in $shots"
exit $((failures > 0))
