# Writes the C++ source that turns a module built for the emulated device into one
# its loader takes: the exports come from the module-definition file, the resources
# are the resource compiler's .res bytes. Run as
#   cmake -DDEF=zentick.def -DRES=zentick.res -DOUT=module_definition.cpp -P EmulatedModule.cmake
# The module's entry point is DllMain, as on the device.
foreach(var DEF RES OUT)
  if(NOT DEFINED ${var})
    message(FATAL_ERROR "EmulatedModule.cmake needs -D${var}=...")
  endif()
endforeach()

# Exports: "Name @ordinal [NONAME]" lines after EXPORTS; ';' starts a comment.
file(STRINGS ${DEF} def_lines)
set(in_exports FALSE)
set(declarations "")
set(entries "")
set(count 0)
foreach(line IN LISTS def_lines)
  string(REGEX REPLACE ";.*$" "" line "${line}")
  string(STRIP "${line}" line)
  if(line STREQUAL "")
    continue()
  endif()
  if(line MATCHES "^(LIBRARY|NAME|DESCRIPTION|VERSION|HEAPSIZE|STACKSIZE|SECTIONS)( |$)")
    set(in_exports FALSE)
    continue()
  endif()
  if(line STREQUAL "EXPORTS")
    set(in_exports TRUE)
    continue()
  endif()
  if(NOT in_exports)
    continue()
  endif()
  if(NOT line MATCHES "^([A-Za-z_][A-Za-z0-9_]*)[ \t]+@[ \t]*([0-9]+)([ \t]+NONAME)?$")
    message(FATAL_ERROR "${DEF}: an export the emulated device cannot take: '${line}' (Name @ordinal [NONAME])")
  endif()
  set(name ${CMAKE_MATCH_1})
  set(ordinal ${CMAKE_MATCH_2})
  if(CMAKE_MATCH_3)
    set(export_name "nullptr")  # found by ordinal only
  else()
    set(export_name "\"${name}\"")
  endif()
  if(ordinal LESS 1 OR ordinal GREATER 65535)
    message(FATAL_ERROR "${DEF}: ordinal ${ordinal} of ${name} is outside 1-65535")
  endif()
  string(APPEND declarations "extern \"C\" void ${name}();\n")
  string(APPEND entries "    {${ordinal}, ${export_name}, reinterpret_cast<FARPROC>(&${name})},\n")
  math(EXPR count "${count} + 1")
endforeach()
if(count EQUAL 0)
  message(FATAL_ERROR "${DEF}: no exports")
endif()

# Resources: the .res bytes as they are.
file(READ ${RES} res_hex HEX)
string(LENGTH "${res_hex}" hex_length)
if(hex_length EQUAL 0)
  message(FATAL_ERROR "${RES} is empty")
endif()
string(REGEX REPLACE "(..)" "0x\\1," res_bytes "${res_hex}")
string(REGEX REPLACE "(0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,)" "\\1\n    " res_bytes "${res_bytes}")
get_filename_component(def_name ${DEF} NAME)
get_filename_component(res_name ${RES} NAME)

set(content "// Generated from ${def_name} and ${res_name}; do not edit.
#include <cemodule.h>

extern \"C\" BOOL WINAPI DllMain(HANDLE instance, DWORD reason, LPVOID reserved);
// Only the addresses are taken: the loader hands them out as FARPROC.
${declarations}
namespace {

const CE_EXPORT kExports[] = {
${entries}};

alignas(4) const BYTE kResourceImage[] = {
    ${res_bytes}
};

}  // namespace

extern \"C\" __attribute__((visibility(\"default\"))) const CE_MODULE_DEFINITION CeModuleDefinition = {
    DllMain, kExports, ${count}, nullptr, 0};

extern \"C\" __attribute__((visibility(\"default\"))) const CE_RESOURCE_IMAGE CeModuleResourceImage = {
    kResourceImage, sizeof(kResourceImage)};
")
# Rewritten only on a change, so that an unchanged script does not rebuild the module.
if(EXISTS ${OUT})
  file(READ ${OUT} old)
  if(old STREQUAL content)
    return()
  endif()
endif()
file(WRITE ${OUT} "${content}")
