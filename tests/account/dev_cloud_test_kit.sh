# What the scripts run against the tests' development cloud share: its
# addresses (from the test's environment) and small request helpers.
# Sourced, not run.
auth="${LUMBRISK_TEST_CLOUD_AUTH_URL:?}identitytoolkit.googleapis.com/v1"
functions="${LUMBRISK_TEST_CLOUD_FUNCTIONS_URL:?}"
functions="${functions%/}"
key="lumbrisk-dev-cloud-key"

fail() {
  echo "FAILED: $*" >&2
  exit 1
}
# POSTs JSON and prints the answer; a bearer token is the optional third argument.
post() {
  local headers=(-H "Content-Type: application/json")
  if [ -n "${3:-}" ]; then headers+=(-H "Authorization: Bearer $3"); fi
  curl -sS --max-time 30 -X POST "${headers[@]}" -d "$2" "$1"
}
# A field of the JSON on standard input, by its path of keys; empty when absent.
field() {
  node -e 'const v = JSON.parse(require("fs").readFileSync(0, "utf8"));
           let x = v; for (const k of process.argv.slice(1)) x = x == null ? x : x[k];
           console.log(x === undefined ? "" : x);' "$@"
}
