#!/usr/bin/env bash
# Corvane as people first use it, inside scripts/test-session: the command
# line, the single-instance hand-over, keys in full screen, the end of a film
# and what follows it, a cancelled Open URL, a stream that cannot seek, a film
# after a sound-only file, MPRIS as playerctl drives it, the playlist,
# Next/Previous, the kept playlist and dragging the main window with it glued,
# and the update check at start.
#   corvane_faults_e2e.sh CORVANE PIXEL_PROBE CLOSE_WINDOW FIXTURES SHOTS_DIR
set -uo pipefail
corvane=$1 probe=$2 close_window=$3 fixtures=$4 shots=$5
mkdir -p "$shots"
rm -f "$shots"/*.png
. "$(dirname "$0")/e2e_lib.sh"

left="224 64 32" right="32 96 224"
settings() {
  mkdir -p "$XDG_CONFIG_HOME/corvane"
  printf '[Settings]\nVolume=100\nVideoModeOutput=0\nFullScreenMode=%s\nMultiInstance=%s\nVideoDecoder=-1\n' \
    "$1" "$2" >"$XDG_CONFIG_HOME/corvane/zuvide.ini"
}
# start ARGS...: the player in the background, its standard error kept
start() {
  "$corvane" "$@" 2>>"$shots/stderr.log" &
  pid=$!
  wid=$(wait_window) || { fail "no player window for $*"; exit 1; }
}
stop() {
  "$close_window" "$wid"
  wait "$pid"
  pid=
}
# position_ms: the MPRIS position in milliseconds
position_ms() { property Position | sed -n 's/.*int64 \([0-9]*\).*/\1/p' | awk '{ print int($1 / 1000) }'; }
# until_true SECONDS COMMAND...: polls COMMAND (a function or program) every 50 ms
until_true() {
  local limit=$(( $1 * 20 ))
  shift
  for _ in $(seq "$limit"); do "$@" && return 0; sleep 0.05; done
  return 1
}
status_is() { property PlaybackStatus | grep -q "'$1'"; }
position_below() { local p; p=$(position_ms); [ -n "$p" ] && [ "$p" -lt "$1" ]; }
position_above() { local p; p=$(position_ms); [ -n "$p" ] && [ "$p" -gt "$1" ]; }
geometry_is() { xdotool getwindowgeometry "$wid" | grep -q "Geometry: $1"; }
visible_window() { xdotool search --all --onlyvisible --pid "$pid" --name "$1" 2>/dev/null | head -1; }
no_visible_window() { [ -z "$(visible_window "$1")" ]; }
menu_open() {
  local w
  for w in $(xdotool search --all --onlyvisible --pid "$pid" --name '' 2>/dev/null); do
    xprop -id "$w" _NET_WM_WINDOW_TYPE 2>/dev/null | grep -q POPUP_MENU && return 0
  done
  return 1
}
ctl() { playerctl -p corvane "$@" 2>&1; }
ctl_is() { [ "$(playerctl -p corvane "$1" 2>/dev/null)" = "$2" ]; }
ctl_position_is() {  # whole seconds, and at least the given microseconds past them
  local p
  p=$(playerctl -p corvane position 2>/dev/null)
  [ "${p%%.*}" = "$1" ] && [ "$((10#${p#*.}))" -ge "${2:-0}" ]
}
: >"$shots/stderr.log"

# 7. The command line: usage, version and errors never reach a running player.
out=$("$corvane" --help 2>&1); status=$?
[ $status -eq 0 ] && [[ $out == *"Usage: corvane"* ]] && echo "ok: --help prints the usage" ||
  fail "--help: status $status, printed: $out"
out=$("$corvane" -h 2>&1); [ $? -eq 0 ] && [[ $out == *"Usage: corvane"* ]] || fail "-h: $out"
out=$("$corvane" --version 2>/dev/null); status=$?
[ $status -eq 0 ] && [[ $out =~ ^corvane\ [0-9]+\.[0-9]+ ]] && echo "ok: --version prints $out" ||
  fail "--version: status $status, printed: $out"
settings 0 0
start -sbs "$fixtures/sbs-solid.mp4"
wait_property PlaybackStatus "'Playing'" || fail "the single-instance player does not play"
for args in "--bogus $fixtures/sbs.mp4" "-sbs" "-SBS $fixtures/sbs.mp4"; do
  # shellcheck disable=SC2086
  err=$("$corvane" $args 2>&1 >/dev/null); status=$?
  [ $status -eq 2 ] && [[ $err == corvane:* ]] && echo "ok: '$args' is an error (2): ${err%%$'\n'*}" ||
    fail "'$args': status $status, standard error: $err"
done
"$corvane" --help >/dev/null 2>&1 || fail "--help beside a running player failed"
property PlaybackStatus | grep -q "'Playing'" && property Metadata | grep -q 'sbs-solid.mp4' &&
  echo "ok: the running player played on, untouched" || fail "the running player was disturbed"

# 8. A path that does not exist is handed over too; the running player says
# so (a second player would still be running when the limit ends it: 124).
second_status=$(cd /tmp && timeout 20 "$corvane" no-such-film.mkv >/dev/null 2>&1; echo $?)
[ "$second_status" -eq 0 ] && echo "ok: the second start handed a missing file over and ended" ||
  fail "the second start with a missing file ended with $second_status"
box=
for _ in $(seq 200); do
  box=$(xdotool search --all --pid "$pid" --name '^Information$' 2>/dev/null | head -1)
  [ -n "$box" ] && break
  sleep 0.05
done
if [ -n "$box" ]; then
  echo "ok: the running player shows the cannot-play message"
  import -window "$box" "$shots/8-missing-file.png" 2>/dev/null
  xdotool windowfocus --sync "$box" key Return 2>/dev/null
else
  fail "the running player shows no message for the missing file"
fi
stop

# 1. Keys in full screen: view modes, swap, rate; eye separation in every menu.
settings 1 1
start -sbs "$fixtures/sbs-solid.mp4"
main_wid=$wid
fs=
for _ in $(seq 300); do
  fs=$(xdotool search --all --onlyvisible --pid "$pid" --name '^Full screen' 2>/dev/null | head -1)
  [ -n "$fs" ] && break
  sleep 0.05
done
if [ -n "$fs" ]; then
  wid=$fs
  key ctrl+t; shot 1-full-screen-left-part $left
  key ctrl+y; shot 1-full-screen-right-part $right
  key ctrl+s; shot 1-full-screen-swapped $left
  key ctrl+s
  key ctrl+Up
  wait_property Rate "1.1" && echo "ok: Ctrl+Up in full screen raised the rate to 1.1" ||
    fail "Ctrl+Up did nothing in full screen"
  key ctrl+l
  wait_property Rate "1.0" || fail "Ctrl+L did not reset the rate in full screen"
  key Escape
fi
[ -n "$fs" ] || fail "the clip did not open full screen"
wid=$main_wid
stop

# 2, 3. The end: play again from the start; Left moves the time with the
# picture; a rate set after the end holds for the replay, without criticals.
settings 0 1
start -sbs "$fixtures/sbs.mp4"
if wait_property PlaybackStatus "'Playing'" && until_true 20 status_is Stopped; then
  echo "ok: MPRIS says Stopped at the end"
  key Left
  until_true 10 position_below 2500 && echo "ok: Left after the end went back to $(position_ms) ms" ||
    fail "Left after the end left the position at $(position_ms) ms"
  key ctrl+Up
  key space
  wait_property PlaybackStatus "'Playing'" && echo "ok: Space after the end plays again" ||
    fail "Space after the end did not play"
  wait_property Rate "1.1" && echo "ok: the rate set after the end holds for the replay" ||
    fail "the rate set after the end is lost"
else
  fail "sbs.mp4 did not play to its end"
fi
if grep -q 'CRITICAL' "$shots/stderr.log"; then
  fail "criticals: $(grep CRITICAL "$shots/stderr.log" | head -3)"
else
  echo "ok: no criticals"
fi
stop

# 4. Open URL... cancelled: the film plays on.
start -sbs "$fixtures/sbs-solid.mp4"
wait_property PlaybackStatus "'Playing'" || fail "sbs-solid.mp4 does not play"
xdotool mousemove --window "$wid" 27 10 click 1
until_true 10 menu_open || fail "the File menu did not open"
# Open File, Open Blu-Ray, Open DVD, Open URL...
xdotool key Down Down Down Down Return
until_true 10 visible_window 'URL' >/dev/null
dialog=$(visible_window 'URL')
if [ -n "$dialog" ]; then
  xdotool windowfocus --sync "$dialog" key Escape 2>/dev/null
  until_true 10 no_visible_window 'URL' || fail "the Open URL dialog did not close"
  property Metadata | grep -q 'sbs-solid.mp4' && property PlaybackStatus | grep -q "'Playing'" &&
    echo "ok: a cancelled Open URL leaves the film playing" || fail "a cancelled Open URL let the film go"
else
  fail "File > Open URL... showed no dialog"
fi

# 5. A stream whose server cannot serve byte ranges: a seek is refused, the
# film plays on, MPRIS says it cannot seek.
http_log="$shots/http.log"
python3 -m http.server 0 --bind 127.0.0.1 --directory "$fixtures" >"$http_log" 2>&1 &
server=$!
port=
for _ in $(seq 200); do
  port=$(sed -n 's/.*port \([0-9]*\).*/\1/p' "$http_log" | head -1)
  [ -n "$port" ] && break
  sleep 0.05
done
mpris org.mpris.MediaPlayer2.Player.OpenUri "http://127.0.0.1:$port/sbs-solid.mp4" >/dev/null
if wait_property Metadata "127.0.0.1:$port" && wait_property PlaybackStatus "'Playing'"; then
  before=$(position_ms)
  playerctl -p corvane position 10 2>/dev/null
  wait_property CanSeek false && echo "ok: MPRIS CanSeek is false after the refused seek" ||
    fail "CanSeek stayed true"
  until_true 10 position_above "$((before + 1000))"
  after=$(position_ms)
  [ "$after" -gt "$((before + 500))" ] && [ "$after" -lt 9000 ] &&
    property PlaybackStatus | grep -q "'Playing'" &&
    echo "ok: the stream plays on (${before} -> ${after} ms)" ||
    fail "the stream froze or jumped (${before} -> ${after} ms)"
  key space
  wait_property PlaybackStatus "'Paused'" && echo "ok: Space still pauses it" || fail "Space no longer works"
else
  fail "the URL did not open"
fi
kill "$server" 2>/dev/null
stop

# 6. A film after a sound-only file gets a picture area again.
start "$fixtures/audio.mp3"
until_true 10 geometry_is 513x ||
  fail "the sound-only window did not shrink"
mpris org.mpris.MediaPlayer2.Player.OpenUri "file://$fixtures/sbs-solid.mp4" >/dev/null
wait_property Metadata "sbs-solid.mp4" || fail "the film did not open after the sound-only file"
until_true 10 geometry_is 854x &&
  echo "ok: the film got its picture area back" ||
  fail "the window stays $(xdotool getwindowgeometry "$wid" | sed -n 's/ *Geometry: //p')"
shot_at 6-film-after-sound 0.25 $left
stop

# MPRIS as playerctl and a desktop's media controls read it.
start -2d "$fixtures/sbs-solid.mp4"
playerctl -l 2>/dev/null | grep -qx corvane && echo "ok: playerctl lists corvane" ||
  fail "playerctl -l: $(playerctl -l 2>&1)"
until_true 10 ctl_is status Playing && echo "ok: playerctl status Playing" || fail "status: $(ctl status)"
url=$(ctl metadata xesam:url)
[ "$url" = "file://$fixtures/sbs-solid.mp4" ] && echo "ok: xesam:url $url" || fail "xesam:url is $url"
ctl pause
until_true 10 ctl_is status Paused || fail "pause: $(ctl status)"
ctl position 10
until_true 10 ctl_position_is 10 && echo "ok: absolute position 10 s" ||
  fail "position after 'position 10': $(ctl position)"
ctl position 0.4+
until_true 10 ctl_position_is 10 350000 && echo "ok: a +0.4 s seek moved to $(ctl position)" ||
  fail "+0.4 s left the position at $(ctl position)"
ctl position 3-
until_true 10 ctl_position_is 7 && echo "ok: relative -3 s" || fail "-3 s left the position at $(ctl position)"
ctl volume 0.5
until_true 10 ctl_is volume 0.500000 && echo "ok: volume 0.5" || fail "volume: $(ctl volume)"
mpris org.freedesktop.DBus.Properties.Set org.mpris.MediaPlayer2.Player Rate '<1.5>' >/dev/null
wait_property Rate "1.5" && echo "ok: a client set the rate to 1.5" || fail "Rate stayed $(property Rate)"
property MaximumRate | grep -q '4\.0' && property MinimumRate | grep -q '0\.1' &&
  echo "ok: the rate's bounds" || fail "rate bounds: $(property MinimumRate) $(property MaximumRate)"
ctl play
until_true 10 ctl_is status Playing || fail "play: $(ctl status)"
ctl stop
until_true 10 ctl_is status Stopped && echo "ok: stop leaves Stopped" || fail "after stop: $(ctl status)"
ctl play
until_true 10 ctl_is status Playing && echo "ok: play after stop" || fail "play after stop: $(ctl status)"
schemes=$(mpris org.freedesktop.DBus.Properties.Get org.mpris.MediaPlayer2 SupportedUriSchemes)
[[ $schemes == *"'file', 'http', 'https'"* ]] && echo "ok: file, http and https schemes" ||
  fail "schemes: $schemes"
stop

# A playlist from the command line, moved through over MPRIS; kept at the end.
list="$shots/two.pl3"
printf '[Default]\r\nFiles=2\r\nFile0=%s\r\nType0=1\r\nFile1=%s\r\nType1=0\r\n\r\n' \
  "$fixtures/sbs-solid.mp4" "$fixtures/2d.mp4" >"$list"
rm -f "$XDG_CONFIG_HOME/corvane/Playlist.pl3"
settings 0 1
printf 'SavePlaylist=1\nLoadPlaylist=1\n' >>"$XDG_CONFIG_HOME/corvane/zuvide.ini"
start "$list"
wait_property Metadata "sbs-solid.mp4" || fail "the playlist's first entry did not play"
property CanGoNext | grep -q true && property CanGoPrevious | grep -q false &&
  echo "ok: at the first entry CanGoNext, not CanGoPrevious" ||
  fail "at the first entry: $(property CanGoNext) $(property CanGoPrevious)"
ctl next
wait_property Metadata "2d.mp4" && echo "ok: Next played the second entry" ||
  fail "Next left $(ctl metadata xesam:url)"
wait_property CanGoNext false && property CanGoPrevious | grep -q true &&
  echo "ok: at the last entry CanGoPrevious, not CanGoNext" ||
  fail "at the last entry: $(property CanGoNext) $(property CanGoPrevious)"
ctl previous
wait_property Metadata "sbs-solid.mp4" && echo "ok: Previous went back" || fail "Previous left $(ctl metadata xesam:url)"
stop
kept="$XDG_CONFIG_HOME/corvane/Playlist.pl3"
[ "$(grep -c '^File[01]=' "$kept" 2>/dev/null)" = 2 ] && grep -q $'^Files=2\r$' "$kept" &&
  echo "ok: the playlist was kept at the end" || fail "kept playlist: $(cat -A "$kept" 2>&1 | head -3)"
start
wait_property CanGoNext true && echo "ok: the kept playlist was loaded at start" ||
  fail "no kept playlist at start: $(property CanGoNext)"
# Options > Playlist puts the playlist against the main window's right edge;
# dragging the main window by its picture carries the playlist along.
position_of() { xdotool getwindowgeometry "$1" | sed -n 's/ *Position: \([0-9]*,[0-9]*\).*/\1/p'; }
xdotool mousemove --window "$wid" 60 10 click 1
until_true 10 menu_open || fail "the Options menu did not open"
xdotool mousemove --window "$wid" 113 155 click 1
until_true 10 visible_window '^Playlist$' || fail "Options > Playlist showed no playlist"
playlist=$(visible_window '^Playlist$')
main_at=$(position_of "$wid") list_at=$(position_of "$playlist")
main_x=${main_at%,*} main_y=${main_at#*,}
[ "$list_at" = "$((main_x + 854)),$main_y" ] && echo "ok: the playlist shows at $list_at" ||
  fail "the playlist is at $list_at beside the main window at $main_at"
xdotool mousemove $((main_x + 400)) $((main_y + 300)) mousedown 1 \
  mousemove $((main_x + 420)) $((main_y + 310)) mousemove $((main_x + 460)) $((main_y + 330)) \
  mousemove $((main_x + 500)) $((main_y + 350)) mouseup 1
moved_to() { [ "$(position_of "$wid")" = "$((main_x + 100)),$((main_y + 50))" ]; }
until_true 10 moved_to && echo "ok: the main window was dragged to $(position_of "$wid")" ||
  fail "the main window is at $(position_of "$wid") after a drag by 100,50 from $main_at"
[ "$(position_of "$playlist")" = "$((main_x + 954)),$((main_y + 50))" ] &&
  echo "ok: the glued playlist moved along to $(position_of "$playlist")" ||
  fail "the playlist stayed at $(position_of "$playlist")"
import -window root "$shots/7-dragged-with-playlist.png" 2>/dev/null
stop

# 9. The update check at start: a server that never answers holds up neither
# the film nor the end; one that names a newer version says so in a box
# while the film plays on.
printf '[Settings]\nVolume=100\nVideoModeOutput=0\nFullScreenMode=0\nMultiInstance=1\nUpdates=1\n' \
  >"$XDG_CONFIG_HOME/corvane/zuvide.ini"
silent_log="$shots/update-silent.log"
python3 -c '
import socket, sys, time
server = socket.socket()
server.bind(("127.0.0.1", 0))
server.listen(4)
print(server.getsockname()[1], flush=True)
server.settimeout(60)
held, end = [], time.time() + 60
while time.time() < end and len(held) < 4:
    try:
        held.append(server.accept()[0])
        print("accepted", flush=True)
    except socket.timeout:
        break
' >"$silent_log" 2>&1 &
silent=$!
until_true 10 grep -q '^[0-9]' "$silent_log"
CORVANE_UPDATE_URL="http://127.0.0.1:$(head -1 "$silent_log")/u.ini" start -sbs "$fixtures/sbs-solid.mp4"
until_true 10 grep -q accepted "$silent_log" && echo "ok: the check at start asked the server" ||
  fail "the check at start never connected"
wait_property PlaybackStatus "'Playing'" && echo "ok: the film plays while the check waits" ||
  fail "the film does not play while the check waits"
shot_at 9-film-during-check 0.25 $left
ended_at=$(date +%s%N)
stop
ended_ms=$(( ($(date +%s%N) - ended_at) / 1000000 ))
[ "$ended_ms" -lt 5000 ] && echo "ok: the player ended in $ended_ms ms with the check running" ||
  fail "the running check held up the end for $ended_ms ms"
kill "$silent" 2>/dev/null

updates=$(mktemp -d)
mkdir -p "$updates/downloads"
printf '1700\nSharper pictures\n' >"$updates/downloads/Tavvoplayerupdate.ini"
update_log="$shots/update-http.log"
python3 -m http.server 0 --bind 127.0.0.1 --directory "$updates" >"$update_log" 2>&1 &
update_server=$!
until_true 10 grep -q 'port [0-9]' "$update_log"
port=$(sed -n 's/.*port \([0-9]*\).*/\1/p' "$update_log" | head -1)
CORVANE_UPDATE_URL="http://127.0.0.1:$port/downloads/Tavvoplayerupdate.ini" \
  start -sbs "$fixtures/sbs-solid.mp4"
if until_true 20 visible_window '^Updates$' >/dev/null; then
  import -window "$(visible_window '^Updates$')" "$shots/9-new-version.png" 2>/dev/null
  echo "ok: the check at start shows the new version"
  wait_property PlaybackStatus "'Playing'" && echo "ok: the film plays beside the box" ||
    fail "the film stopped for the box"
else
  fail "no box for version 1700 (see $update_log)"
fi
# The box neither blocks the main window nor keeps the player running.
"$close_window" "$wid"
if until_true 10 eval '! kill -0 "$pid" 2>/dev/null'; then
  echo "ok: closing the main window ends the player"
else
  fail "the player runs on after its main window closed"
  kill "$pid"
fi
wait "$pid"
pid=
kill "$update_server" 2>/dev/null
rm -rf "$updates"

[ "$failures" -eq 0 ] && echo "all passed; screenshots in $shots"
exit $((failures > 0))
