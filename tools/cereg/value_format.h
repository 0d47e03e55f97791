// Value data as users type it (cereg set) and as cereg shows it (query, --json).
#pragma once

#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

#include "cereg/registry_access.h"

namespace cereg {

// REG_SZ, REG_DWORD or REG_BINARY, in any case; nullopt for any other name.
std::optional<DWORD> ParseSettableType(const std::string& name);
// The bytes cereg set stores: REG_SZ is the UTF-8 text as UTF-16 with its
// terminating 0; REG_DWORD a decimal (-2147483648 to 4294967295) or 0x hex
// number as 4 little-endian bytes; REG_BINARY hex bytes, written together
// ("01ff") or separated by commas or spaces ("01,ff"). Throws ToolError.
std::vector<BYTE> ParseData(DWORD type, const std::string& text);

// REG_SZ, REG_DWORD, ... or the number in hex for a type without a name.
std::string TypeName(DWORD type);
// The text when the bytes are a terminated UTF-16 string without 0s inside it.
std::optional<std::u16string> TerminatedString(const std::vector<BYTE>& data);

// One line's worth, for people: the text of a string, a number, or hex bytes.
std::string DescribeData(const Value& value);
// Everything a script needs, the exact bytes included.
nlohmann::json ValueJson(const Value& value);

}  // namespace cereg
