# SPDX-License-Identifier: GPL-3.0-or-later
# Run by CPack once it has made the release archive (CPACK_POST_BUILD_SCRIPTS): CPack
# stores each file's install time and the order it found the files in, so two builds of
# the same sources differ. strip-nondeterminism, which Debian's own package builds use,
# sets every time to SOURCE_DATE_EPOCH (cmake/CPackSourceDate.cmake) and sorts the entries
# by name.
find_program(STRIP_NONDETERMINISM strip-nondeterminism REQUIRED)
foreach(archive IN LISTS CPACK_PACKAGE_FILES)
  execute_process(COMMAND "${STRIP_NONDETERMINISM}" --type zip --timestamp "$ENV{SOURCE_DATE_EPOCH}"
                          "${archive}"
                  COMMAND_ERROR_IS_FATAL ANY)
endforeach()
