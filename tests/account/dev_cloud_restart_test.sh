#!/usr/bin/env bash
# The development cloud across a restart: an owner who signed up and
# registered a store can still sign in and finds the store afterwards, and a
# `start` from another checkout refuses to use this cloud. Runs inside the
# dev_cloud fixture; the restart is put back as the fixture left it.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)"
script="$root/scripts/dev-cloud.sh"
state="${LUMBRISK_BUILD_DIR:?}/dev-cloud-tests"
source "$root/tests/account/dev_cloud_test_kit.sh"
email="restart-$$-$RANDOM@example.com"
store="Restart Test $$ $RANDOM"

account='{"email":"'"$email"'","password":"secret123","returnSecureToken":true}'

token="$(post "$auth/accounts:signUp?key=$key" "$account" | field idToken)"
[ -n "$token" ] || fail "sign-up gave no token"
registered="$(post "$functions/registerStore" '{"data":{"storeName":"'"$store"'","profile":{}}}' "$token")"
[ "$(echo "$registered" | field result ok)" = "true" ] || fail "store not registered: $registered"

owned=0
[ -f "$state/started-by-tests" ] && owned=1
LUMBRISK_DEV_CLOUD_FIXTURE= bash "$script" stop
LUMBRISK_DEV_CLOUD_FIXTURE= bash "$script" start
if [ "$owned" = 1 ]; then touch "$state/started-by-tests"; fi

token="$(post "$auth/accounts:signInWithPassword?key=$key" "$account" | field idToken)"
[ -n "$token" ] || fail "the account was lost in the restart"
profile="$(post "$functions/getStoreProfile" '{"data":{}}' "$token")"
[ "$(echo "$profile" | field result storeName)" = "$store" ] ||
  fail "the store was lost in the restart: $profile"

other="$(mktemp -d)"
trap 'rm -rf "$other"' EXIT
if LUMBRISK_BUILD_DIR="$other" bash "$script" start 2>"$other/err"; then
  fail "another checkout's start used this cloud"
fi
grep -q "did not start" "$other/err" || fail "no reason given: $(cat "$other/err")"
echo "dev cloud kept its accounts and stores across a restart"
