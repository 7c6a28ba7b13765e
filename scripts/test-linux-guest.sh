#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# The command-line tool on a real Linux kernel: a QEMU guest (TCG, no KVM needed) with
# Debian's kernel and an initramfs of busybox, an FTDI adapter on xHCI and a 16550 UART,
# each wired on the host to a virtual-phone. The adapter is plugged and pulled through the
# QEMU monitor. The cases are tests/guest/cases.sh; the host checks the line settings on its
# side. Installs the Debian packages it needs when run as root; otherwise names them and
# stops. Prints how long each step took.
# A second guest boots a Debian 12 root (scripts/guest-browser-root.sh) with Debian's
# Chromium, and the page's own built site in it reaches the adapter through Web Serial, udev
# and ftdi_sio (tests/guest/browser-cases.mjs).
# Usage: scripts/test-linux-guest.sh [BUILD [SITE]]   (BUILD: the native build, default
#        build/; SITE: the page as scripts/build-web.sh built it, default build-web/site,
#        built there when missing). PC_GUEST_ONLY=cli or =browser boots only that guest,
#        to try one again and again.
set -euo pipefail
source "$(dirname "$0")/test-home.sh"
pc_own_home "$0" "$@"
cd "$(dirname "$0")/.."
root=$PWD
source scripts/packages.sh
build=$(realpath "${1:-$root/build}")
guest=$build/guest
site=${2:-$root/build-web/site}
stage_limit=600  # seconds for the whole boot with every case
browser_limit=900  # the same for the browser guest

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
# Each initramfs resolves its own list.
reset_modules() { loaded=(); module_order=(); }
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

# An initramfs TREE of busybox, INIT as its /init and the MODULES in their order.
initramfs_tree() {
  local tree=$1 init=$2 module
  shift 2
  rm -rf "$tree"
  mkdir -p "$tree"/{bin,proc,sys,dev,modules}
  cp /bin/busybox "$tree/bin/busybox"
  install -m 755 "$init" "$tree/init"
  reset_modules
  for module in "$@"; do add_module "$module"; done
  : >"$tree/modules/order"
  for module in "${module_order[@]}"; do
    cp "$module" "$tree/modules/"
    basename "$module" >>"$tree/modules/order"
  done
}
pack_initramfs() {
  (cd "$1" && find . | busybox cpio -o -H newc 2>/dev/null | gzip -1) >"$2"
  echo "modules: $(tr '\n' ' ' <"$1/modules/order")"
  echo "initramfs: $(stat -c %s "$2") bytes"
}

build_initramfs() {
  local tree=$guest/initramfs library
  # The USB host controller, the FTDI driver and the 9p share; 8250 is built in.
  initramfs_tree "$tree" tests/guest/init xhci_pci ftdi_sio virtio_pci 9pnet_virtio 9p
  cp tests/guest/cases.sh "$tree/cases.sh"
  # The tool comes from the build tree through 9p; the C and C++ libraries it links live
  # in the initramfs, where the dynamic loader looks for them.
  for library in $(ldd "$build/src/cli/phone-contrast-cli" | grep -o '/[^ ]*'); do
    mkdir -p "$tree$(dirname "$library")"
    cp -L "$library" "$tree$library"
  done
  pack_initramfs "$tree" "$guest/initramfs.cpio.gz"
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
    "$build/tools/virtual-phone/virtual-phone" --log --record "$run/$name.jsonl" ${phone_options[$name]} \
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
only=${PC_GUEST_ONLY:-}
[[ -z $only || $only == cli || $only == browser ]] || { echo "PC_GUEST_ONLY is cli or browser, not '$only'" >&2; exit 2; }
[[ $only == browser ]] || step "phones (virtual-phone)" start_phones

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
whole_session="phone-info read-block set-contrast write-prepare write-block read-block exit"
# The page's session moves the slider once the stored contrast went out, and saves once the
# slider's reached the phone.
page_session="phone-info read-block set-contrast set-contrast write-prepare write-block read-block exit"
# Each checked case's phone, and the frames it must have taken (a regular expression): a
# pulled cable lets no frame out after the pull, the exit frame neither.
session_phone() {
  case $1 in
    session-ftdi) echo phone "$whole_session" ;;
    session-8250) echo uart "$whole_session" ;;
    session-replugged) echo again "$whole_session" ;;
    session-varying) echo varying "$whole_session" ;;
    browser-session) echo bphone "$page_session" ;;
    browser-replugged) echo bagain "$page_session" ;;
    browser-pull-service-mode) echo bservice "phone-info read-block( set-contrast)?" ;;
    browser-pull-probing) echo bsilent "" ;;
  esac
}
check_host() {
  local name=$1 phone expected settings word frames
  read -r phone expected < <(session_phone "$name")
  # A block whose check byte the varying phone drew is proven by reads that agree.
  frames=$(sed -n 's/^[0-9]* ms: frame //p' "$run/$phone.log" | { grep -v '^ping$' || true; } |
    if [[ $phone == varying ]]; then uniq; else cat; fi | paste -sd ' ')
  if [[ ! $frames =~ ^${expected}$ ]]; then
    host_failures+=("$name: the phone took the frames: $frames")
  fi
  settings=" $(stty -F "${phone_pty[$phone]}" -a | tr '\n;' '  ') "
  for word in "speed 57600 baud" " cs8 " " cstopb " " -parenb "; do
    if [[ $settings != *"$word"* ]]; then
      host_failures+=("$name: the host's end of the line lacks '$word': $settings")
      return
    fi
  done
  echo "$name: the host sees the frames ${frames:-(none)}, and 57600 baud, 8 data bits, 2 stop bits, no parity"
}

# Boots the guest: MACHINE (an array: memory, kernel command line, disks, shares) and every
# phone but the UART's as a chardev, the adapter plugged onto the FIRST; answers the
# guest's requests until QEMU ends or LIMIT seconds have gone.
boot_and_run() {
  local -n machine=$1
  local first=$2 limit=$3 name args=() line started=$SECONDS
  mkfifo "$run/monitor.in" "$run/monitor.out" "$run/console.in" "$run/console.out"
  for name in "${!phone_options[@]}"; do
    [[ $name == uart ]] && continue
    args+=(-chardev "serial,id=$name,path=${phone_pty[$name]}")
  done
  : >"$run/console.log"
  timeout "$limit" qemu-system-x86_64 -machine pc,accel=tcg \
    -display none -nodefaults -no-user-config -no-reboot \
    -kernel "$kernel_tree/boot/vmlinuz-$kernel_version" \
    -chardev "pipe,id=console,path=$run/console" -serial chardev:console \
    -chardev "pipe,id=monitor,path=$run/monitor" -mon chardev=monitor,mode=readline \
    -virtfs "local,path=$run/out,mount_tag=out,security_model=none" "${machine[@]}" \
    -device qemu-xhci,id=xhci "${args[@]}" \
    -device usb-serial,id=adapter,bus=xhci.0,chardev="$first" &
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
          frames) sed -n 's/^[0-9]* ms: frame //p' "$run/$rest.log" >"$run/out/frames-$n" ;;
          key) printf '%s' "$rest" >"$run/console.in" ;;
        esac
        : >"$run/out/ack-$n"
        ;;
      "@@ "*) echo "$line" ;;
      *"FTDI USB Serial Device converter now"* | *"ttyS"*"is a 16550A"*) echo "   kernel: $line" ;;
    esac
  done
  exec {console}<&-
  wait "$qemu" || { echo "QEMU ended with $? (124: the stage's limit of $limit s)" >&2; }
  echo "guest up and done in $((SECONDS - started)) s"
}
if [[ $only != browser ]]; then
  cli_machine=(-m 256 -smp 1 -initrd "$guest/initramfs.cpio.gz" -append "console=ttyS0 panic=-1 rdinit=/init"
               -chardev "serial,id=uart,path=${phone_pty[uart]}" -serial chardev:uart
               -virtfs "local,path=$build,mount_tag=build,security_model=none,readonly=on")
  step "guest (QEMU, TCG)" boot_and_run cli_machine phone "$stage_limit"
fi

# Every case passed, none failed, the host's checks held, and each session's phone stores
# the block with 0x30 in front and shows contrast 48 (a phone says both when it ends).
# EXPECTED: an array of the cases; then the phones that stored a block. A failure sets
# status, so that the next guest still runs and the stage fails at its end.
status=0
# For each A0 a phone's record shows: how long until the phone read its next byte, and
# whether that was a probe (the program never heard the A0) or the boot block.
after_a0() {
  awk '
    function field(name,   m) {
      if (!match($0, "\"" name "\":\"?[^,\"}]*")) return ""
      m = substr($0, RSTART, RLENGTH)
      sub(/^"[^"]*":"?/, "", m)
      return m
    }
    field("event") == "write" && field("bytes") == "A0" { sent = field("t"); next }
    sent != "" && field("event") == "read" {
      printf "%s%.0f ms%s", (n++ ? ", " : ""), field("t") - sent, (field("frame") == "probe" ? " (a probe: the A0 unheard)" : "")
      sent = ""
    }
    END { if (!n) printf "no A0" }' "$1"
}
judge() {
  local -n expected=$1
  shift
  local failed=0 case_name phone line console
  cleanup
  pids=()
  console=$(tr -d '\r' <"$run/console.log")
  for case_name in "${expected[@]}"; do
    grep -qx "@@ pass $case_name" <<<"$console" ||
      { echo "case $case_name did not pass" >&2; failed=1; }
  done
  if grep -q '^@@ FAIL' <<<"$console"; then grep '^@@ FAIL' <<<"$console" >&2; failed=1; fi
  for phone in "$@"; do
    grep -qx "stored block: 30 11 22 33 44 55 66 77 88 99" "$run/$phone.log" ||
      host_failures+=("the phone '$phone' does not store 0x30: $(grep 'stored block' "$run/$phone.log")")
    grep -qx "live contrast: 48" "$run/$phone.log" ||
      host_failures+=("the phone '$phone' does not show contrast 48: $(grep 'live contrast' "$run/$phone.log")")
  done
  [[ ! -s $run/monitor-errors.log ]] || host_failures+=("the QEMU monitor: $(cat "$run/monitor-errors.log")")
  for line in "${host_failures[@]}"; do echo "$line" >&2; failed=1; done
  if [[ $failed != 0 ]]; then
    # Whether bytes reached a phone at all tells a line that carries nothing from one that
    # carries what the phone does not answer.
    for phone in "${!phone_options[@]}"; do
      [[ -f $run/$phone.jsonl ]] || continue
      echo "the phone '$phone' read $(grep -o '"got":[0-9]*' "$run/$phone.jsonl" |
        awk -F: '{ n += $2 } END { print n + 0 }') bytes; after its A0: $(after_a0 "$run/$phone.jsonl"); its last event: $(grep -v '^virtual-phone' "$run/$phone.log" | tail -n 1)" >&2
    done
    echo "the guest's console: $run/console.log; the phones' logs: $run/*.log" >&2
    status=1
    return 0
  fi
  echo "all ${#expected[@]} cases passed on Linux $kernel_version"
  for phone in "$@"; do echo "the phone '$phone': its next byte after its A0: $(after_a0 "$run/$phone.jsonl")"; done
}
cli_cases=(ports session-ftdi session-8250 unplug-listed console-skipped plug-listed pull-probing
           pull-identifying pull-service-mode pull-saving session-replugged session-varying)
[[ $only == browser ]] || step "results" judge cli_cases phone uart again varying
[[ $only != cli ]] || exit "$status"

# The browser guest: the same kernel and adapter, a Debian root on a virtio disk instead of
# the busybox world, and the page in Chromium. Its phones: one at boot, then one per plug.
if [[ ! -f $site/index.html && $site == "$root/build-web/site" ]]; then
  step "the page (scripts/build-web.sh)" scripts/build-web.sh "$root/build-web" >/dev/null
fi
[[ -f $site/core-worker.js ]] || { echo "$site is no built site: build it with scripts/build-web.sh" >&2; exit 1; }
browser_root() {
  browser_image=$(scripts/guest-browser-root.sh | tail -n 1)
  echo "$browser_image"
}
step "browser root (Debian 12 with chromium, udev, nodejs)" browser_root

build_browser_initramfs() {
  local tree=$guest/browser-initramfs
  # With the disk, its file system (ext4 asks for crc32c when it mounts) and the shares.
  initramfs_tree "$tree" tests/guest/browser-init xhci_pci ftdi_sio virtio_pci virtio_blk crc32c_generic ext4 \
    9pnet_virtio 9p
  pack_initramfs "$tree" "$guest/browser-initramfs.cpio.gz"
}
step "browser initramfs (busybox-static)" build_browser_initramfs

unset phone_options phone_pty
# A boot ROM listens only at power-on, so a user presses start and then switches the phone
# on: each phone hears a few probes first, as a switched-off phone does (not at all), and
# answers one in the loop's steady pace rather than the first write on a fresh port.
declare -A phone_options=([bphone]="--on-after-probes 3" [bservice]="--on-after-probes 3" [bsilent]="--silent"
                          [bagain]="--on-after-probes 3")
declare -A phone_pty=()
host_failures=()
run=$guest/browser-run
step "browser phones (virtual-phone)" start_phones
# Chromium wants memory and a CPU model with today's instructions; the disk is a snapshot.
browser_machine=(-m 2048 -smp 2 -cpu max -initrd "$guest/browser-initramfs.cpio.gz"
                 -append "console=ttyS0 panic=-1 rdinit=/init"
                 -drive "file=$browser_image,format=raw,if=virtio,snapshot=on"
                 -virtfs "local,path=$site,mount_tag=site,security_model=none,readonly=on"
                 -virtfs "local,path=$root/tests/guest,mount_tag=guest,security_model=none,readonly=on")
step "browser guest (QEMU, TCG, Chromium)" boot_and_run browser_machine bphone "$browser_limit"
browser_cases=(browser-load browser-session browser-unplugged browser-pull-service-mode browser-pull-probing
               browser-replugged browser-errors)
step "browser results" judge browser_cases bphone bagain
exit "$status"
