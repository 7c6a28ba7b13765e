# The Debian packages each kind of build needs (sourced by the other scripts).
# shellcheck shell=bash
PC_BUILD_PACKAGES=(g++ make cmake ninja-build pkg-config qt6-base-dev qt6-serialport-dev
                   libgl-dev qt6-qpa-plugins fonts-dejavu-core)
PC_TEST_PACKAGES=(libgtest-dev libgmock-dev)
