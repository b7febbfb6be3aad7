#!/usr/bin/env bash
# The tests' development cloud keeps its accounts and stores apart from the
# cloud that the run command starts for the program: an owner the tests sign
# up and a store they register land in the tests' state folder only, the
# program's folder is left exactly as it was, and the program's ports do not
# know the account. Runs inside the dev_cloud fixture.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)"
build="${LUMBRISK_BUILD_DIR:?}"
tests_state="$build/dev-cloud-tests"
program_state="$build/dev-cloud"
source "$root/tests/account/dev_cloud_test_kit.sh"
marker="apart$$x$RANDOM"
email="$marker@example.com"
store="Apart Test $marker"

# Every file of a folder with its size and time, or nothing when it is absent.
listing() {
  if [ -d "$1" ]; then find "$1" -printf '%p %s %T@\n' | sort; fi
}

# The cloud the tests talk to was started from the tests' state folder.
pid="$(cat "$tests_state/emulators.pid" 2>/dev/null)" || fail "no tests' cloud in $tests_state"
tr '\0' '\n' <"/proc/$pid/environ" | grep -qxF "LUMBRISK_DEV_CLOUD_STATE=$tests_state/stores.json" ||
  fail "the tests' cloud keeps its stores elsewhere"
tr '\0' '\n' <"/proc/$pid/cmdline" | grep -qxF "$tests_state/emulator-data" ||
  fail "the tests' cloud exports its accounts elsewhere"

before="$(listing "$program_state")"
account='{"email":"'"$email"'","password":"secret123","returnSecureToken":true}'
token="$(post "$auth/accounts:signUp?key=$key" "$account" | field idToken)"
[ -n "$token" ] || fail "sign-up gave no token"
registered="$(post "$functions/registerStore" '{"data":{"storeName":"'"$store"'","profile":{}}}' "$token")"
[ "$(echo "$registered" | field result ok)" = "true" ] || fail "store not registered: $registered"

grep -qF "$store" "$tests_state/stores.json" || fail "the store is not in the tests' state"
if [ -d "$program_state" ] && grep -rqF "$marker" "$program_state"; then
  fail "the tests' store or account reached $program_state"
fi
[ "$(listing "$program_state")" = "$before" ] || fail "the program's cloud folder changed"

# The program's cloud (its ports from cloud/firebase.json), when it runs,
# does not know the account.
program_port="$(node -e 'console.log(require(process.argv[1]).emulators.auth.port)' \
  "$root/cloud/firebase.json")"
program_auth="http://127.0.0.1:$program_port/identitytoolkit.googleapis.com/v1"
[ "$program_auth" != "$auth" ] || fail "the tests' cloud answers on the program's port"
if answer="$(post "$program_auth/accounts:signInWithPassword?key=$key" "$account" 2>/dev/null)"; then
  [ -z "$(echo "$answer" | field idToken 2>/dev/null)" ] ||
    fail "the program's cloud knows the tests' account"
fi
echo "the tests' cloud kept its accounts and stores apart from the program's"
