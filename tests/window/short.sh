#!/usr/bin/env bash
# Short codes scanned, and a person's short numbers typed, on the real window
# under a load of its own, and where each one went (see README.md).
#
#   short.sh [ROUNDS] [N]   ROUNDS of each cell (8) from a template of N
#                           products (30), made from catalogue.py's list
#
# LUMBRISK_SWEEP_SIZE and LUMBRISK_SWEEP_LOAD as for sweep.sh. The cells:
#   token-card, billing-card   a scanner's short code (3, 4, 5 or 7 digits, 2 ms
#       a key, its Enter with them) on the mode selection with the focus on
#       that card: landed when the mode selection stays up, naming the scan
#   name-person   a person's "120" or "1200" and Enter at 30, 40, 60 or 150 ms
#       a key into the credit bill's "Borrower name" (F10): landed when the
#       name holds it and the bill has no line more
#   name-scan   a scanner's short code there: landed when the open bill holds
#       one more of its product
#   cash-paid, paid-now   a code of 8, 10 or 12 digits scanned into the split
#       payment's "Cash paid" (F9, "UPI / Split") or the credit bill's
#       "Paid now" (F10): one of 10 or 12 digits has landed when the open
#       bill holds one more of its product once the dialog is closed, the
#       field keeping what it held; an EAN-8 fits the field's value and has
#       landed when the field holds it and the bill has no line more
# Prints a markdown table; every try is listed in $LUMBRISK_WALK_DIR/short/tries.tsv.
set -euo pipefail
# shellcheck source=walk.sh
source "$(dirname "${BASH_SOURCE[0]}")/walk.sh"

rounds="${1:-8}"
count="${2:-30}"
sizes=("1024x600 light" "1366x768 dark")
[ -z "${LUMBRISK_SWEEP_SIZE:-}" ] || sizes=("$LUMBRISK_SWEEP_SIZE")
out="$dir/short"
tries_file="$out/tries.tsv"
base_code=8900000000012 # Milk: the bill's first line
# The catalogue's short codes and their products.
declare -A product_of=([120]="Chana loose" [1200]="Chana big" [36912]="Peanuts" [7070707]="Soap"
  [96385074]=Biscuits [4006381333]=Notebook [036000291452]=Shampoo)
short_codes=(120 1200 36912 7070707)
amount_codes=(4006381333 036000291452 96385074)
person_paces=(30 40 60 150)

trap finish_loaded EXIT

# Where the mode selection's logo is (the middle of its top), to tell it from any
# other screen.
logo() { echo "300x120+$((${size%x*} / 2 - 150))+50"; }
on_mode_selection() { looks_as "$out/modes.png" "$(logo)"; }

# The program on a new copy of the store, on the mode selection.
fresh_modes() {
  stop_program
  fresh_home "$count" "$theme"
  start_program
  # The mode selection takes its keys once it has drawn (a busy machine).
  sleep 4
  region "$(logo)" "$out/modes.png"
}

# Billing Mode from the mode selection, with the first line on the bill.
to_billing() {
  keys Tab Return
  sleep 6
  [ "$(held Milk)" != 0 ] || {
    typed "$base_code\\n" 2
    sleep 1
  }
}

record() {
  printf '%s\t%s\t%s\t%s\t%s\t%s\n' "$1" "$size $theme" "$2" "$3" "$4" "$5" >>"$tries_file"
  say "$1 $size $theme: $2 at $3 ms: $4"
}

# A scanner's short code on each card of the mode selection.
card_cells() {
  local card code outcome shotfile i=0
  for card in token-card billing-card; do
    fresh_modes
    for ((round = 0; round < rounds; round++)); do
      code="${short_codes[i++ % ${#short_codes[@]}]}"
      [ "$card" = token-card ] || keys Tab
      sleep 0.5
      typed "$code\\n" 2
      sleep 1.5
      shotfile="$(shot "short-$card-$size-$round")"
      if ! on_mode_selection; then
        outcome="a card pressed"
      elif message_up "$shotfile"; then
        outcome=landed
        rm -f "$shotfile"
      else
        outcome="nothing named"
      fi
      record "$card" "$code" 2 "$outcome" "$shotfile"
      # A card the scan pressed opened its mode: the mode selection again.
      [ "$outcome" != "a card pressed" ] || fresh_modes
      # Each try from the card with the focus as it comes up (Token Mode).
      [ "$card" = token-card ] || keys shift+Tab
    done
  done
}

# Typed into the borrower's name of the credit bill: TEXT at MS ms a key.
# Prints where it went.
into_borrower_name() {
  local text="$1" ms="$2" name="${product_of[$1]}" before outcome
  before="$(held "$name")"
  keys F10
  sleep 1.5
  typed "$text\\n" "$ms"
  sleep 1.5
  local kept=
  field_holds "$text" && kept=yes
  # The name emptied, then the credit bill closed unsaved.
  keys ctrl+a BackSpace Escape
  sleep 1.2
  local after
  after="$(held "$name")"
  if [ "$ms" -le 2 ]; then
    outcome="$([ "$((after - before))" -eq 1 ] && echo landed || echo "kept in the name: ${kept:-no}, lines $before to $after")"
  else
    outcome="$([ -n "$kept" ] && [ "$after" = "$before" ] && echo landed || echo "kept in the name: ${kept:-no}, lines $before to $after")"
  fi
  echo "$outcome"
}

name_cells() {
  local code ms outcome i=0
  fresh_modes
  to_billing
  for ((round = 0; round < rounds; round++)); do
    code="${short_codes[round % 2]}"
    ms="${person_paces[round % ${#person_paces[@]}]}"
    outcome="$(into_borrower_name "$code" "$ms")"
    record name-person "$code" "$ms" "$outcome" -
    code="${short_codes[i++ % ${#short_codes[@]}]}"
    outcome="$(into_borrower_name "$code" 2)"
    record name-scan "$code" 2 "$outcome" -
  done
}

# CODE scanned into the amount field the keys after it lead to, each key
# waited for. Prints where it went.
into_amount() {
  local code="$1" name="${product_of[$1]}" before after kept= key
  shift
  before="$(held "$name")"
  for key in "$@"; do
    keys "$key"
    sleep 0.8
  done
  sleep 0.6
  typed "$code\\n" 2
  sleep 1.5
  field_holds "$code" && kept=yes
  # The field emptied, then the dialog and the question under it closed.
  keys ctrl+a BackSpace Escape
  sleep 1.2
  after="$(held "$name")"
  if [ "${#code}" -eq 8 ]; then
    [ -n "$kept" ] && [ "$after" = "$before" ] && echo landed && return
  else
    [ -z "$kept" ] && [ "$((after - before))" -eq 1 ] && echo landed && return
  fi
  echo "kept in the field: ${kept:-no}, lines $before to $after"
}

amount_cells() {
  local code outcome
  for ((round = 0; round < rounds; round++)); do
    code="${amount_codes[round % ${#amount_codes[@]}]}"
    outcome="$(into_amount "$code" F9 Tab space)"
    record cash-paid "$code" 2 "$outcome" -
    outcome="$(into_amount "$code" F10 Tab Tab)"
    record paid-now "$code" 2 "$outcome" -
  done
}

table() {
  python3 - "$tries_file" <<'PY'
import collections, sys
rows = [l.rstrip("\n").split("\t") for l in open(sys.argv[1], encoding="utf-8")]
print("| cell | size/theme | landed / tried | where the missing ones went |")
print("|---|---|---|---|")
cells = collections.OrderedDict()
for r in rows:
    cells.setdefault((r[0], r[1]), []).append(r)
for (cell, size), tries in cells.items():
    landed = [r for r in tries if r[4] == "landed"]
    missing = [f"{r[2]} at {r[3]} ms: {r[4]}" + ("" if r[5] == "-" else f", shot {r[5]}")
               for r in tries if r[4] != "landed"]
    print(f"| {cell} | {size} | {len(landed)} / {len(tries)} | {'; '.join(missing) or '-'} |")
PY
}

mkdir -p "$out"
: >"$tries_file"
make_load
for entry in "${sizes[@]}"; do
  read -r size theme <<<"$entry"
  stop_all
  fresh_home "$count" "$theme"
  start_screen "$size"
  card_cells
  name_cells
  amount_cells
done
table | tee "$out/table.md"
