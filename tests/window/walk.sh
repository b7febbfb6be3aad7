#!/usr/bin/env bash
# Walks the real program on a virtual screen by keys (see README.md).
#
#   walk.sh prepare [N]            a store with N products (300), kept as a template
#   walk.sh start WxH light|dark [N]   a copy of the template, Xvfb, openbox, Lumbrisk
#   walk.sh scan CODE              a scanner: the code 2 ms a key from one process, then Enter
#   walk.sh type TEXT MS           a person: TEXT at MS ms a key ("\n" is Enter)
#   walk.sh key K [K...]           xdotool key names (Return, F9, alt+Left, ctrl+2, Tab)
#   walk.sh shot NAME              the screen as $LUMBRISK_WALK_DIR/shots/NAME.png
#   walk.sh lines [saved]          the open bills' lines and the saved bills' count (with saved, their lines), from the store
#   walk.sh restart                the program again on the same home and screen
#   walk.sh stop                   ends what start started
#
# LUMBRISK_WALK_DISPLAY (:23), LUMBRISK_WALK_DIR (/tmp/lumbrisk-walk-<display>),
# LUMBRISK_BUILD_DIR (the checkout's build/). The cloud is used only by
# prepare, under the build folder's cloud.lock (LUMBRISK_CLOUD_LOCK), and
# stopped after.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)"
here="$root/tests/window"
display="${LUMBRISK_WALK_DISPLAY:-:23}"
dir="${LUMBRISK_WALK_DIR:-/tmp/lumbrisk-walk-${display#:}}"
build="${LUMBRISK_BUILD_DIR:-$root/build}"
program="$build/runner/Lumbrisk"
# The cloud keeps its state in the build folder: its lock goes beside it.
lock="${LUMBRISK_CLOUD_LOCK:-$build/cloud.lock}"
export DISPLAY="$display"
# The walk's PIN and owner password (a store made only for walking).
pin=2580
password=walkpass77

say() { echo "walk: $*" >&2; }

alive() { [ -f "$1" ] && kill -0 "$(cat "$1")" 2>/dev/null; }

# Xvfb at SIZE with openbox; the pids go to $dir/run.
start_screen() {
  local size="$1"
  mkdir -p "$dir/run"
  if alive "$dir/run/xvfb.pid"; then
    say "a screen already runs on $display (walk.sh stop first)"
    exit 1
  fi
  Xvfb "$display" -screen 0 "${size}x24" -nolisten tcp >"$dir/run/xvfb.log" 2>&1 &
  echo $! >"$dir/run/xvfb.pid"
  for _ in $(seq 50); do
    xdpyinfo >/dev/null 2>&1 && break
    sleep 0.1
  done
  openbox >"$dir/run/openbox.log" 2>&1 &
  echo $! >"$dir/run/openbox.pid"
  sleep 0.5
}

# The program with HOME at $dir/home (its data and settings under it) and a
# runtime folder of its own, so copies run by others on this machine are not
# taken for this one.
start_program() {
  mkdir -p "$dir/run/runtime"
  chmod 700 "$dir/run/runtime"
  (
    cd "$dir"
    env -u XDG_DATA_HOME -u XDG_CONFIG_HOME -u LOCALAPPDATA -u APPDATA \
      HOME="$dir/home" XDG_RUNTIME_DIR="$dir/run/runtime" \
      "$program" >"$dir/run/program.log" 2>&1 &
    echo $! >"$dir/run/program.pid"
  )
  for _ in $(seq 900); do
    if xdotool search --onlyvisible --pid "$(cat "$dir/run/program.pid")" >/dev/null 2>&1; then
      sleep 1
      return 0
    fi
    sleep 0.1
  done
  say "the program showed no window (see $dir/run/program.log)"
  exit 1
}

stop_all() {
  local name
  for name in program openbox xvfb; do
    if alive "$dir/run/$name.pid"; then
      kill "$(cat "$dir/run/$name.pid")" 2>/dev/null || true
      for _ in $(seq 50); do
        alive "$dir/run/$name.pid" || break
        sleep 0.1
      done
    fi
    rm -f "$dir/run/$name.pid"
  done
}

settings_file() { echo "$dir/home/.config/Lumbrisk/Lumbrisk/settings.json"; }

set_theme() {
  local light=false
  [ "$1" = light ] && light=true
  python3 - "$(settings_file)" "$light" <<'PY'
import json, sys
path, light = sys.argv[1], sys.argv[2] == "true"
with open(path, encoding="utf-8") as f:
    settings = json.load(f)
settings["miraboPcLightMode"] = light
with open(path, "w", encoding="utf-8") as f:
    json.dump(settings, f, indent=2)
PY
}

shot() {
  mkdir -p "$dir/shots"
  import -window root "$dir/shots/$1.png"
  echo "$dir/shots/$1.png"
}

keys() { xdotool key --delay 120 "$@"; }
# Keys from a device: a scanner or a keyboard is not held up by the busy
# processes as a process typing for it would be, so the typing process runs
# ahead of them where the system lets it.
device() { chrt -f 20 "$@" 2>/dev/null || "$@"; }
# A "\n" in TEXT is an Enter at the same pace. One xdotool process reads the
# run as a script, each character a key of its own ("type --delay" types
# twice as fast as asked), so the gaps are the pace asked.
typed() {
  local ms="$2" text="$1" script="" char name i
  for ((i = 0; i < ${#text}; i++)); do
    char="${text:i:1}"
    if [ "$char" = '\' ] && [ "${text:i+1:1}" = n ]; then
      name=Return
      i=$((i + 1))
    else
      case "$char" in
        [0-9A-Za-z]) name="$char" ;;
        ' ') name=space ;;
        .) name=period ;;
        -) name=minus ;;
        ,) name=comma ;;
        /) name=slash ;;
        @) name=at ;;
        *) name="$(printf 'U%04X' "'$char")" ;;
      esac
    fi
    [ -z "$script" ] || script+="sleep $(printf '%d.%03d' $((ms / 1000)) $((ms % 1000)))"$'\n'
    script+="key --delay 0 $name"$'\n'
  done
  [ -z "$script" ] || printf '%s' "$script" | device xdotool -
}

# Waits for the program to settle (the cloud, an import) before the next key.
settle() { sleep "${1:-2}"; }

# The new store on the cloud, by keys as an owner types it (each field takes
# the focus in this order; country and currency keep India / INR).
register_store() {
  local tag
  tag="$(python3 -c 'import random, string; print("".join(random.choices(string.ascii_lowercase, k=8)))')"
  typed "Walk Store $tag" 20
  keys Tab Tab Tab Tab Tab
  typed "Main road" 20
  keys Tab
  typed "owner.$tag@walk.example" 20
  keys Tab
  typed "$password" 20
  keys Tab
  typed "$password" 20
  # The agreement, its two links, then Create Store.
  keys Tab space Tab Tab Tab space
  for _ in $(seq 60); do
    settle 1
    grep -q '"storeId"' "$(settings_file)" 2>/dev/null && return 0
  done
  say "the store was not registered (see $dir/shots/setup-register.png)"
  shot setup-register >/dev/null
  exit 1
}

# The PIN, Billing Mode (its one-time tour closed) and the catalogue import
# on Products. Needs no cloud.
stock_store() {
  local catalogue="$1"
  settle 2
  typed "$pin" 30
  keys Tab
  typed "$pin" 30
  keys Return
  settle 3
  # Mode selection: Token Mode has the focus, Billing Mode is next.
  keys Tab Return
  settle 6
  keys Return
  settle 1
  keys ctrl+4
  settle 2
  # Add Product has the focus; Import Products is two along; the question's
  # Import is one along from Cancel.
  keys Tab Tab Return
  # The question and then the file chooser are drawn inside the window: each
  # has the keys once it is up (its name field, for the chooser). The name
  # is typed at a person's pace, which a loaded machine keeps up with.
  settle 3
  keys Tab Return
  settle 4
  typed "$catalogue" 60
  settle 1
  keys Return
  # Read-only looks at the store until the import is in.
  local db="$dir/home/.local/share/Lumbrisk/databases/lumbrisk_billing.db" products=0
  for _ in $(seq 600); do
    settle 1
    products="$(python3 -c 'import sqlite3, sys
try:
    db = sqlite3.connect("file:" + sys.argv[1] + "?mode=ro", uri=True)
    print(db.execute("select count(*) from billing_products").fetchone()[0])
except sqlite3.Error:
    print(0)' "$db")"
    [ "$products" -ge "$2" ] && break
  done
  shot setup-imported >/dev/null
  say "$products products imported (see $dir/shots/setup-imported.png)"
}

# Busy loops at three times the cores (LUMBRISK_SWEEP_LOAD of them, where
# two sweeps share the machine), for a whole sweep; finish_loaded ends them
# and what start started.
busy=()
make_load() {
  for _ in $(seq "${LUMBRISK_SWEEP_LOAD:-$((3 * $(nproc)))}"); do
    sh -c 'while :; do :; done' &
    busy+=($!)
  done
}
finish_loaded() {
  [ ${#busy[@]} -eq 0 ] || kill "${busy[@]}" 2>/dev/null || true
  stop_all
}

# Whether the shot FILE of the screen at $size shows a message at the foot
# of the screen (its snack bar's grey).
message_up() {
  local width="${size%x*}" height="${size#*x}" grey top
  top=$((height - 80))
  # "all": anywhere (a dialog shows its messages over itself).
  [ "${2:-}" != all ] || top=0
  grey="$(convert "$1" -crop "${width}x$((height - top))+0+$top" +repage \
    -fill black +opaque "#323232" -fill white -opaque "#323232" \
    -format "%[fx:round(mean*w*h)]" info:)"
  [ "${grey:-0}" -gt 2000 ]
}

# The screen's region GEOMETRY (WxH+X+Y) as the image FILE.
region() { import -window root -crop "$1" +repage "$2"; }
# Whether the screen's region GEOMETRY still looks as FILE (taken by region):
# a scrim or another screen changes it.
looks_as() {
  local differ
  region "$2" "$dir/now.png"
  differ="$(compare -metric AE "$1" "$dir/now.png" null: 2>&1 || true)"
  [ "${differ%%[^0-9]*}" -lt 40 ] 2>/dev/null
}

# Whether the focused field holds TEXT whole (by the clipboard: needs
# xclip). The xclip that empties the clipboard stays to serve it: its output
# goes nowhere, or a caller reading ours would wait for it.
field_holds() {
  printf '' | xclip -selection clipboard >/dev/null 2>&1
  keys ctrl+a ctrl+c
  sleep 0.3
  xclip -o -selection clipboard 2>/dev/null | grep -qx -- "$1"
}

# What the store holds (read only): each open bill's lines, and how many
# bills are saved; with "saved", the saved bills' lines too.
open_lines() {
  python3 - "$dir/home/.local/share/Lumbrisk/databases/lumbrisk_billing.db" "${1:-}" <<'PY'
import json, sqlite3, sys
db = sqlite3.connect("file:" + sys.argv[1] + "?mode=ro", uri=True)
for slot, payload in db.execute("select slot_number, payload from billing_drafts order by slot_number"):
    for item in json.loads(payload).get("items", []):
        print(f"slot {slot}: {item['productName']} x {item['quantity']:g}")
if sys.argv[2] == "saved":
    for number, payload in db.execute("select bill_number, payload from billing_bills order by sort_order"):
        for item in json.loads(payload).get("items", []):
            print(f"bill #{number}: {item['productName']} x {item['quantity']:g}")
print("saved bills:", db.execute("select count(*) from billing_bills").fetchone()[0])
PY
}

# How many of the product NAME the open bill of slot 1 holds.
held() {
  local n
  n="$(open_lines | sed -n "s/^slot 1: $1 x //p" | paste -sd+ | bc 2>/dev/null || true)"
  echo "${n:-0}"
}

# Ends the program only (the screen stays).
stop_program() {
  if alive "$dir/run/program.pid"; then
    kill "$(cat "$dir/run/program.pid")"
    for _ in $(seq 100); do
      alive "$dir/run/program.pid" || break
      sleep 0.1
    done
  fi
}

# The program again on the same home and screen.
restart_program() {
  stop_program
  start_program
}

# A fresh copy of the template of N products as the program's home.
fresh_home() {
  local template="$dir/template-$1"
  [ -d "$template" ] || { say "no template: walk.sh prepare $1"; exit 1; }
  rm -rf "$dir/home"
  cp -a "$template" "$dir/home"
  set_theme "$2"
}

walk() {
  local cmd="${1:-}"
  shift || true
  case "$cmd" in
  prepare)
    count="${1:-300}"
    template="$dir/template-$count"
    if [ -d "$template" ]; then
      say "$template is ready"
      exit 0
    fi
    [ -x "$program" ] || { say "build the program first: bash scripts/build.sh Lumbrisk"; exit 1; }
    stop_all
    rm -rf "$dir/home"
    mkdir -p "$dir/home"
    python3 "$here/catalogue.py" "$count" "$dir/catalogue-$count.json" >"$dir/codes-$count.txt"
    start_screen 1366x768
    start_program
    # Only the registration talks to the cloud: it is stopped before the rest.
    (
      flock 9
      bash "$root/scripts/dev-cloud.sh" start
      trap 'bash "$root/scripts/dev-cloud.sh" stop' EXIT
      register_store
    ) 9>"$lock"
    stock_store "$dir/catalogue-$count.json" "$count"
    stop_all
    cp -a "$dir/home" "$template"
    say "template $template; codes in $dir/codes-$count.txt"
    ;;
  start)
    size="${1:?WxH}"
    theme="${2:?light or dark}"
    count="${3:-300}"
    stop_all
    fresh_home "$count" "$theme"
    start_screen "$size"
    start_program
    ;;
  scan)
    # One process: the digits and the Enter 2 ms apart.
    typed "${1:?CODE}\\n" 2
    ;;
  type) typed "${1:?TEXT}" "${2:?MS}" ;;
  key) keys "$@" ;;
  shot) shot "${1:?NAME}" ;;
  lines) open_lines "$@" ;;
  restart)
    # The program again on the same home and screen (after a change to its
    # files, or for another opening).
    restart_program
    ;;
  stop) stop_all ;;
  *)
    sed -n '2,16p' "${BASH_SOURCE[0]}" >&2
    exit 2
    ;;
esac
}

# Run as a command; sourced (sweep.sh), only the helpers above.
if [ "${BASH_SOURCE[0]}" = "$0" ]; then
  walk "$@"
fi
