#!/usr/bin/env bash
# Corvane end to end, as a user would, inside scripts/test-session: start it
# on a side-by-side clip whose halves are two solid colours, press the
# view-mode keys, read the video area's colour off screenshots of the window,
# close the window and read the settings file; then a sound-only file.
#   corvane_e2e.sh CORVANE PIXEL_PROBE CLOSE_WINDOW CURSOR_PROBE FIXTURES SHOTS_DIR
set -uo pipefail
corvane=$1 probe=$2 close_window=$3 cursor_probe=$4 fixtures=$5 shots=$6
mkdir -p "$shots"
rm -f "$shots"/*.png
. "$(dirname "$0")/e2e_lib.sh"

# Left half 224,64,32, right half 32,96,224; red/cyan monochrome shows the
# left luma in red and the right luma in green and blue.
left="224 64 32" right="32 96 224"
mono="108 91 91"

# Windowed first: "Start files in fullscreen" off.
mkdir -p "$XDG_CONFIG_HOME/corvane"
printf '[Settings]\nVolume=100\nVideoModeOutput=0\nFullScreenMode=0\nMultiInstance=1\nVideoDecoder=-1\n' \
  >"$XDG_CONFIG_HOME/corvane/zuvide.ini"
"$corvane" -sbs "$fixtures/sbs-solid.mp4" &
pid=$!
wid=$(wait_window) || { fail "no player window"; exit 1; }
shot_at 0-original 0.25 $left && shot_at 0-original 0.75 $right
key ctrl+t; shot 1-left-part $left
key ctrl+y; shot 2-right-part $right
key ctrl+s; shot 3-right-part-swapped $left
key ctrl+s; shot 4-right-part-unswapped $right
key ctrl+o; shot 5-red-cyan-monochrome $mono
# A tall window keeps the picture's shape: black bars above and below it.
key ctrl+q
xdotool windowsize "$wid" 513 800  # the narrowest the window gets
tall=
for _ in $(seq 60); do
  import -window "$wid" "$shots/5a-tall-window.png" 2>/dev/null &&
    bar=$("$probe" "$shots/5a-tall-window.png" 0.25 0.15 24 24) &&
    middle=$("$probe" "$shots/5a-tall-window.png" 0.25 0.45 24 24) &&
    near $bar 0 0 0 && near $middle $left && { tall=1; break; }
  sleep 0.25
done
[ -n "$tall" ] && echo "ok: a tall window shows the picture at its shape, with bars" ||
  fail "a tall window: ${bar:-nothing} above the picture, ${middle:-nothing} in it (see $shots/5a-tall-window.png)"
xdotool windowsize "$wid" 854 560
key ctrl+o

# The launcher entry over the session bus.
launcher_log="$shots/launcher-entry.log"
dbus-monitor --session "type='signal',interface='com.canonical.Unity.LauncherEntry'" >"$launcher_log" 2>&1 &
monitor=$!
wait_property PlaybackStatus "'Playing'" && echo "ok: MPRIS shows Playing" || fail "MPRIS is not Playing"
key space
wait_property PlaybackStatus "'Paused'" && echo "ok: Space pauses" || fail "Space did not pause"
key space
wait_property PlaybackStatus "'Playing'" && echo "ok: Space plays again" || fail "Space did not play"
mpris org.mpris.MediaPlayer2.Player.PlayPause >/dev/null
if wait_property PlaybackStatus "'Paused'"; then
  paused_at=$(position)
  echo "ok: PlayPause over MPRIS paused at ${paused_at}s"
  mpris org.mpris.MediaPlayer2.Player.PlayPause >/dev/null
  wait_property PlaybackStatus "'Playing'" && echo "ok: PlayPause over MPRIS plays again" ||
    fail "the second PlayPause did not play"
  mpris org.mpris.MediaPlayer2.Player.Seek 10000000 >/dev/null
  moved=
  for _ in $(seq 200); do
    now=$(position)
    [ -n "$now" ] && [ "$now" -ge $((paused_at + 9)) ] && { moved=$now; break; }
    sleep 0.05
  done
  [ -n "$moved" ] && echo "ok: Seek +10 s over MPRIS moved from ${paused_at}s to ${moved}s" ||
    fail "Seek +10 s did not move the position from ${paused_at}s"
else
  fail "PlayPause over MPRIS did not pause"
fi
# The seek bar: a press, a drag and a release on it (the bar lies at the
# window's bottom, centred: its 180 pixels start near x 283 in 854).
xdotool mousemove --window "$wid" 300 540 mousedown 1 mousemove --window "$wid" 350 540 \
  mousemove --window "$wid" 400 540 mouseup 1
sought=
for _ in $(seq 200); do
  now=$(position)
  [ -n "$now" ] && [ "$now" -ge 19 ] && [ "$now" -le 25 ] && { sought=$now; break; }
  sleep 0.05
done
[ -n "$sought" ] && echo "ok: dragging the seek bar moved to ${sought}s" ||
  fail "dragging the seek bar to two thirds left the position at $(position)s"
# Seek by -5 s is the taskbar's back button: five seconds before the bar.
before=$(position)
mpris org.mpris.MediaPlayer2.Player.Seek -- -5000000 >/dev/null
back=
for _ in $(seq 200); do
  now=$(position)
  [ -n "$now" ] && [ "$now" -le $((before - 3)) ] && [ "$now" -ge $((before - 7)) ] && { back=$now; break; }
  sleep 0.05
done
[ -n "$back" ] && echo "ok: Seek -5 s over MPRIS went back from ${before}s to ${back}s" ||
  fail "Seek -5 s left the position at $(position)s (from ${before}s)"
# With an empty playlist Next has nowhere to go: it says so and changes nothing.
property CanGoNext | grep -q false && echo "ok: CanGoNext is false" || fail "CanGoNext is not false"
mpris org.mpris.MediaPlayer2.Player.Next >/dev/null
wait_property PlaybackStatus "'Playing'" || fail "Next stopped the clip"
progress=
for _ in $(seq 200); do
  progress=$(grep -A12 'member=Update' "$launcher_log" | grep -A1 '"progress"' |
    sed -n 's/.*double \([0-9.e+-]*\).*/\1/p' | awk '$1 > 0' | tail -1)
  [ -n "$progress" ] && break
  sleep 0.05
done
kill "$monitor" 2>/dev/null
[ -n "$progress" ] && echo "ok: the launcher entry carries progress $progress" ||
  fail "no launcher-entry progress above 0 (see $launcher_log)"
# A dock that starts later asks the launcher entry for its state.
query=$(gdbus call --session --dest org.mpris.MediaPlayer2.corvane \
  --object-path /com/canonical/unity/launcherentry/corvane \
  --method com.canonical.Unity.LauncherEntry.Query 2>&1)
case $query in
  *application://corvane.desktop*"'progress-visible': <true>"*) echo "ok: Query answers $query" ;;
  *) fail "Query answered $query" ;;
esac
# The overlay sits on the window's icon, which X11 taskbars show.
icon=$(xprop -id "$wid" _NET_WM_ICON 2>&1)
case $icon in *"Icon ("*) echo "ok: the window carries its icon with the overlay" ;; *)
  fail "the main window has no _NET_WM_ICON" ;; esac
"$close_window" "$wid"
for _ in $(seq 200); do kill -0 "$pid" 2>/dev/null || break; sleep 0.05; done
if kill -0 "$pid" 2>/dev/null; then
  fail "the player did not end after its window was closed"
else
  wait "$pid" || fail "the player ended with status $?"
fi
pid=
ini="$XDG_CONFIG_HOME/corvane/zuvide.ini"
grep -qx 'VideoModeOutput=8' "$ini" || fail "zuvide.ini has no VideoModeOutput=8: $(cat "$ini" 2>&1)"
grep -qx 'Volume=100' "$ini" || fail "zuvide.ini has no Volume=100"

# The next start restores red/cyan monochrome.
"$corvane" -sbs "$fixtures/sbs-solid.mp4" &
pid=$!
wid=$(wait_window) || { fail "no player window at the second start"; exit 1; }
shot 6-restored-monochrome $mono
"$close_window" "$wid"
wait "$pid"
pid=

# Full screen: on at the first start, so the clip opens in it. The pointer
# hides after two seconds without movement; Esc comes back to the window,
# a double-click on the video goes full screen and another one back.
rm -f "$XDG_CONFIG_HOME/corvane/zuvide.ini"
"$corvane" -sbs "$fixtures/sbs-solid.mp4" &
pid=$!
wid=$(wait_window) || { fail "no player window for full screen"; exit 1; }
root_size=$(xdotool getdisplaygeometry | tr ' ' x)
full_screen_ids() { xdotool search --all --onlyvisible --pid "$pid" --name '^Full screen' 2>/dev/null; }
# full_screen_window: the id of the visible, screen-sized full-screen window (up to 15 s)
full_screen_window() {
  local id
  for _ in $(seq 300); do
    id=$(full_screen_ids | head -1)
    [ -n "$id" ] && [ "$(xdotool getwindowgeometry "$id" | sed -n 's/ *Geometry: //p')" = "$root_size" ] &&
      { echo "$id"; return 0; }
    sleep 0.05
  done
  return 1
}
# no_full_screen: waits up to 15 s for the full-screen window to go
no_full_screen() {
  for _ in $(seq 300); do
    [ -z "$(full_screen_ids)" ] && return 0
    sleep 0.05
  done
  return 1
}
if fs=$(full_screen_window); then
  echo "ok: the clip opened full screen ($root_size)"
  wid_main=$wid wid=$fs
  shot_at 8-full-screen 0.25 $left
  if [ "$cursor_probe" = none ]; then
    echo "skipped: the pointer check (built without libxfixes-dev)"
  else
    xdotool mousemove 300 300 sleep 0.1 mousemove 320 310
    pointer=
    for _ in $(seq 100); do
      pointer=$("$cursor_probe")
      [ "$pointer" = blank ] && break
      sleep 0.05
    done
    [ "$pointer" = blank ] && echo "ok: the pointer hid in full screen" ||
      fail "the pointer is still $pointer five seconds after the last movement in full screen"
    xdotool mousemove 330 320
    for _ in $(seq 100); do
      pointer=$("$cursor_probe")
      [ "$pointer" = shown ] && break
      sleep 0.05
    done
    [ "$pointer" = shown ] && echo "ok: moving shows the pointer" ||
      fail "moving the mouse did not show the pointer"
  fi
  # The pointer at the bottom brings the control bar, in its own colours.
  root_height=${root_size#*x}
  xdotool mousemove 640 $((root_height - 12)) sleep 0.1 mousemove 642 $((root_height - 10))
  fy=$(awk "BEGIN { print ($root_height - 3) / $root_height }")
  bar=
  for _ in $(seq 60); do
    import -window "$fs" "$shots/10-full-screen-bar.png" 2>/dev/null &&
      bar=$("$probe" "$shots/10-full-screen-bar.png" 0.5 "$fy" 6 2) && near $bar 32 33 36 && break
    bar=
    sleep 0.25
  done
  [ -n "$bar" ] && echo "ok: the control bar shows in full screen in its own colour ($bar)" ||
    fail "no control bar in its colour at the bottom of the full screen (see $shots/10-full-screen-bar.png)"
  key Escape
  wid=$wid_main
  if no_full_screen; then
    echo "ok: Esc left full screen"
    shot_at 9-back-from-full-screen 0.25 $left
    # The menu bar the full-screen video uncovered is repainted a moment later.
    menu=
    for _ in $(seq 60); do
      import -window "$wid" "$shots/9-back-from-full-screen.png" 2>/dev/null &&
        menu=$("$probe" "$shots/9-back-from-full-screen.png" 0.02 0.01 4 4) && near $menu 38 39 42 && break
      menu=
      sleep 0.25
    done
    [ -n "$menu" ] && echo "ok: the menu bar shows again ($menu)" ||
      fail "no menu bar after leaving full screen (see $shots/9-back-from-full-screen.png)"
    xdotool mousemove --window "$wid" 200 200 click --repeat 2 --delay 80 1
    if fs=$(full_screen_window); then
      echo "ok: a double-click on the video went full screen"
      xdotool mousemove 200 200 click --repeat 2 --delay 80 1
      no_full_screen && echo "ok: a double-click in full screen came back" ||
        fail "a double-click in full screen did not come back"
    else
      fail "a double-click on the video did not go full screen"
    fi
  else
    fail "Esc did not leave full screen"
  fi
else
  fail "the clip did not open full screen"
fi
"$close_window" "$wid"
wait "$pid"
pid=

# Sound only: the window takes its minimum size, the menu and the control
# bar (about 64 pixels; 90 with a title bar and borders).
"$corvane" "$fixtures/audio.mp3" &
pid=$!
wid=$(wait_window) || { fail "no player window for the sound-only file"; exit 1; }
geometry=
for _ in $(seq 100); do
  geometry=$(xdotool getwindowgeometry "$wid" | sed -n 's/ *Geometry: //p')
  case $geometry in 513x[5-7][0-9]) break ;; esac
  sleep 0.05
done
import -window "$wid" "$shots/7-sound-only.png"
case $geometry in
  513x[5-7][0-9]) echo "ok: sound only, window $geometry" ;;
  *) fail "sound only: window $geometry, not 513 wide and only menu and bar high" ;;
esac
"$close_window" "$wid"
wait "$pid"
pid=

# One instance: with "Allow multiple player instances" off a second start
# hands its file to the running player and ends.
printf '[Settings]\nVolume=100\nVideoModeOutput=0\nFullScreenMode=0\nMultiInstance=0\nVideoDecoder=-1\n' \
  >"$XDG_CONFIG_HOME/corvane/zuvide.ini"
"$corvane" -sbs "$fixtures/sbs-solid.mp4" &
pid=$!
wid=$(wait_window) || { fail "no player window for the single-instance check"; exit 1; }
wait_property Metadata "sbs-solid.mp4" || fail "MPRIS metadata does not name sbs-solid.mp4"
(cd "$fixtures" && exec "$corvane" -2d audio.mp3) &
second=$!
for _ in $(seq 200); do kill -0 "$second" 2>/dev/null || break; sleep 0.05; done
if kill -0 "$second" 2>/dev/null; then
  fail "the second start did not end"
  kill "$second"
else
  wait "$second" && echo "ok: the second start handed its file over and ended" ||
    fail "the second start ended with status $?"
  wait_property Metadata "audio.mp3" && echo "ok: the running player opened the handed-over file" ||
    fail "the running player did not open audio.mp3"
fi
"$close_window" "$wid"
wait "$pid"
pid=

[ "$failures" -eq 0 ] && echo "all passed; screenshots in $shots"
exit $((failures > 0))
