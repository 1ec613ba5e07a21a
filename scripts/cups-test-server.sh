#!/usr/bin/env bash
# A private CUPS scheduler for the printer tests: unix socket DIR/run/cups.sock,
# a queue "korvada-pdf" that writes DIR/out/voucher.pdf (text stays extractable,
# the default queue) and a second one "korvada-pdf2" that writes DIR/out2/voucher.pdf.
#   scripts/cups-test-server.sh start DIR   then export CUPS_SERVER=DIR/run/cups.sock
#   scripts/cups-test-server.sh stop DIR
set -euo pipefail

cmd="${1:-}"
dir="${2:-}"
if [ -z "$cmd" ] || [ -z "$dir" ]; then
  echo "usage: $0 start|stop DIR" >&2
  exit 2
fi
mkdir -p "$dir"
dir="$(cd "$dir" && pwd)"
pidfile="$dir/run/cupsd.pid"
ppd=/usr/share/ppd/cupsfilters/Generic-PDF_Printer-PDF.ppd

stop() {
  [ -f "$pidfile" ] || return 0
  local pid
  pid="$(cat "$pidfile")"
  if kill -0 "$pid" 2>/dev/null; then
    kill -TERM "$pid"
    # cupsd takes a moment to finish its jobs and exit
    for _ in $(seq 1 100); do
      kill -0 "$pid" 2>/dev/null || break
      sleep 0.1
    done
  fi
  rm -f "$pidfile"
}

start() {
  command -v cupsd >/dev/null || { echo "cupsd is not installed" >&2; exit 1; }
  [ -f "$ppd" ] || { echo "missing PPD $ppd (cups-filters)" >&2; exit 1; }
  stop
  mkdir -p "$dir/etc/ppd" "$dir/run" "$dir/spool" "$dir/cache" "$dir/state" "$dir/log" "$dir/out" "$dir/out2"
  # filters and the file device run as user lp
  chmod 0777 "$dir/out" "$dir/out2" "$dir/run"
  chmod 0755 "$dir"
  cat > "$dir/etc/cupsd.conf" <<CONF
Listen $dir/run/cups.sock
LogLevel warn
# every request in log/access_log: a test can see a client asking for its job
AccessLogLevel all
ErrorPolicy abort-job
Browsing No
WebInterface No
DefaultAuthType None
<Location />
  Order allow,deny
  Allow all
</Location>
<Location /admin>
  Order allow,deny
  Allow all
</Location>
<Policy default>
  <Limit All>
    Order deny,allow
  </Limit>
</Policy>
CONF
  cat > "$dir/etc/cups-files.conf" <<CONF
FileDevice Yes
ServerRoot $dir/etc
RequestRoot $dir/spool
CacheDir $dir/cache
StateDir $dir/state
ErrorLog $dir/log/error_log
AccessLog $dir/log/access_log
PageLog $dir/log/page_log
ServerBin /usr/lib/cups
DataDir /usr/share/cups
CONF
  export CUPS_SERVERROOT="$dir/etc"
  export CUPS_SERVER="$dir/run/cups.sock"
  cupsd -f -c "$dir/etc/cupsd.conf" -s "$dir/etc/cups-files.conf" >"$dir/log/cupsd.out" 2>&1 &
  echo $! > "$pidfile"
  for _ in $(seq 1 100); do
    [ -S "$dir/run/cups.sock" ] && break
    sleep 0.05
  done
  if [ ! -S "$dir/run/cups.sock" ]; then
    echo "cupsd did not start; see $dir/log" >&2
    cat "$dir/log/cupsd.out" "$dir/log/error_log" 2>/dev/null >&2 || true
    exit 1
  fi
  HOME="$dir" lpadmin -p korvada-pdf -E -v "file://$dir/out/voucher.pdf" -P "$ppd"
  HOME="$dir" lpadmin -p korvada-pdf2 -E -v "file://$dir/out2/voucher.pdf" -P "$ppd"
  HOME="$dir" lpadmin -d korvada-pdf
}

case "$cmd" in
  start) start ;;
  stop) stop ;;
  *) echo "usage: $0 start|stop DIR" >&2; exit 2 ;;
esac
