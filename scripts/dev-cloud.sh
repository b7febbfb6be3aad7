#!/usr/bin/env bash
# The development cloud on loopback: the identity service and our cloud
# function stand-ins (cloud/), run by the Firebase emulator suite. The default
# build talks to it.
#
#   scripts/dev-cloud.sh start    install the npm packages if needed, start, wait until ready
#   scripts/dev-cloud.sh stop     stop what `start` started
#   scripts/dev-cloud.sh status
#
# `start` uses only a cloud that this checkout started (its process carries
# the store list path in this checkout's state folder); another cloud answering on the
# ports is reported and left alone. The identity service's accounts are
# exported on stop and imported on start, together with the store list of the
# function stand-ins, so the two always agree.
#
# With LUMBRISK_DEV_CLOUD_FIXTURE=1 (the test run), `stop` only stops a cloud
# that the matching `start` started, so a cloud a developer left running stays up.
#
# With LUMBRISK_DEV_CLOUD_INSTANCE=tests (the test command) it is the tests'
# own cloud: other ports (cloud/firebase.tests.json), a project of its own
# (cloud/.firebaserc) and its own state folder (dev-cloud-tests/ beside
# dev-cloud/), so the accounts and stores the tests make never mix with those
# of the cloud the program talks to. The project keeps the two apart where the
# emulators meet: they find the running suite to export on stop by its
# project, and with one project for both, one cloud would export the other's
# accounts.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
cloud="$root/cloud"
case "${LUMBRISK_DEV_CLOUD_INSTANCE:-}" in
  "") config="$cloud/firebase.json" folder=dev-cloud alias=default ;;
  tests) config="$cloud/firebase.tests.json" folder=dev-cloud-tests alias=tests ;;
  *)
    echo "dev-cloud: LUMBRISK_DEV_CLOUD_INSTANCE is empty or tests" >&2
    exit 2
    ;;
esac
state="${LUMBRISK_BUILD_DIR:-$root/build}/$folder"
pidfile="$state/emulators.pid"
ownedfile="$state/started-by-tests"
log="$state/emulators.log"
data="$state/emulator-data"
stores="$state/stores.json"
json_value() {
  node -e 'let v = JSON.parse(require("fs").readFileSync(process.argv[1], "utf8"));
           for (const k of process.argv.slice(2)) v = v[k];
           console.log(v);' "$@"
}
project="$(json_value "$cloud/.firebaserc" projects "$alias")"
auth_port="$(json_value "$config" emulators auth port)"
functions_port="$(json_value "$config" emulators functions port)"
auth_url="http://127.0.0.1:$auth_port/"
probe_url="http://127.0.0.1:$functions_port/$project/us-central1/getAppRuntimeConfig"

need_node() {
  if ! command -v node >/dev/null || ! command -v npm >/dev/null; then
    echo "dev-cloud: node and npm are needed (scripts/install-deps.sh installs them)" >&2
    exit 1
  fi
}

# Installs the pinned packages when the lock file changed since the last install.
install_packages() {
  local dir="$1"
  if [ ! -f "$dir/node_modules/.package-lock.json" ] ||
     [ "$dir/package-lock.json" -nt "$dir/node_modules/.package-lock.json" ]; then
    echo "dev-cloud: installing npm packages in ${dir#$root/}"
    # No install scripts: nothing here needs them, and none may download.
    (cd "$dir" && npm ci --ignore-scripts --no-audit --no-fund --loglevel=error)
  fi
}

# A process that ended but was not reaped yet (a zombie) counts as gone.
alive() {
  local status
  status="$(ps -o stat= -p "$1" 2>/dev/null || true)"
  [ -n "$status" ] && [ "${status#Z}" = "$status" ]
}

# Our cloud is running: the process of the pid file is alive and keeps its
# store list in our state folder (a recycled pid or another checkout's cloud
# does not).
running() {
  [ -f "$pidfile" ] || return 1
  local pid
  pid="$(cat "$pidfile")"
  alive "$pid" &&
    tr '\0' '\n' <"/proc/$pid/environ" 2>/dev/null | grep -qxF "LUMBRISK_DEV_CLOUD_STATE=$stores"
}

# Answers 0 when the identity service answers and the functions are loaded.
ready() {
  node - "$auth_url" "$probe_url" <<'JS'
const [authUrl, probeUrl] = process.argv.slice(2);
(async () => {
  const signal = AbortSignal.timeout(2000);
  const auth = await fetch(authUrl, { signal });
  const probe = await fetch(probeUrl, {
    method: "POST", signal,
    headers: { "Content-Type": "application/json" },
    body: JSON.stringify({ data: {} }),
  });
  process.exit(auth.status === 200 && probe.status === 200 ? 0 : 1);
})().catch(() => process.exit(1));
JS
}

# The emulators pay a start-up cost at the first call of a function (the
# functions emulator starts a Node worker: seconds on a busy machine) and at
# the first sign-up (up to a second). Whoever calls first paid it: the store
# setup's Create Store, a login's getStoreProfile. Calling the account
# functions once without a sign-in, and signing up a throwaway account that
# is deleted at once, pays it here and leaves nothing behind.
warm() {
  node - "$auth_url" "http://127.0.0.1:$functions_port/$project/us-central1" <<'JS'
const [authUrl, functionsUrl] = process.argv.slice(2);
const post = (url, body) => fetch(url, {
  method: "POST", signal: AbortSignal.timeout(60000),
  headers: { "Content-Type": "application/json" },
  body: JSON.stringify(body),
}).then((answer) => answer.json());
const identity = `${authUrl}identitytoolkit.googleapis.com/v1/accounts`;
const throwaway = post(`${identity}:signUp?key=dev-cloud-warm`, {
  email: `warm-${process.pid}-${Date.now()}@example.invalid`,
  password: "warm-up-only", returnSecureToken: true,
}).then((account) => account.idToken &&
  post(`${identity}:delete?key=dev-cloud-warm`, { idToken: account.idToken }));
const functions = ["registerStore", "getStoreProfile", "trackAppConversionEvent"]
  .map((name) => post(`${functionsUrl}/${name}`, { data: {} }));
Promise.allSettled([throwaway, ...functions]).then(() => process.exit(0));
JS
}

start() {
  need_node
  mkdir -p "$state"
  if running && ready; then
    echo "dev-cloud: already running (identity $auth_url, functions port $functions_port)"
    return 0
  fi
  if running; then
    stop_cloud
  fi
  if ready; then
    echo "dev-cloud: a cloud that this checkout did not start answers on ports $auth_port and" \
      "$functions_port; stop it (scripts/dev-cloud.sh stop in its checkout) and start again" >&2
    exit 1
  fi
  install_packages "$cloud"
  install_packages "$cloud/functions"
  # Accounts and the store list come back as a pair from the last export,
  # or both start empty.
  if [ -f "$data/firebase-export-metadata.json" ] && [ -f "$data/stores.json" ]; then
    cp "$data/stores.json" "$stores.tmp"
    mv "$stores.tmp" "$stores"
  else
    rm -f "$stores"
  fi
  echo "dev-cloud: starting (log: $log)"
  (
    # The emulators write their debug log into the working folder: keep it in the state folder.
    cd "$state"
    export LUMBRISK_DEV_CLOUD_STATE="$stores"
    export NO_UPDATE_NOTIFIER=1 FIREBASE_CLI_DISABLE_UPDATE_CHECK=true
    exec setsid node "$cloud/node_modules/firebase-tools/lib/bin/firebase.js" emulators:start \
      --only auth,functions --project "$project" --config "$config" \
      --import "$data" --export-on-exit "$data"
  ) >"$log" 2>&1 </dev/null &
  echo $! >"$pidfile"
  if [ "${LUMBRISK_DEV_CLOUD_FIXTURE:-}" = "1" ]; then
    touch "$ownedfile"
  fi
  for _ in $(seq 1 240); do
    if ready; then
      warm
      echo "dev-cloud: ready (identity $auth_url, functions port $functions_port)"
      return 0
    fi
    if ! running; then
      echo "dev-cloud: the emulators stopped while starting:" >&2
      tail -n 40 "$log" >&2
      exit 1
    fi
    sleep 0.5
  done
  echo "dev-cloud: not ready after 120 seconds:" >&2
  tail -n 40 "$log" >&2
  stop_cloud
  exit 1
}

stop_cloud() {
  if ! running; then
    rm -f "$pidfile" "$ownedfile"
    return 0
  fi
  local pid
  pid="$(cat "$pidfile")"
  touch "$state/stopping"
  # The emulators run in their own session and process group (setsid above).
  # SIGTERM is a clean exit for them: they export their data first.
  kill -TERM -- "-$pid" 2>/dev/null || kill -TERM "$pid" 2>/dev/null || true
  for _ in $(seq 1 120); do
    alive "$pid" || break
    sleep 0.5
  done
  kill -KILL -- "-$pid" 2>/dev/null || true
  rm -f "$pidfile" "$ownedfile"
  # The store list joins the accounts just exported; without a fresh export
  # both stay as they were at the last one.
  if [ "$data/firebase-export-metadata.json" -nt "$state/stopping" ]; then
    if [ -f "$stores" ]; then
      cp "$stores" "$data/stores.json.tmp"
      mv "$data/stores.json.tmp" "$data/stores.json"
    else
      rm -f "$data/stores.json"
    fi
    echo "dev-cloud: stopped (accounts and stores kept)"
  else
    echo "dev-cloud: stopped without exporting; the next start goes back to the last export" >&2
  fi
  rm -f "$state/stopping"
}

case "${1:-}" in
  start) start ;;
  stop)
    if [ "${LUMBRISK_DEV_CLOUD_FIXTURE:-}" = "1" ] && [ ! -f "$ownedfile" ]; then
      echo "dev-cloud: left running (not started by this test run)"
      exit 0
    fi
    stop_cloud
    ;;
  status)
    if running && ready; then echo "dev-cloud: running"; else echo "dev-cloud: stopped"; exit 1; fi
    ;;
  *)
    echo "usage: $0 start|stop|status" >&2
    exit 2
    ;;
esac
