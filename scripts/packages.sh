# SPDX-License-Identifier: GPL-3.0-or-later
# The Debian packages each kind of build needs (sourced by the other scripts).
# shellcheck shell=bash
PC_BUILD_PACKAGES=(g++ make cmake ninja-build pkg-config qt6-base-dev libssl-dev
                   libgl-dev qt6-qpa-plugins fonts-dejavu-core libcli11-dev nlohmann-json3-dev)
# man-db and the validators: the tests of the manual pages and the desktop metadata.
PC_TEST_PACKAGES=(libgtest-dev libgmock-dev man-db desktop-file-utils appstream)
# The Windows cross build and its tests under Wine (scripts/test-windows.sh). CLI11 and
# nlohmann-json are header-only: the cross build takes their headers from the host's.
# strip-nondeterminism: the release archive's times and order (cmake/ReproducibleZip.cmake).
PC_WINDOWS_PACKAGES=(g++-mingw-w64-x86-64-posix wine wine64 googletest cmake ninja-build
                     libcli11-dev nlohmann-json3-dev xvfb strip-nondeterminism)
# The libFuzzer targets (scripts/fuzz.sh): clang and its fuzzer and sanitizer runtimes.
PC_FUZZ_PACKAGES=(clang libclang-rt-14-dev)
# The Debian packages (scripts/package-deb.sh), their checks, and the bare Debian 12 root
# they are installed into (scripts/test-package.sh).
PC_PACKAGE_PACKAGES=(build-essential debhelper dpkg-dev lintian desktop-file-utils appstream
                     man-db debootstrap)
# The Linux guest (scripts/test-linux-guest.sh): QEMU and busybox for its initramfs; the
# kernel package itself is downloaded and unpacked, not installed.
PC_GUEST_PACKAGES=(qemu-system-x86 busybox-static)
# The browser's page (scripts/build-web.sh, scripts/test-web.sh): Debian's emscripten and
# Node for the core's tests; the JSON headers come from the host, as in the cross build.
PC_WEB_PACKAGES=(emscripten nodejs cmake ninja-build googletest nlohmann-json3-dev libcli11-dev)
