#!/usr/bin/env bash
# A capture device end to end, inside scripts/test-session: the test
# plug-in's devices are found through GST_PLUGIN_PATH; File > "Open Video
# Device" > "Nerla Test Camera" shows the camera's picture and plays it.
# Pictures of the window and of the context menu stay in SHOTS_DIR.
#   corvane_capture_e2e.sh CORVANE PIXEL_PROBE CLOSE_WINDOW TEST_DEVICES_DIR SHOTS_DIR
set -uo pipefail
# shellcheck disable=SC2034 # probe is used by e2e_lib.sh
corvane=$1 probe=$2 close_window=$3 devices=$4 shots=$5
mkdir -p "$shots"
rm -f "$shots"/*.png
. "$(dirname "$0")/e2e_lib.sh"

# The plug-in's registry entry stays out of the user's registry cache.
registry=$(mktemp -d)
trap 'cleanup; rm -rf "$registry"' EXIT
export GST_PLUGIN_PATH=$devices GST_REGISTRY=$registry/registry.bin

# menus_open N: at least N of the player's pop-up menus are shown
menus_open() {
  local w n=0
  for w in $(xdotool search --all --onlyvisible --pid "$pid" --name '' 2>/dev/null); do
    xprop -id "$w" _NET_WM_WINDOW_TYPE 2>/dev/null | grep -q POPUP_MENU && n=$((n + 1))
  done
  [ "$n" -ge "$1" ]
}
until_true() {
  local limit=$(( $1 * 20 ))
  shift
  for _ in $(seq "$limit"); do "$@" && return 0; sleep 0.05; done
  return 1
}

mkdir -p "$XDG_CONFIG_HOME/corvane"
printf '[Settings]\nVolume=100\nVideoModeOutput=0\nFullScreenMode=0\nMultiInstance=1\nVideoDecoder=-1\n' \
  >"$XDG_CONFIG_HOME/corvane/zuvide.ini"
"$corvane" 2>"$shots/stderr.log" &
pid=$!
wid=$(wait_window) || { fail "no player window"; exit 1; }
xdotool windowsize "$wid" 800 500
# Its loop runs once MPRIS answers (the first start builds the registry).
answers() { property PlaybackStatus | grep -q "'Stopped'"; }
until_true 30 answers || fail "the player does not answer on MPRIS"

# File, then from its end: "Close Current Media", "Load Subtitle", "Open
# Video Device"; its first device is the test camera (the plug-in ranks first).
xdotool mousemove --window "$wid" 27 10 click 1
until_true 10 menus_open 1 || fail "the File menu did not open"
xdotool key Up Up Up Right
until_true 10 menus_open 2 || fail "\"Open Video Device\" did not open"
xdotool key Return
# SMPTE 100% bars: green in the middle of the picture.
shot device 0 255 0
wait_property PlaybackStatus "'Playing'" && echo "ok: the device plays" ||
  fail "the device does not play"
# MPRIS names the device, with no address.
metadata=$(property Metadata)
[[ $metadata == *"'xesam:title': <'Nerla Test Camera'>"* && $metadata != *xesam:url* ]] &&
  echo "ok: MPRIS names the device" || fail "MPRIS metadata of the device: $metadata"

# The context menu with its "Open Video Device", to look at.
visible() { xdotool search --all --onlyvisible --pid "$pid" 2>/dev/null | wc -l; }
before=$(visible)
xdotool mousemove --window "$wid" 400 200 click 3
for _ in $(seq 100); do [ "$(visible)" -gt "$before" ] && break; sleep 0.05; done
import -window root "$shots/context-menu.png" 2>/dev/null
xdotool key Escape

"$close_window" "$wid"
wait "$pid"
pid=
[ "$failures" -eq 0 ] && echo "all passed; screenshots in $shots"
exit $((failures > 0))
