# SPDX-License-Identifier: GPL-3.0-or-later
# Read by CPack before it installs and packs (CPACK_PROJECT_CONFIG_FILE). The strip it runs
# on the programs writes SOURCE_DATE_EPOCH into their headers, or the clock's time when it
# is not set; cmake/ReproducibleZip.cmake stamps the archive with it. Both then give the
# same bytes for the same sources.
if("$ENV{SOURCE_DATE_EPOCH}" STREQUAL "")
  # As the scripts take it: the commit's time, or the tree's when there is no repository.
  execute_process(COMMAND bash -c "source scripts/source-tree.sh && pc_source_date_epoch ."
                  WORKING_DIRECTORY "${CPACK_PC_SOURCE_DIR}"
                  OUTPUT_VARIABLE epoch OUTPUT_STRIP_TRAILING_WHITESPACE COMMAND_ERROR_IS_FATAL ANY)
  set(ENV{SOURCE_DATE_EPOCH} "${epoch}")
endif()
