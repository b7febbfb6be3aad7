#!/usr/bin/env bash
# Scans typed as each of Billing Mode's dialogs comes up, on the real window
# under a load of its own, and where each one went (see README.md).
#
#   sweep.sh [SCANS] [N] [OPENING...]   SCANS per cell (20) from a template of
#                                       N products (30), all openings or those named
#
# LUMBRISK_SWEEP_SIZE ("1366x768 dark") sweeps that size alone;
# LUMBRISK_SWEEP_LOAD is its number of busy loops (three times the cores);
# LUMBRISK_SWEEP_ADMIN_PIN turns Admin Control on with that PIN (the admin
# opening needs it, and it is swept only then).
#
# Each scan of a cell is a distinct plain product of the catalogue, typed 0,
# 5, 10, 20 or 50 ms after the key that opens the dialog: 13 digits 2 ms apart
# and the Enter from the same process, or (every other round of gaps, and
# always for f9-late) the Enter from a second process 100-300 ms late. A scan
# has landed when the open bill holds one more of its product once the dialog
# is closed (after "Save & Print", when the new bill holds it); a miss keeps
# the shot taken before closing, which shows the field or message that holds
# it. One program runs a whole size; a new copy of the store only when Escape
# and the mode selection do not bring the Billing page back. Prints a markdown table; the scans are listed in
# $LUMBRISK_WALK_DIR/sweep/scans.tsv. Uses walk.sh's screen, program and store.
set -euo pipefail
# shellcheck source=walk.sh
source "$(dirname "${BASH_SOURCE[0]}")/walk.sh"

per_cell="${1:-20}"
count="${2:-30}"
shift $(($# < 2 ? $# : 2))
openings=(split slots credit f9-late close-question designer close-mode save-print backup help)
[ -z "${LUMBRISK_SWEEP_ADMIN_PIN:-}" ] || openings=(admin)
[ $# -eq 0 ] || openings=("$@")
if [[ " ${openings[*]} " == *" admin "* ]] && [ -z "${LUMBRISK_SWEEP_ADMIN_PIN:-}" ]; then
  echo "sweep: the admin opening needs LUMBRISK_SWEEP_ADMIN_PIN (Admin Control on)" >&2
  exit 2
fi
sizes=("1024x600 light" "1366x768 dark")
# One size alone (two sweeps on two screens at once): "1366x768 dark".
[ -z "${LUMBRISK_SWEEP_SIZE:-}" ] || sizes=("$LUMBRISK_SWEEP_SIZE")
gaps=(0 5 10 20 50)
out="$dir/sweep"
scans_file="$out/scans.tsv"
base_code=8900000000012 # Milk: the line a checkout needs

declare -A title=(
  [split]='F9, Tab, Space on "UPI / Split"'
  [slots]='Ctrl+, (slot settings)'
  [credit]='F10 (credit: "Add new borrower")'
  [f9-late]='F9, the Enter 200-300 ms late'
  [close-question]='Alt+Left (the close question)'
  [designer]='Ctrl+P, "Open Designer", Space on "Edit custom design" (the designer)'
  [close-mode]='Alt+Left, Enter on "Close" (to the mode selection)'
  [save-print]='"Save & Print" (no printer set up)'
  [backup]='Tools > Backup and restore, "Manual Backup" (the "Save billing backup" chooser)'
  [help]='"?", Space on the first topic (it opens under the focus)'
  [admin]='Ctrl+B with Admin Control on (the admin PIN prompt)'
)
# The key that opens each dialog; the scan is timed from it.
declare -A opening_key=(
  [split]=space [slots]=ctrl+comma [credit]=F10 [f9-late]=F9 [close-question]=alt+Left
  [designer]=space [close-mode]=Return [save-print]=space [backup]=space [help]=space
  [admin]=ctrl+b
)

trap finish_loaded EXIT

# The catalogue's plain products with 13-digit codes (no pack, loose or
# weighed ones, which ask a quantity, and no short code, which an amount
# field keeps), but the base line's: "code<TAB>name" lines.
plain_products() {
  python3 - "$dir/catalogue-$count.json" "$base_code" <<'PY'
import json, sys
products = json.load(open(sys.argv[1], encoding="utf-8"))["products"]
for p in products:
    if (p["barcode"] != sys.argv[2] and len(p["barcode"]) == 13 and "stockMode" not in p
            and "unit" not in p):
        print(f"{p['barcode']}\t{p['name']}")
PY
}

# The Billing page's mark: the left of its header, which a scrim darkens and
# another screen replaces.
page_mark=300x40+40+27
mark() { region "$page_mark" "$1"; }
on_page() { looks_as "$out/page.png" "$page_mark"; }
wait_page() {
  local tenths=$(($1 * 10))
  for _ in $(seq "$tenths"); do
    on_page && return 0
    sleep 0.1
  done
  return 1
}

# Whether the scan of the product NAME landed on the open bill (which held
# BEFORE of it), or the place it went instead.
where_is() {
  open_lines saved | python3 -c '
import sys
name, before = sys.argv[1], float(sys.argv[2])
open_qty, elsewhere = 0.0, []
for line in sys.stdin:
    head, _, rest = line.rstrip("\n").partition(": ")
    item, _, qty = rest.rpartition(" x ")
    if item != name:
        continue
    if head == "slot 1":
        open_qty += float(qty)
    elif head.startswith("bill #") and before:
        continue
    else:
        elsewhere.append(head.replace("slot ", "hold bill "))
open_qty -= before
if open_qty == 1:
    print("landed")
elif open_qty > 1:
    print(f"landed {open_qty:g} times")
elif elsewhere:
    print("on " + ", ".join(elsewhere))
else:
    print("nowhere in the store")
' "$1" "$2"
}

has_line() { open_lines | grep -q '^slot 1: '; }

# A new copy of the store in its theme (with Admin Control on when asked).
sweep_home() {
  fresh_home "$count" "$theme"
  [ -n "${LUMBRISK_SWEEP_ADMIN_PIN:-}" ] || return 0
  python3 - "$(settings_file)" "$LUMBRISK_SWEEP_ADMIN_PIN" <<'PY'
import json, sys
settings = json.load(open(sys.argv[1], encoding="utf-8"))
settings["billingAdminEnabled"] = True
settings["billingAdminPin"] = sys.argv[2]
json.dump(settings, open(sys.argv[1], "w", encoding="utf-8"), indent=2)
PY
}

# A new copy of the store, the program on it, Billing Mode open with the
# base line on the bill.
fresh_program() {
  stop_program
  sweep_home
  start_program
  # The mode selection takes its keys once it has drawn (a busy machine).
  sleep 4
  enter_billing
  typed "$base_code\\n" 2
  sleep 1
}

# From the mode selection (Token Mode has the focus, Billing Mode is next).
enter_billing() {
  keys Tab Return
  if [ -f "$out/page.png" ]; then
    wait_page 15 || say "Billing page not back after the mode selection"
  else
    sleep 5
    mark "$out/page.png"
  fi
}

# A click on the header's button FROM_RIGHT pixels from the window's right
# at 1024 wide (FROM_RIGHT_WIDE at 1366, where the header has a field more
# beside its right-hand buttons).
header_click() {
  local width="${size%x*}" from_right="$1"
  [ "$width" -lt 1366 ] || from_right="$2"
  xdotool mousemove $((width - from_right)) 47 click 1
}

# The keys before the opening key, each waited for.
lead_in() {
  case "$1" in
    split)
      keys F9
      sleep 1.2
      keys Tab
      sleep 0.4
      ;;
    designer)
      # The stock layout's "Open Designer", then its question's third
      # choice, "Edit custom design".
      keys ctrl+p
      sleep 2
      for _ in $(seq 10); do
        keys Tab
        sleep 0.15
      done
      sleep 0.4
      keys space
      sleep 1.2
      keys Tab Tab
      sleep 0.4
      ;;
    close-mode)
      keys alt+Left
      sleep 1.2
      keys Tab
      sleep 0.4
      ;;
    save-print)
      keys F9
      sleep 1.2
      keys space
      sleep 1.2
      keys Tab Tab
      sleep 0.4
      ;;
    backup)
      # The Tools button (right-aligned in the header); Backup and restore
      # is the menu's last item; its sheet opens on the close button, one
      # along from "Manual Backup" past "Share".
      header_click 179 253
      sleep 0.8
      keys Up
      keys Return
      sleep 1.5
      keys Tab
      keys Tab
      sleep 0.4
      ;;
    help)
      # "?" is right of Tools; the help opens on its search, and the first
      # topic is next.
      header_click 112 186
      sleep 1.5
      keys Tab
      sleep 0.4
      ;;
  esac
}

# Whether the designer's focused field holds CODE whole (a scan typed as
# the designer comes up is the designer's).
designer_holds() { field_holds "$1"; }

# Closes what is up until the Billing page is back; a new program when
# nothing else brings it back.
close_up() {
  if [ "$1" = designer ] && ! on_page; then
    # Escape leaves the field, then asks; "Discard" is next to "Keep editing".
    keys Escape
    sleep 0.4
    keys Escape
    sleep 1
    keys Tab Return
    sleep 1.5
  fi
  if [ "$1" = close-mode ] && ! on_page; then
    # The mode selection gives the focus back to the Billing Mode card.
    sleep 1
    keys Return
    wait_page 15 || say "Billing page not back after the mode selection"
    on_page && return 0
  fi
  for _ in 1 2 3 4; do
    on_page && return 0
    keys Escape
    wait_page 2 && return 0
  done
  say "no way back to the Billing page: a new program"
  shot "$cell-stuck-$scan_no" >/dev/null
  fresh_program
}

# One scan, GAP ms after the opening key; its Enter LATE ms after the last
# digit from a second process (0: the Enter with the digits). The second
# process starts once the digits are typed: a scanner's Enter never comes
# before its code, however busy the machine keeps the first.
fire() {
  local key="$1" gap="$2" code="$3" late="$4" script
  script="key ${opening_key[$key]}"$'\n'
  [ "$gap" -eq 0 ] || script+="sleep $(printf '0.%03d' "$gap")"$'\n'
  script+="type --delay 2 -- $code"$'\n'
  [ "$late" -gt 0 ] || script+="key Return"$'\n'
  printf '%s' "$script" | device xdotool -
  if [ "$late" -gt 0 ]; then
    printf 'sleep 0.%03d\nkey Return\n' "$late" | device xdotool -
  fi
}

sweep_cell() {
  local key="$1" i=0 gap code name late outcome up shotfile before
  cell="$key-${size}-$theme"
  for ((scan_no = 0; scan_no < per_cell; scan_no++)); do
    gap="${gaps[scan_no % ${#gaps[@]}]}"
    code="${codes[i]}"
    name="${names[i]}"
    i=$(((i + 1) % ${#codes[@]}))
    late=0
    if [ "$key" = f9-late ]; then
      late=$((200 + RANDOM % 101))
    elif [ $(((scan_no / ${#gaps[@]}) % 2)) -eq 1 ]; then
      late=$((100 + RANDOM % 201))
    fi
    has_line || {
      typed "$base_code\\n" 2
      sleep 1
    }
    # The product's lines before (a paid bill takes them away).
    before=0
    [ "$key" = save-print ] || before="$(held "$name")"
    lead_in "$key"
    fire "$key" "$gap" "$code" "$late"
    sleep 1.5
    shotfile="$(shot "$cell-$scan_no-${gap}ms")"
    up=page
    on_page || up=covered
    named=
    if [ "$key" = close-mode ] && message_up "$shotfile"; then
      named=yes
    fi
    # Over the admin PIN prompt a scan is refused, named there, and checked
    # as no PIN.
    if [ "$key" = admin ] && message_up "$shotfile" all; then
      named=yes
    fi
    kept=
    if [ "$key" = designer ] && designer_holds "$code"; then
      kept=yes
    fi
    close_up "$key"
    sleep 0.5
    outcome="$(where_is "$name" "$before")"
    if [ -n "$named" ] && [ "$outcome" = "nowhere in the store" ]; then
      # Typed on the mode selection (or refused by the admin PIN prompt):
      # named there, and nothing added.
      outcome=landed
    fi
    if [ -n "$kept" ]; then
      # Its place: the designer's field, whole, and only there.
      if [ "$outcome" = "nowhere in the store" ]; then
        outcome=landed
      else
        outcome="$outcome, and in the designer's field"
      fi
    fi
    [ "${outcome:0:6}" = landed ] && rm -f "$shotfile"
    printf '%s\t%s\t%s\t%s\t%s\t%s\t%s\t%s\n' "$key" "$size $theme" "$gap" "$late" "$code" \
      "$outcome" "$up" "$shotfile" >>"$scans_file"
    say "$cell #$scan_no: $gap ms, Enter ${late} ms late, $name: $outcome ($up)"
  done
}

table() {
  python3 - "$scans_file" "${openings[@]}" <<'PY'
import collections, sys
rows = [l.rstrip("\n").split("\t") for l in open(sys.argv[1], encoding="utf-8")]
print("| opening key | size/theme | landed / sent | where the missing ones went |")
print("|---|---|---|---|")
cells = collections.OrderedDict()
for r in rows:
    cells.setdefault((r[0], r[1]), []).append(r)
for (key, size), scans in cells.items():
    landed = [r for r in scans if r[5] == "landed"]
    missing = []
    for r in scans:
        if r[5] == "landed":
            continue
        shown = "" if r[5].startswith("landed") else f", shot {r[7]}"
        up = " under a dialog/screen" if r[6] == "covered" else ""
        late = f", Enter {r[3]} ms late" if r[3] != "0" else ""
        missing.append(f"{r[2]} ms{late}: {r[5]}{up}{shown}")
    print(f"| {key} | {size} | {len(landed)} / {len(scans)} | {'; '.join(missing) or '-'} |")
PY
}

mkdir -p "$out"
rm -f "$out/page.png"
: >"$scans_file"
codes=()
names=()
while IFS=$'\t' read -r code name; do
  codes+=("$code")
  names+=("$name")
done < <(plain_products)
[ "${#codes[@]}" -ge "$per_cell" ] || say "only ${#codes[@]} distinct codes for $per_cell scans a cell"
make_load
for entry in "${sizes[@]}"; do
  read -r size theme <<<"$entry"
  stop_all
  sweep_home
  start_screen "$size"
  rm -f "$out/page.png"
  fresh_program
  for key in "${openings[@]}"; do
    sweep_cell "$key"
  done
done
table | tee "$out/table.md"
