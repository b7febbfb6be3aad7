#!/usr/bin/env bash
# Runs a command beside a private CUPS scheduler on loopback: its own
# configuration, port, spool, state and log folders in a temporary folder,
# stopped and removed when the command ends, whatever way it ends.
# The command finds the scheduler through CUPS_SERVER (host:port) and
# LUMBRISK_CUPS_DIR (its folder, for the log).
set -euo pipefail

cupsd=/usr/sbin/cupsd
if [ ! -x "$cupsd" ]; then
  echo "with_cups_scheduler: $cupsd not found (Debian package cups)" >&2
  exit 1
fi

dir="$(mktemp -d "${TMPDIR:-/tmp}/lumbrisk-cups.XXXXXX")"
# The scheduler runs its backends as user lp when started as root.
chmod 755 "$dir"
pid=""
cleanup() {
  if [ -n "$pid" ]; then
    kill "$pid" 2>/dev/null || true
    wait "$pid" 2>/dev/null || true
  fi
  rm -rf "$dir"
}
trap cleanup EXIT
mkdir -p "$dir/spool/tmp" "$dir/cache" "$dir/state" "$dir/log" "$dir/ssl" "$dir/ppd"

port_in_use() { (exec 3<>"/dev/tcp/127.0.0.1/$1") 2>/dev/null; }

write_config() {
  cat >"$dir/cupsd.conf" <<EOF
Listen 127.0.0.1:$1
LogLevel warn
Browsing No
WebInterface No
DefaultAuthType None
DefaultEncryption Never
MaxJobs 0
JobRetryInterval 1
<Location />
  Order allow,deny
  Allow all
</Location>
<Policy default>
  <Limit All>
    Order deny,allow
    Allow all
  </Limit>
</Policy>
EOF
  cat >"$dir/cups-files.conf" <<EOF
ServerRoot $dir
RequestRoot $dir/spool
TempDir $dir/spool/tmp
CacheDir $dir/cache
StateDir $dir/state
ErrorLog $dir/log/error_log
AccessLog $dir/log/access_log
PageLog $dir/log/page_log
Printcap $dir/printcap
DataDir /usr/share/cups
ServerBin /usr/lib/cups
EOF
}

started=""
for attempt in $(seq 1 20); do
  port=$((20000 + RANDOM % 40000))
  if port_in_use "$port"; then
    continue
  fi
  write_config "$port"
  "$cupsd" -f -c "$dir/cupsd.conf" -s "$dir/cups-files.conf" >"$dir/log/cupsd.out" 2>&1 &
  pid=$!
  for _ in $(seq 1 100); do
    if port_in_use "$port"; then
      started=yes
      break
    fi
    if ! kill -0 "$pid" 2>/dev/null; then
      break
    fi
    sleep 0.1
  done
  if [ -n "$started" ]; then
    break
  fi
  kill "$pid" 2>/dev/null || true
  wait "$pid" 2>/dev/null || true
  pid=""
done
if [ -z "$started" ]; then
  echo "with_cups_scheduler: the scheduler did not start" >&2
  cat "$dir/log/cupsd.out" "$dir/log/error_log" >&2 2>/dev/null || true
  exit 1
fi

export CUPS_SERVER="127.0.0.1:$port"
export LUMBRISK_CUPS_DIR="$dir"
set +e
"$@"
status=$?
set -e
if [ "$status" -ne 0 ] && [ -f "$dir/log/error_log" ]; then
  echo "--- scheduler log ---" >&2
  tail -n 40 "$dir/log/error_log" >&2
fi
exit "$status"
