# SPDX-License-Identifier: GPL-3.0-or-later
# The header-only libraries, as targets of their own so each layer takes only what it uses:
# pc_json_headers (nlohmann-json: the wire trace, --json) and pc_cli_headers (CLI11 on top,
# for the command line). A native build finds
# their packages. Debian has no MinGW packages of them, so the cross build takes their two
# header folders from the host, linked into the build tree one by one: no other host
# header comes into its search path.
add_library(pc_json_headers INTERFACE)
add_library(pc_cli_headers INTERFACE)
target_link_libraries(pc_cli_headers INTERFACE pc_json_headers)
if(CMAKE_CROSSCOMPILING)
  set(PC_HOST_INCLUDE_DIR /usr/include CACHE PATH "The host folder holding CLI/ and nlohmann/")
  set(host_headers ${CMAKE_CURRENT_BINARY_DIR}/host-headers)
  file(MAKE_DIRECTORY ${host_headers})
  foreach(folder CLI nlohmann)
    if(NOT EXISTS ${PC_HOST_INCLUDE_DIR}/${folder})
      message(FATAL_ERROR "${PC_HOST_INCLUDE_DIR}/${folder} is missing: install libcli11-dev "
                          "and nlohmann-json3-dev (scripts/packages.sh)")
    endif()
    if(NOT EXISTS ${host_headers}/${folder})
      file(CREATE_LINK ${PC_HOST_INCLUDE_DIR}/${folder} ${host_headers}/${folder} SYMBOLIC)
    endif()
  endforeach()
  target_include_directories(pc_json_headers SYSTEM INTERFACE ${host_headers})
else()
  find_package(CLI11 REQUIRED CONFIG)
  find_package(nlohmann_json 3.10 REQUIRED CONFIG)
  target_link_libraries(pc_json_headers INTERFACE nlohmann_json::nlohmann_json)
  target_link_libraries(pc_cli_headers INTERFACE CLI11::CLI11)
endif()
