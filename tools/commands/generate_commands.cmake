# SPDX-FileCopyrightText: 2026 Ostrel developers
# SPDX-License-Identifier: GPL-3.0-or-later
#
# Writes the command names of the wire header as a C++ table and into the
# Wireshark dissector, so that neither can drift from the codes the console
# and the nodes use. Run as
#   cmake -DBUS_HEADER=bus.h -DCXX_OUT=command_table.cpp
#         -DLUA_IN=ostrel.lua -DLUA_OUT=build/ostrel.lua -P generate_commands.cmake
#
# The rules, which bus.h keeps:
# - A command is a constant of an enum whose constants all begin with Cmd.
# - Its name is the rest of the identifier in lower case, a hyphen before
#   each capital that followed a small letter or digit: CmdRowRequest is
#   row-request, CmdScanOn scan-on.
# - A command covers its own code alone, unless the comment on its line
#   begins with "FIRST to LAST": then it covers those codes (CmdRowRequest,
#   "16 to 19 ..."). FIRST must be its own code.

foreach(var BUS_HEADER CXX_OUT LUA_IN LUA_OUT)
  if(NOT DEFINED ${var})
    message(FATAL_ERROR "generate_commands: ${var} is not set")
  endif()
endforeach()

file(READ "${BUS_HEADER}" header)

# Every enum's body, then the bodies whose constants all begin with Cmd.
string(REGEX MATCHALL "enum[ \t\r\n]*{[^}]*}" enums "${header}")
set(entries)
foreach(enum IN LISTS enums)
  string(REGEX MATCHALL "[A-Za-z_][A-Za-z0-9_]*[ \t]*=[^,\n]*,?[^\n]*" constants "${enum}")
  set(all_commands TRUE)
  foreach(constant IN LISTS constants)
    if(NOT constant MATCHES "^Cmd[A-Z]")
      set(all_commands FALSE)
    endif()
  endforeach()
  if(all_commands AND constants)
    list(APPEND entries ${constants})
  endif()
endforeach()
if(NOT entries)
  message(FATAL_ERROR "generate_commands: ${BUS_HEADER} has no enum of Cmd constants")
endif()

set(cxx_rows)
set(lua_rows)
foreach(entry IN LISTS entries)
  if(NOT entry MATCHES "^Cmd([A-Za-z0-9]+)[ \t]*=[ \t]*([0-9]+)[ \t]*,?[ \t]*(.*)$")
    message(FATAL_ERROR "generate_commands: cannot read \"${entry}\" as Cmd<Name> = <number>")
  endif()
  set(identifier "${CMAKE_MATCH_1}")
  set(first "${CMAKE_MATCH_2}")
  set(comment "${CMAKE_MATCH_3}")
  set(last "${first}")
  if(comment MATCHES "^/\\*[ \t]*([0-9]+) to ([0-9]+)")
    if(NOT CMAKE_MATCH_1 EQUAL first OR CMAKE_MATCH_2 LESS first)
      message(FATAL_ERROR "generate_commands: Cmd${identifier} = ${first} says it covers ${CMAKE_MATCH_1} to ${CMAKE_MATCH_2}")
    endif()
    set(last "${CMAKE_MATCH_2}")
  endif()
  if(last GREATER 255)
    message(FATAL_ERROR "generate_commands: Cmd${identifier} reaches past 255")
  endif()
  string(REGEX REPLACE "([a-z0-9])([A-Z])" "\\1-\\2" name "${identifier}")
  string(TOLOWER "${name}" name)
  string(APPEND cxx_rows "    {\"${name}\", ${first}, ${last}},\n")
  string(APPEND lua_rows "    { name = \"${name}\", first = ${first}, last = ${last} },\n")
endforeach()

# Written only when they change, so that a build after an unrelated edit of
# bus.h compiles nothing again.
function(write_if_changed path content)
  file(WRITE "${path}.new" "${content}")
  file(COPY_FILE "${path}.new" "${path}" ONLY_IF_DIFFERENT)
  file(REMOVE "${path}.new")
endfunction()

write_if_changed("${CXX_OUT}" "// Generated from bus.h by generate_commands.cmake; do not edit.
#include \"command_names.h\"

namespace ostrel::wire {

namespace {
constexpr Command Table[] = {
${cxx_rows}};
}  // namespace

std::span<const Command> Commands() { return Table; }

}  // namespace ostrel::wire
")

file(READ "${LUA_IN}" dissector)
set(placeholder "local commands = {}")
string(FIND "${dissector}" "${placeholder}" at)
if(at EQUAL -1)
  message(FATAL_ERROR "generate_commands: ${LUA_IN} has no line \"${placeholder}\" to fill")
endif()
string(REPLACE "${placeholder}" "local commands = {\n${lua_rows}}" dissector "${dissector}")
write_if_changed("${LUA_OUT}" "${dissector}")
