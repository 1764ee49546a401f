# A private D-Bus bus for a test or a benchmark, sourced (bash):
#
#   . "$(dirname "$0")/../support/private_bus.sh"
#   private_bus_start DBUS_SYSTEM_BUS_ADDRESS "$work"
#
# private_bus_start VARIABLE FOLDER starts a dbus-daemon of its own that listens in FOLDER and
# lets every local client own and call anything (the policy of a test bus, never the machine's),
# exports VARIABLE as its address, and sets BUS_PID. The caller ends it (kill "$BUS_PID").
private_bus_start() {  # VARIABLE FOLDER
    local variable=$1 folder=$2
    [ -f "$folder/bus.conf" ] || cat >"$folder/bus.conf" <<CONF
<!DOCTYPE busconfig PUBLIC "-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN"
 "http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd">
<busconfig>
  <listen>unix:dir=$folder</listen>
  <auth>EXTERNAL</auth>
  <policy context="default">
    <allow user="*"/>
    <allow own="*"/>
    <allow send_destination="*" eavesdrop="true"/>
    <allow eavesdrop="true"/>
  </policy>
</busconfig>
CONF
    dbus-daemon --config-file="$folder/bus.conf" --nofork --print-address=3 3>"$folder/$variable" >/dev/null 2>&1 &
    BUS_PID=$!
    local _
    for _ in $(seq 100); do [ -s "$folder/$variable" ] && break; sleep 0.05; done
    [ -s "$folder/$variable" ] || { echo "the private bus did not start" >&2; return 1; }
    export "$variable=$(head -n 1 "$folder/$variable")"
}
