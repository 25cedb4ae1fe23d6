#!/usr/bin/env bash
# Corvane end to end with "NVidia 3D Vision" ticked in the video area's
# context menu while a film plays: the film opened next (MPRIS OpenUri, a 2D
# film) shows in the player's window through the 3D Vision renderer. The saved view mode
# is Dubois, which that renderer does not apply: without a stereo visual the
# window shows the frame as it is, the left eye red on the left and the right
# eye blue on the right (Dubois would mix each half with itself), in the
# window and in full screen; inside scripts/test-session.
#   vision_e2e.sh CORVANE PIXEL_PROBE CLOSE_WINDOW FIXTURES SHOTS_DIR
set -uo pipefail
corvane=$1 probe=$2 close_window=$3 fixtures=$4 shots=$5
mkdir -p "$shots"
rm -f "$shots"/*.png
. "$(dirname "$0")/e2e_lib.sh"

mkdir -p "$XDG_CONFIG_HOME/corvane"
printf '[Settings]\nVolume=100\nVideoModeOutput=11\nFullScreenMode=0\nMultiInstance=1\nVideoDecoder=-1\n' \
  >"$XDG_CONFIG_HOME/corvane/zuvide.ini"
"$corvane" -2d "$fixtures/sbs.mp4" &
pid=$!
wid=$(wait_window) || { fail "no player window"; exit 1; }
wait_property Metadata "sbs.mp4" || fail "the first film did not open"

# The video area's context menu: "View Mode" is its sixth item (after the
# five opening ones); there "NVidia 3D Vision" comes after the 17 view modes
# and the swap.
visible() { xdotool search --all --onlyvisible --pid "$pid" 2>/dev/null | wc -l; }
until_more() {
  local before=$1
  for _ in $(seq 400); do [ "$(visible)" -gt "$before" ] && return 0; sleep 0.05; done
  return 1
}
eval "$(xdotool getwindowgeometry --shell "$wid")"
base=$(visible)
before=$base
xdotool mousemove --window "$wid" $((WIDTH / 2)) $((HEIGHT / 3)) click 3
until_more "$before" || fail "no context menu"
before=$(visible)
xdotool key --delay 40 Down Down Down Down Down Down Right
until_more "$before" || fail "no View Mode menu"
xdotool key --repeat 18 --delay 40 Down
import -window root "$shots/0-menu.png" 2>/dev/null
xdotool key Return
# With a film open the player says the choice holds from the next film on
# (the menus are gone, a message shows).
until_more "$base" || fail "no message about the next film"
import -window root "$shots/0-message.png" 2>/dev/null
xdotool key Return

mpris org.mpris.MediaPlayer2.Player.OpenUri "file://$fixtures/sbs.mp4" >/dev/null
wait_property Metadata "sbs.mp4" || fail "the film did not open"
shot_at 1-vision-left 0.25 192 32 32
shot_at 2-vision-right 0.75 32 32 192

# A double-click on the video: the picture follows into full screen.
xdotool mousemove --window "$wid" $((WIDTH / 2)) $((HEIGHT / 3)) click --repeat 2 --delay 80 1
player=$wid
wid=root
shot_at 3-full-screen-left 0.25 192 32 32
shot_at 4-full-screen-right 0.75 32 32 192
wid=$player
"$close_window" "$wid"
wait "$pid"
pid=

[ "$failures" -eq 0 ] && echo "all passed; screenshots in $shots"
exit $((failures > 0))
