# SPDX-License-Identifier: GPL-3.0-or-later
# The cases inside the guest, on the kernel's own drivers: an FTDI adapter on xHCI
# (ftdi_sio, /dev/ttyUSB0) and a 16550 (8250 driver, /dev/ttyS1); /dev/ttyS0 is the console.
# A phone (virtual-phone) answers behind each on the host. Lines starting "@@ " on the
# console ask the host for something (plug, unplug, arm a pull); the host answers each
# with /out/ack-N once done. Each case ends with "@@ pass NAME" or "@@ FAIL NAME: why".
cli=/build/src/cli/phone-contrast-cli
asks=0

pass() { echo "@@ pass $1"; }
fail() { echo "@@ FAIL $1: $2"; }

# Asks the host and waits for its answer (at most 60 s).
ask() {
  asks=$((asks + 1))
  echo "@@ ask $asks $*"
  for _ in $(seq 600); do
    [ -e "/out/ack-$asks" ] && return 0
    sleep 0.1
  done
  fail "ask $asks" "the host did not answer '$*'"
  return 1
}

# Waits at most 60 s until the path exists (there) or is gone (gone).
wait_for() {
  for _ in $(seq 600); do
    if [ "$1" = there ] && [ -e "$2" ]; then return 0; fi
    if [ "$1" = gone ] && [ ! -e "$2" ]; then return 0; fi
    sleep 0.1
  done
  return 1
}

# Waits at most 60 s until the adapter is attached and its sysfs entry whole: the tty with
# its device node, and the USB device above it with the ids, product, maker and serial
# number that the port list reads. The kernel makes these one after another.
wait_for_adapter() {
  local usb
  for _ in $(seq 600); do
    if [ -e /sys/class/tty/ttyUSB0/device ] && [ -c /dev/ttyUSB0 ]; then
      usb="$(readlink -f /sys/class/tty/ttyUSB0/device)/../.."
      if [ -s "$usb/idVendor" ] && [ -s "$usb/idProduct" ] && [ -s "$usb/product" ] &&
         [ -s "$usb/manufacturer" ] && [ -s "$usb/serial" ]; then
        return 0
      fi
    fi
    sleep 0.1
  done
  return 1
}

# One port's object of a "ports --json" line.
port_json() { sed 's/},{/}\n{/g' "$1" | grep "\"device\":\"$2\""; }

plug() {
  ask plug "$1" && wait_for_adapter && return 0
  fail "plug $1" "no whole /dev/ttyUSB0 within 60 s of device_add"
  return 1
}
unplug() {
  ask unplug && wait_for gone /sys/class/tty/ttyUSB0 || fail unplug "ttyUSB0 stays after device_del"
}

# The list: the adapter with what its USB device says in sysfs (QEMU's FTDI: 0403:6001),
# the UARTs, the console marked. No udev runs here: all of it comes from sysfs.
case_ports() {
  # The adapter is plugged at boot, and the kernel may still be attaching it.
  wait_for_adapter || { fail ports "no whole /dev/ttyUSB0 within 60 s of boot"; return; }
  wait_for there /sys/class/tty/ttyS1 || { fail ports "no /sys/class/tty/ttyS1 within 60 s of boot"; return; }
  $cli ports --json > /out/ports.json 2> /out/ports.err
  $cli ports > /out/ports.txt 2>> /out/ports.err
  local usb s0 s1
  usb=$(port_json /out/ports.json /dev/ttyUSB0)
  s0=$(port_json /out/ports.json /dev/ttyS0)
  s1=$(port_json /out/ports.json /dev/ttyS1)
  case "$usb" in
    *'"vendorId":"0403"'*'"productId":"6001"'*) ;;
    *) fail ports "the adapter's USB ids are not 0403:6001: $usb"; return ;;
  esac
  # QEMU makes the serial number from the adapter's place on the bus: compare with sysfs.
  local serial
  serial=$(cat "$(readlink -f /sys/class/tty/ttyUSB0/device)/../../serial")
  case "$usb" in
    *'"description":"QEMU USB SERIAL"'*"\"serialNumber\":\"$serial\""*'"manufacturer":"QEMU"'*) ;;
    *) fail ports "the adapter's product, serial number ($serial) or maker is not sysfs's: $usb"; return ;;
  esac
  case "$s0" in *'"console":true'*) ;; *) fail ports "ttyS0 is not marked as the console: $s0"; return ;; esac
  case "$s1" in
    *'"vendorId":null'*'"console":false'*) ;;
    *) fail ports "ttyS1 is missing or has USB ids: $s1"; return ;;
  esac
  if [ "$(sed 's/},{/}\n{/g' /out/ports.json | grep -c '"device"')" != 3 ]; then
    fail ports "not three ports (placeholder UARTs listed?): $(cat /out/ports.json)"; return
  fi
  grep -q '^/dev/ttyS0: .*  (system console)$' /out/ports.txt ||
    { fail ports "the text list does not mark the console: $(cat /out/ports.txt)"; return; }
  pass ports
}

# A whole session: start, identify, read, contrast, save (read back), exit. The phone
# stores 2A at first, so 0x30 stored shows the save on the host's side.
case_session() {
  local name=$1 port=$2 rc=0
  timeout 120 "$cli" set 48 --save --port "$port" --wait 60 --json \
    > "/out/$name.json" 2> "/out/$name.err" || rc=$?
  if [ "$rc" != 0 ]; then fail "$name" "exit $rc: $(cat "/out/$name.err")"; return; fi
  grep -q '"ok":true' "/out/$name.json" && grep -q '"result":"saved"' "/out/$name.json" ||
    { fail "$name" "not saved: $(cat "/out/$name.json")"; return; }
  # The host checks the line settings and the frames on its side of this phone's line.
  ask check-host "$name"
  pass "$name"
}

# The adapter pulled (device_del) DELAY seconds after the phone's log shows TRIGGER (or
# after DELAY with no trigger): the run ends within its limit with the expected code and a
# message that names the port. Standard input is the console, a terminal, for adjust;
# with KEY the host types it there once the adapter is gone.
case_pull() {
  local name=$1 phone=$2 delay=$3 trigger=$4 key=$5 expected=$6 rc start end
  shift 6
  plug "$phone" || { fail "$name" "no adapter to pull"; return; }
  ask arm-pull "$phone" "$delay" "$trigger" || return
  start=$(date +%s)
  rm -f "/out/$name.rc"
  (
    rc=0
    timeout 60 "$cli" "$@" --port /dev/ttyUSB0 < /dev/console > "/out/$name.out" 2> "/out/$name.err" || rc=$?
    echo "$rc" > "/out/$name.rc"
  ) &
  wait_for gone /sys/class/tty/ttyUSB0 || fail "$name" "the adapter was never pulled"
  [ -z "$key" ] || ask key "$key"
  wait
  end=$(date +%s)
  rc=$(cat "/out/$name.rc")
  echo "@@ note $name: exit $rc after $((end - start)) s: $(tail -n 1 "/out/$name.err")"
  if [ "$rc" = 124 ]; then fail "$name" "no end within 60 s"; return; fi
  if [ "$rc" != "$expected" ]; then fail "$name" "exit $rc, not $expected: $(cat "/out/$name.err")"; return; fi
  if grep -q "cannot open the port" "/out/$name.err"; then fail "$name" "the port never opened"; return; fi
  tail -n 1 "/out/$name.err" | grep -q /dev/ttyUSB0 || { fail "$name" "the message does not name the port"; return; }
  pass "$name"
}

# Plugged while nothing runs: the next list finds it, with its ids.
case_plug_listed() {
  plug "$1"
  $cli ports --json > /out/plugged.json 2>&1
  case "$(port_json /out/plugged.json /dev/ttyUSB0)" in
    *'"vendorId":"0403"'*) pass plug-listed ;;
    *) fail plug-listed "the plugged adapter is not listed: $(cat /out/plugged.json)" ;;
  esac
}

echo "@@ kernel $(uname -r)"
case_ports
case_session session-ftdi /dev/ttyUSB0
case_session session-8250 /dev/ttyS1
unplug
$cli ports --json > /out/unplugged.json 2>&1
if port_json /out/unplugged.json /dev/ttyUSB0 >/dev/null; then
  fail unplug-listed "the pulled adapter is still listed"
else
  pass unplug-listed
fi
# With the adapter gone the UARTs are ttyS0, the console, and ttyS1: without --port the
# tool takes ttyS1 and never probes the console. That phone has been let go and stays
# silent until switched off and on, so the run ends when --wait runs out.
rc=0
timeout 60 "$cli" set 48 --wait 3 --json > /out/no-port.json 2> /out/no-port.err || rc=$?
if [ "$rc" = 4 ] && grep -q '"port":"/dev/ttyS1"' /out/no-port.json; then
  pass console-skipped
else
  fail console-skipped "exit $rc: $(cat /out/no-port.json /out/no-port.err)"
fi
case_plug_listed listed
unplug
# Each plug brings a phone of its own: QEMU keeps a pulled device's line busy a while.
case_pull pull-probing silent 3 '' '' 3 set 48
case_pull pull-identifying slowinfo 0.3 'frame phone-info' '' 3 set 48
# Idle in service mode nothing goes over the line, so the tool learns of the pull with the
# next key's contrast frame.
case_pull pull-service-mode service 2 'frame read-block' + 3 adjust
case_pull pull-saving slowsave 0.3 'frame write-block' '' 9 set 48 --save
# The same device name again, a new start on it works.
plug again
case_session session-replugged /dev/ttyUSB0
unplug
# A phone that draws every reply byte it does not promise anew: the save still reaches it.
plug varying
case_session session-varying /dev/ttyUSB0
