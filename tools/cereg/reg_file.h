// The platform's .reg text form: a header line, [KEY] sections and "name"=data
// lines. Written as UTF-8 with the "Windows Registry Editor Version 5.00" header;
// read from UTF-8 (with or without a byte order mark) or UTF-16 with a byte order
// mark, under either that header or "REGEDIT4".
#pragma once

#include <string>
#include <vector>

#include "cereg/registry_access.h"

namespace cereg {

// One change that a .reg file asks for, with the line it came from.
struct RegChange {
  enum class Kind { CreateKey, DeleteKey, SetValue, DeleteValue };
  Kind kind = Kind::CreateKey;
  KeyPath key;
  Value value;  // SetValue: name, type and bytes; DeleteValue: name
  int line = 0;
};

// Parses the whole file. Throws ToolError "<name>:<line>: <problem>" at the first
// malformed line; nothing is applied before the whole file has been read.
std::vector<RegChange> ParseRegFile(const std::vector<unsigned char>& bytes, const std::string& name);

// The text of a .reg file that recreates the trees exactly: every key (a root
// only when it holds values), every value with its type and bytes. Strings that
// the quoted form cannot carry exactly are written as hex(1):. Throws ToolError
// for a name the form cannot carry (a line break, an unpaired surrogate).
std::string WriteRegFile(const std::vector<KeyTree>& trees);

}  // namespace cereg
