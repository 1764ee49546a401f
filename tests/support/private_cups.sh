# A private CUPS print server for a test, sourced by the test's shell. Everything lives in the
# folder given to cups_start: configuration, spool, logs and the socket the server listens on,
# which CUPS_SERVER then names for every client started from this shell. The machine's own print
# server, queues and settings are never used.
#
#   . tests/support/private_cups.sh
#   cups_start DIR || exit 1     # the server runs; CUPS_SERVER=DIR/cups.sock, PRINTER and LPDEST unset
#   cups_add_queue NAME FILE     # a queue that writes every job into FILE
#   cups_stop                    # also from the test's cleanup; harmless when none runs

cups_pid=""

cups_start() {
    cups_dir=$1
    # The filters run as the server's unprivileged user and must reach the spool.
    mkdir -p "$cups_dir/spool/tmp" "$cups_dir/cache" "$cups_dir/state" "$cups_dir/log" "$cups_dir/ppd"
    chmod 755 "$cups_dir"
    cat >"$cups_dir/cupsd.conf" <<CONF
Listen $cups_dir/cups.sock
Browsing No
BrowseLocalProtocols none
WebInterface No
LogLevel info
DefaultAuthType None
<Location />
  Order allow,deny
  Allow all
</Location>
<Policy default>
  <Limit All>
    Order allow,deny
    Allow all
  </Limit>
</Policy>
CONF
    cat >"$cups_dir/cups-files.conf" <<CONF
ServerRoot $cups_dir
RequestRoot $cups_dir/spool
TempDir $cups_dir/spool/tmp
CacheDir $cups_dir/cache
StateDir $cups_dir/state
AccessLog $cups_dir/log/access_log
ErrorLog $cups_dir/log/error_log
PageLog $cups_dir/log/page_log
FileDevice Yes
CONF
    cupsd -f -c "$cups_dir/cupsd.conf" -s "$cups_dir/cups-files.conf" </dev/null >/dev/null 2>&1 &
    cups_pid=$!
    CUPS_SERVER=$cups_dir/cups.sock
    export CUPS_SERVER
    unset PRINTER LPDEST
    cups_tries=0
    until [ -S "$CUPS_SERVER" ] && lpstat -r 2>/dev/null | grep -q "is running"; do
        cups_tries=$((cups_tries + 1))
        if [ "$cups_tries" -ge 100 ] || ! kill -0 "$cups_pid" 2>/dev/null; then
            echo "the private print server did not start" >&2
            [ -f "$cups_dir/log/error_log" ] && tail -n 20 "$cups_dir/log/error_log" >&2
            return 1
        fi
        sleep 0.1
    done
}

cups_add_queue() {
    lpadmin -p "$1" -E -v "file://$2" -m drv:///sample.drv/generic.ppd
}

cups_stop() {
    if [ -n "$cups_pid" ]; then
        kill "$cups_pid" 2>/dev/null || true
        wait "$cups_pid" 2>/dev/null || true
        cups_pid=""
    fi
}
