# SPDX-License-Identifier: GPL-3.0-or-later
# The same sources give the same bytes wherever the tree and the build folder lie: no path
# of theirs in what the compiler writes (debug information, __FILE__). Debian's build
# flags map the source folder too; the Windows cross build has only this.
if(NOT MSVC)
  add_compile_options("-ffile-prefix-map=${PROJECT_BINARY_DIR}=."
                      "-ffile-prefix-map=${PROJECT_SOURCE_DIR}=.")
endif()
