# Checks the cross-built item DLL: it exports ordinals 240 and 241 and nothing by
# name, it imports only from the DLLs of the platform, and the item's own code calls
# nothing of the platform beyond the calls it is meant to use. Run as
#   cmake -DDLL=zentick.dll -DOBJDUMP=... -DNM=... -DOBJECTS=a.obj|b.obj -P CheckDll.cmake
foreach(var DLL OBJDUMP NM OBJECTS)
  if(NOT DEFINED ${var})
    message(FATAL_ERROR "CheckDll.cmake needs -D${var}=...")
  endif()
endforeach()

# The platform calls the item uses, by library.
set(allowed_calls
  # window manager
  RegisterClassW UnregisterClassW CreateWindowExW ShowWindow DefWindowProcW GetClientRect GetWindowRect
  GetParent SendMessageW InvalidateRect BeginPaint EndPaint
  GetForegroundWindow GetDesktopWindow  # the two queries of the foreground test
  # graphics
  CreateCompatibleDC CreateDIBSection CreateBitmap SelectObject DeleteDC DeleteObject AlphaBlend BitBlt
  CreateSolidBrush FillRect SetTextColor SetBkMode DrawTextW GetSystemMetrics
  GetStockObject  # the window class's brush
  # dialogs and controls
  SendDlgItemMessageW GetDlgItem EnableWindow SetDlgItemInt GetDlgItemInt EndDialog MessageBoxW
  # registry
  RegOpenKeyExW RegQueryValueExW RegSetValueExW RegCloseKey
  # files and memory
  CreateFileW ReadFile SetFilePointer CloseHandle FindFirstFileW FindNextFileW FindClose LocalAlloc LocalFree
  GetFileSize  # the loader bounds an image record by the file's size
  # kernel
  DisableThreadLibraryCalls CreateThread SetThreadPriority CreateSemaphoreW WaitForSingleObject
  ReleaseSemaphore Sleep GetTickCount GetLocalTime GetLastError FormatMessageW GetModuleHandleW
  GetModuleFileNameW
  SetLastError  # the loader's failures name their cause
  # C runtime (strsafe's StringCchPrintfW formats through _vsnwprintf)
  _vsnwprintf
  # the shell
  SHInitDialog)
# The C runtime and zlib the item calls directly (statically linked or from msvcrt).
set(allowed_runtime malloc free memcpy memset memcmp wcscat wcscmp wcslen wcsrchr cos sin sincos uncompress
  sqrt  # the loader's reach of a hand
  memmove atexit)  # what std::vector and the destructors of the composer's static tables call
set(allowed_dlls kernel32.dll user32.dll gdi32.dll advapi32.dll msimg32.dll msvcrt.dll aygshell.dll)
string(TOLOWER "${allowed_dlls}" allowed_dlls_lower)

execute_process(COMMAND ${OBJDUMP} -p ${DLL} OUTPUT_VARIABLE dump RESULT_VARIABLE failed)
if(failed)
  message(FATAL_ERROR "${OBJDUMP} -p ${DLL} failed")
endif()
set(problems "")

# Exports.
if(NOT dump MATCHES "Ordinal Base[ \t]+240\n")
  string(APPEND problems "  the export ordinals do not start at 240\n")
endif()
if(NOT dump MATCHES "Export Address Table[ \t]+0+2\n")
  string(APPEND problems "  the export table does not hold exactly two entries\n")
endif()
if(NOT dump MATCHES "\\[Name Pointer/Ordinal\\] Table[ \t]+0+\n")
  string(APPEND problems "  an entry point is exported by name\n")
endif()
string(REGEX MATCHALL "\\+base\\[ *[0-9]+\\]" bases "${dump}")
string(REGEX REPLACE "\\+base\\[ *([0-9]+)\\]" "\\1" ordinals "${bases}")
if(NOT ordinals STREQUAL "240;241")
  string(APPEND problems "  exported ordinals are '${ordinals}', not 240 and 241\n")
endif()

# Imported DLLs and what the DLL imports from each.
string(REGEX MATCHALL "DLL Name: [^\n]+" dll_lines "${dump}")
set(import_report "")
foreach(line IN LISTS dll_lines)
  string(REGEX REPLACE "DLL Name: " "" dll "${line}")
  string(TOLOWER "${dll}" dll_lower)
  list(FIND allowed_dlls_lower "${dll_lower}" at)
  if(at EQUAL -1)
    string(APPEND problems "  imports from ${dll}\n")
  endif()
  string(APPEND import_report " ${dll}")
endforeach()

# What the item's own objects call: what they leave undefined and do not define
# one for another.
string(REPLACE "|" ";" objects "${OBJECTS}")
list(FILTER objects INCLUDE REGEX "\\.obj$")
execute_process(COMMAND ${NM} -u ${objects} OUTPUT_VARIABLE undefined RESULT_VARIABLE failed)
execute_process(COMMAND ${NM} --defined-only ${objects} OUTPUT_VARIABLE defined RESULT_VARIABLE failed_too)
if(failed OR failed_too)
  message(FATAL_ERROR "${NM} failed on the item's objects")
endif()
string(REGEX MATCHALL "[ \t][A-Za-z][ \t]+[^\n]+" defined_refs "${defined}")
string(REGEX REPLACE "[ \t][A-Za-z][ \t]+" "" defined_symbols "${defined_refs}")
string(REGEX MATCHALL "[ \t]U[ \t]+[^\n]+" refs "${undefined}")
set(calls "")
foreach(ref IN LISTS refs)
  string(REGEX REPLACE "^[ \t]U[ \t]+" "" symbol "${ref}")
  list(FIND defined_symbols "${symbol}" at)
  if(NOT at EQUAL -1)
    continue()
  endif()
  set(imported FALSE)
  if(symbol MATCHES "^__imp_(.+)$")
    set(imported TRUE)
    set(symbol "${CMAKE_MATCH_1}")
  endif()
  # 32-bit x86 puts a _ before each C name and @n after a WINAPI one.
  # (REGEX REPLACE "^_" would take off every leading _, not one.)
  if(PREFIXED AND symbol MATCHES "^_")
    string(SUBSTRING "${symbol}" 1 -1 symbol)
  endif()
  string(REGEX REPLACE "@[0-9]+$" "" name "${symbol}")
  # The C++ runtime's own names (exceptions, type information) are the compiler's.
  if(NOT imported AND name MATCHES "^(_Z|__|_Unwind_)")
    continue()
  endif()
  list(FIND allowed_runtime ${name} at)
  if(at EQUAL -1)
    list(APPEND calls ${name})
  endif()
endforeach()
list(REMOVE_DUPLICATES calls)
list(SORT calls)
foreach(call IN LISTS calls)
  list(FIND allowed_calls ${call} at)
  if(at EQUAL -1)
    string(APPEND problems "  the item calls ${call}, which is not among its platform calls\n")
  endif()
endforeach()

if(problems)
  message(FATAL_ERROR "${DLL}:\n${problems}")
endif()
list(JOIN calls " " call_report)
message(STATUS "zentick.dll exports 240 and 241 by ordinal only; imports from${import_report}; the item calls: ${call_report}")
