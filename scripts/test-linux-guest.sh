#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# The command-line tool on a real Linux kernel: a QEMU guest (TCG, no KVM needed) with
# Debian's kernel and an initramfs of busybox, an FTDI adapter on xHCI and a 16550 UART,
# each wired on the host to a virtual-phone. The adapter is plugged and pulled through the
# QEMU monitor. The cases are tests/guest/cases.sh; the host checks the line settings on its
# side. Installs the Debian packages it needs when run as root; otherwise names them and
# stops. Prints how long each step took.
# Usage: scripts/test-linux-guest.sh [BUILD]   (BUILD: the native build, default build/)
set -euo pipefail
source "$(dirname "$0")/test-home.sh"
pc_own_home "$0" "$@"
cd "$(dirname "$0")/.."
root=$PWD
source scripts/packages.sh
build=$(realpath "${1:-$root/build}")
guest=$build/guest
stage_limit=600  # seconds for the whole boot with every case

step() {
  local name=$1 start=$SECONDS
  shift
  echo "== linux guest: $name"
  "$@"
  echo "== linux guest: $name took $((SECONDS - start)) s"
}

step "packages" scripts/deps.sh "${PC_GUEST_PACKAGES[@]}"

for program in "$build/src/cli/phone-contrast-cli" "$build/tools/virtual-phone/virtual-phone"; do
  [[ -x $program ]] || { echo "$program is missing: build the native tree first" >&2; exit 1; }
done

# Where QEMU cannot start at all (a sandbox that forbids what it needs) the stage cannot
# say anything: it says why and stops without failing the test command.
if ! why=$(timeout 60 qemu-system-x86_64 -machine none,accel=tcg -display none -nodefaults \
             -monitor stdio <<<quit 2>&1 >/dev/null); then
  echo "== linux guest: SKIPPED: QEMU cannot run on this machine: ${why:-it ended at once}"
  exit 0
fi

# Debian's kernel, unpacked and not installed: the machine's own kernel stays as it is.
fetch_kernel() {
  local package
  kernel_package() {
    apt-cache depends linux-image-amd64 2>/dev/null |
      sed -n 's/^ *Depends: \(linux-image-[0-9].*\)$/\1/p' | head -n 1
  }
  package=$(kernel_package)
  # A machine that had every package already may never have read the package lists.
  if [[ -z $package && $(id -u) -eq 0 ]]; then
    apt-get -o DPkg::Lock::Timeout=900 update -qq
    package=$(kernel_package)
  fi
  [[ -n $package ]] || { echo "apt knows no linux-image-amd64: run apt-get update" >&2; return 1; }
  mkdir -p "$guest"
  if [[ ! -d $guest/kernel/$package ]]; then
    rm -rf "$guest/kernel"
    mkdir -p "$guest/kernel/$package"
    (cd "$guest/kernel" && apt-get download -q -o APT::Sandbox::User=root "$package" >/dev/null)
    dpkg-deb -x "$guest"/kernel/"$package"_*.deb "$guest/kernel/$package"
  fi
  kernel_tree=$guest/kernel/$package
  echo "$package: $(ls "$kernel_tree"/boot/vmlinuz-*)"
}
step "kernel (Debian package)" fetch_kernel
kernel_version=$(basename "$(ls -d "$kernel_tree"/lib/modules/*)")
modules_dir=$kernel_tree/lib/modules/$kernel_version

# The modules each one needs, as its .modinfo "depends=" names them, loaded first.
module_path() {
  find "$modules_dir/kernel" -name "$1.ko" -o -name "${1//_/-}.ko" -o -name "${1//-/_}.ko" | head -n 1
}
declare -A loaded=()
module_order=()
add_module() {
  local name=${1//-/_} path dep
  [[ -n ${loaded[$name]:-} ]] && return 0
  loaded[$name]=1
  path=$(module_path "$1")
  [[ -n $path ]] || { echo "no module $1 in $modules_dir" >&2; return 1; }
  for dep in $(tr '\0' '\n' <"$path" | sed -n 's/^depends=//p' | tr ',' ' '); do
    add_module "$dep"
  done
  module_order+=("$path")
}

build_initramfs() {
  local tree=$guest/initramfs module library
  rm -rf "$tree"
  mkdir -p "$tree"/{bin,proc,sys,dev,modules}
  cp /bin/busybox "$tree/bin/busybox"
  install -m 755 tests/guest/init "$tree/init"
  cp tests/guest/cases.sh "$tree/cases.sh"
  # The USB host controller, the FTDI driver and the 9p share; 8250 is built in.
  for module in xhci_pci ftdi_sio virtio_pci 9pnet_virtio 9p; do add_module "$module"; done
  : >"$tree/modules/order"
  for module in "${module_order[@]}"; do
    cp "$module" "$tree/modules/"
    basename "$module" >>"$tree/modules/order"
  done
  # The tool comes from the build tree through 9p; the C and C++ libraries it links live
  # in the initramfs, where the dynamic loader looks for them.
  for library in $(ldd "$build/src/cli/phone-contrast-cli" | grep -o '/[^ ]*'); do
    mkdir -p "$tree$(dirname "$library")"
    cp -L "$library" "$tree$library"
  done
  (cd "$tree" && find . | busybox cpio -o -H newc 2>/dev/null | gzip -1) >"$guest/initramfs.cpio.gz"
  echo "modules: $(tr '\n' ' ' <"$tree/modules/order")"
  echo "initramfs: $(stat -c %s "$guest/initramfs.cpio.gz") bytes"
}
step "initramfs (busybox-static)" build_initramfs

# The phones. Each chardev is a phone the adapter can be plugged onto: "phone" is there at
# boot, the others come in with device_add for the cases that pull it.
declare -A phone_options=(
  [phone]=""
  # One session only: once let go it stays off, so a later run that finds ttyS1 by itself
  # ends when --wait runs out (the console-skipped case), however long the run takes.
  [uart]="--sessions 1"
  [listed]=""
  [silent]="--silent"
  [slowinfo]="--late phone-info=3000"
  [service]=""
  [slowsave]="--late write-block=3000"
  [again]=""
  # Draws every reply byte a phone does not promise anew (virtual-phone --help).
  [varying]="--vary --seed 51"
)
declare -A phone_pty=()
pids=()
run=$guest/run
cleanup() {
  local pid
  for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null || true; done
  for pid in "${pids[@]}"; do wait "$pid" 2>/dev/null || true; done
}
trap cleanup EXIT

start_phones() {
  local name line
  rm -rf "$run"
  mkdir -p "$run/out"
  for name in "${!phone_options[@]}"; do
    # shellcheck disable=SC2086  # the options are words
    "$build/tools/virtual-phone/virtual-phone" --log ${phone_options[$name]} \
      >"$run/$name.pty" 2>>"$run/$name.log" </dev/null &
    pids+=($!)
  done
  for name in "${!phone_options[@]}"; do
    for _ in $(seq 100); do
      line=$(head -n 1 "$run/$name.pty")
      [[ -n $line ]] && break
      sleep 0.1
    done
    [[ -n $line ]] || { echo "virtual-phone $name printed no device" >&2; return 1; }
    phone_pty[$name]=$line
  done
}
step "phones (virtual-phone)" start_phones

monitor() { echo "$*" >"$run/monitor.in"; }

# Pulls the adapter the delay after the phone's log shows the trigger (an empty one: the
# delay after now).
arm_pull() {
  local phone=$1 delay=$2 trigger=$3
  (
    if [[ -n $trigger ]]; then
      for _ in $(seq 1200); do
        grep -q -- "$trigger" "$run/$phone.log" && break
        sleep 0.05
      done
    fi
    sleep "$delay"
    monitor "device_del adapter"
    echo "pulled $delay s after '$trigger'" >>"$run/$phone.log"
  ) &
  pids+=($!)
}

# The session's phone on the host: the frames it took, in order, and the line as its end
# sees it (QEMU hands each change of the FTDI's or the 16550's settings on to the pty).
host_failures=()
session_phone() {
  case $1 in
    session-ftdi) echo phone ;;
    session-8250) echo uart ;;
    session-replugged) echo again ;;
    session-varying) echo varying ;;
  esac
}
check_host() {
  local name=$1 phone settings word frames
  phone=$(session_phone "$name")
  # A block whose check byte the varying phone drew is proven by reads that agree.
  frames=$(sed -n 's/^[0-9]* ms: frame //p' "$run/$phone.log" | grep -v '^ping$' |
    if [[ $phone == varying ]]; then uniq; else cat; fi | tr '\n' ' ')
  if [[ $frames != "phone-info read-block set-contrast write-prepare write-block read-block exit " ]]; then
    host_failures+=("$name: the phone took the frames: $frames")
  fi
  settings=" $(stty -F "${phone_pty[$phone]}" -a | tr '\n;' '  ') "
  for word in "speed 57600 baud" " cs8 " " cstopb " " -parenb "; do
    if [[ $settings != *"$word"* ]]; then
      host_failures+=("$name: the host's end of the line lacks '$word': $settings")
      return
    fi
  done
  echo "$name: the host sees the whole session, and 57600 baud, 8 data bits, 2 stop bits, no parity"
}

boot_and_run() {
  local name args=() line started=$SECONDS
  mkfifo "$run/monitor.in" "$run/monitor.out" "$run/console.in" "$run/console.out"
  for name in "${!phone_options[@]}"; do
    [[ $name == uart ]] && continue
    args+=(-chardev "serial,id=$name,path=${phone_pty[$name]}")
  done
  : >"$run/console.log"
  timeout "$stage_limit" qemu-system-x86_64 -machine pc,accel=tcg -m 256 -smp 1 \
    -display none -nodefaults -no-user-config -no-reboot \
    -kernel "$kernel_tree/boot/vmlinuz-$kernel_version" -initrd "$guest/initramfs.cpio.gz" \
    -append "console=ttyS0 panic=-1 rdinit=/init" \
    -chardev "pipe,id=console,path=$run/console" -serial chardev:console \
    -chardev "serial,id=uart,path=${phone_pty[uart]}" -serial chardev:uart \
    -chardev "pipe,id=monitor,path=$run/monitor" -mon chardev=monitor,mode=readline \
    -virtfs "local,path=$build,mount_tag=build,security_model=none,readonly=on" \
    -virtfs "local,path=$run/out,mount_tag=out,security_model=none" \
    -device qemu-xhci,id=xhci "${args[@]}" \
    -device usb-serial,id=adapter,bus=xhci.0,chardev=phone &
  local qemu=$!
  pids+=("$qemu")
  cat "$run/console.out" >"$run/console.log" &
  pids+=($!)
  # The monitor echoes every key; its errors are what matter.
  tr '\r' '\n' <"$run/monitor.out" | grep --line-buffered -a '^Error' >"$run/monitor-errors.log" &
  pids+=($!)
  # The guest's console, line by line: its requests are answered here, until QEMU has
  # ended and nothing more comes.
  local console
  exec {console}< <(exec tail -n +1 -F "$run/console.log" 2>/dev/null)
  pids+=($!)
  while true; do
    if ! IFS= read -r -t 5 -u "$console" line; then
      kill -0 "$qemu" 2>/dev/null || break
      continue
    fi
    line=${line%$'\r'}
    case $line in
      "@@ ask "*)
        local n verb rest
        read -r _ _ n verb rest <<<"$line"
        case $verb in
          plug) monitor "device_add usb-serial,id=adapter,bus=xhci.0,chardev=$rest" ;;
          unplug) monitor "device_del adapter" ;;
          arm-pull)
            local phone delay trigger
            read -r phone delay trigger <<<"$rest"
            arm_pull "$phone" "$delay" "$trigger"
            ;;
          check-host) check_host "$rest" ;;
          key) printf '%s' "$rest" >"$run/console.in" ;;
        esac
        : >"$run/out/ack-$n"
        ;;
      "@@ "*) echo "$line" ;;
      *"FTDI USB Serial Device converter now"* | *"ttyS"*"is a 16550A"*) echo "   kernel: $line" ;;
    esac
  done
  exec {console}<&-
  wait "$qemu" || { echo "QEMU ended with $? (124: the stage's limit of $stage_limit s)" >&2; }
  echo "guest up and done in $((SECONDS - started)) s"
}
step "guest (QEMU, TCG)" boot_and_run

# Every case passed, none failed, the host's checks held, and each session's phone stores
# the block with 0x30 in front (a phone says what it stores when it ends).
judge() {
  local expected=(ports session-ftdi session-8250 unplug-listed console-skipped plug-listed pull-probing
                  pull-identifying pull-service-mode pull-saving session-replugged session-varying)
  local failed=0 case_name phone line console
  cleanup
  pids=()
  console=$(tr -d '\r' <"$run/console.log")
  for case_name in "${expected[@]}"; do
    grep -qx "@@ pass $case_name" <<<"$console" ||
      { echo "case $case_name did not pass" >&2; failed=1; }
  done
  if grep -q '^@@ FAIL' <<<"$console"; then grep '^@@ FAIL' <<<"$console" >&2; failed=1; fi
  for phone in phone uart again varying; do
    grep -qx "stored block: 30 11 22 33 44 55 66 77 88 99" "$run/$phone.log" ||
      host_failures+=("the phone '$phone' does not store 0x30: $(grep 'stored block' "$run/$phone.log")")
  done
  [[ ! -s $run/monitor-errors.log ]] || host_failures+=("the QEMU monitor: $(cat "$run/monitor-errors.log")")
  for line in "${host_failures[@]}"; do echo "$line" >&2; failed=1; done
  if [[ $failed != 0 ]]; then
    echo "the guest's console: $run/console.log; the phones' logs: $run/*.log" >&2
    return 1
  fi
  echo "all ${#expected[@]} cases passed on Linux $kernel_version"
}
step "results" judge
