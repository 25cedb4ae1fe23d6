#!/usr/bin/env bash
# Corvane end to end on a side-by-side clip whose name says nothing and whose
# stream signals nothing: with Dubois saved as the view mode, `corvane FILE`
# finds the layout in the picture and shows the Dubois mix of the two eyes,
# read off the window; inside scripts/test-session.
#   layout_e2e.sh CORVANE PIXEL_PROBE CLOSE_WINDOW FIXTURES SHOTS_DIR
set -uo pipefail
corvane=$1 probe=$2 close_window=$3 fixtures=$4 shots=$5
mkdir -p "$shots"
rm -f "$shots"/*.png
. "$(dirname "$0")/e2e_lib.sh"

# Behind the balls the left eye is 224,64,32 and the right eye 32,96,224;
# the Dubois matrices mix them into 130,67,255 everywhere. Taken for 2D the
# clip would mix each half with itself: 124,119,11 on the left, 92,70,255
# on the right.
dubois="130 67 255"

mkdir -p "$XDG_CONFIG_HOME/corvane"
printf '[Settings]\nVolume=100\nVideoModeOutput=11\nFullScreenMode=0\nMultiInstance=1\nVideoDecoder=-1\n' \
  >"$XDG_CONFIG_HOME/corvane/zuvide.ini"
"$corvane" "$fixtures/holiday.mp4" &
pid=$!
wid=$(wait_window) || { fail "no player window"; exit 1; }
shot_at 1-dubois-left 0.2 $dubois
shot_at 2-dubois-right 0.8 $dubois
"$close_window" "$wid"
wait "$pid"
pid=

[ "$failures" -eq 0 ] && echo "all passed; screenshots in $shots"
exit $((failures > 0))
