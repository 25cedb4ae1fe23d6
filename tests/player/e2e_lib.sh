# Helpers of the end-to-end scripts, sourced after they set $probe, $shots
# and their own variables: a private settings folder, the player's process
# and window, screenshots checked by colour, keys, and MPRIS over gdbus.
export XDG_CONFIG_HOME=$(mktemp -d)
pid=
cleanup() {
  [ -n "$pid" ] && kill "$pid" 2>/dev/null
  rm -rf "$XDG_CONFIG_HOME"
}
trap cleanup EXIT
failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }

# waits up to 20 s for a window of the player's process
wait_window() {
  local id
  for _ in $(seq 400); do
    id=$(xdotool search --all --pid "$pid" --name '^Tavvo-Video Player$' 2>/dev/null | head -1)
    [ -n "$id" ] && xdotool getwindowgeometry "$id" >/dev/null 2>&1 && { echo "$id"; return 0; }
    sleep 0.05
  done
  return 1
}

# near R G B EXPECTED_R EXPECTED_G EXPECTED_B: each within 24
near() {
  local d
  for i in 0 1 2; do
    d=$(( ${1} - ${4} )); d=${d#-}
    [ "$d" -le 24 ] || return 1
    shift
  done
  return 0
}

# shot NAME FX R G B: screenshots of the window until the video area shows
# that colour at FX of its width, half way down (up to 15 s); the last one
# stays as NAME.png
shot_at() {
  local name=$1 fx=$2 colour
  for _ in $(seq 60); do
    import -window "$wid" "$shots/$name.png" 2>/dev/null &&
      colour=$("$probe" "$shots/$name.png" "$fx" 0.45 24 24) &&
      near $colour "$3" "$4" "$5" && { echo "ok: $name shows $colour at $fx"; return 0; }
    sleep 0.25
  done
  fail "$name: the video area shows ${colour:-nothing} at $fx, not $3 $4 $5 (see $shots/$name.png)"
  return 1
}
shot() { shot_at "$1" 0.5 "$2" "$3" "$4"; }

key() {
  xdotool windowfocus --sync "$wid" 2>/dev/null
  xdotool key --clearmodifiers "$1"
}

# MPRIS over the session bus.
mpris() {
  gdbus call --session --dest org.mpris.MediaPlayer2.corvane --object-path /org/mpris/MediaPlayer2 \
    --method "$@" 2>&1
}
property() { mpris org.freedesktop.DBus.Properties.Get org.mpris.MediaPlayer2.Player "$1"; }
# position: whole seconds from "(<int64 12345678>,)"
position() { property Position | sed -n 's/.*int64 \([0-9]*\).*/\1/p' | awk '{ print int($1 / 1000000) }'; }
# wait_property NAME TEXT: up to 10 s for the property's reply to contain TEXT
wait_property() {
  local reply
  for _ in $(seq 200); do
    reply=$(property "$1")
    case $reply in *"$2"*) return 0 ;; esac
    sleep 0.05
  done
  echo "$1 is $reply" >&2
  return 1
}
