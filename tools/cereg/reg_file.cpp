#include "cereg/reg_file.h"

#include <ceemu.h>

#include <cctype>
#include <cstdio>
#include <optional>

#include "cereg/value_format.h"

namespace cereg {

namespace {

constexpr const char* kHeader = "Windows Registry Editor Version 5.00";
constexpr const char* kOldHeader = "REGEDIT4";
// Hex lists are wrapped before this column, with a backslash continuation.
constexpr size_t kLineWidth = 78;

// ---- Reading ---------------------------------------------------------------------

class Parser {
 public:
  Parser(const std::string& name, std::vector<std::string> lines) : name_(name), lines_(std::move(lines)) {}

  std::vector<RegChange> Parse() {
    if (lines_.empty() || (Trim(lines_[0]) != kHeader && Trim(lines_[0]) != kOldHeader))
      Error(1, std::string("not a .reg file: the first line must be \"") + kHeader + "\" or \"" + kOldHeader + "\"");
    for (index_ = 1; index_ < lines_.size(); ++index_) {
      int line = static_cast<int>(index_ + 1);
      std::u16string check;
      if (!ToUtf16(lines_[index_], &check)) Error(line, "the line is not valid UTF-8");
      std::string text = Trim(lines_[index_]);
      if (text.empty() || text[0] == ';') continue;
      if (text[0] == '[')
        Section(text, line);
      else if (text[0] == '"' || text[0] == '@')
        ValueLine(text, line);
      else
        Error(line, "cannot read this line: expected [KEY], \"name\"=data or @=data");
    }
    return std::move(changes_);
  }

 private:
  [[noreturn]] void Error(int line, const std::string& problem) const {
    throw ToolError(name_ + ":" + std::to_string(line) + ": " + problem);
  }

  static std::string Trim(const std::string& text) {
    size_t first = text.find_first_not_of(" \t");
    if (first == std::string::npos) return std::string();
    size_t last = text.find_last_not_of(" \t");
    return text.substr(first, last - first + 1);
  }

  static std::u16string Wide(const std::string& text) { return CeUtf8ToUtf16(text); }

  void Section(const std::string& text, int line) {
    if (text.back() != ']') Error(line, "a section line must end with ']'");
    std::string inner = text.substr(1, text.size() - 2);
    bool remove = !inner.empty() && inner[0] == '-';
    if (remove) inner.erase(0, 1);
    // The registry's calls take names up to their first NUL: a key name holding one
    // would name another key, so it is refused.
    if (inner.find('\0') != std::string::npos) Error(line, "a key name cannot hold a NUL character");
    KeyPath key;
    std::string problem;
    if (!ParseKeyPath(Wide(inner), &key, &problem)) Error(line, "bad key '" + inner + "': " + problem);
    RegChange change;
    change.key = key;
    change.line = line;
    if (remove) {
      if (key.subKey.empty()) Error(line, "a root key cannot be deleted");
      change.kind = RegChange::Kind::DeleteKey;
      section_.reset();
      sectionDeleted_ = true;
    } else {
      change.kind = RegChange::Kind::CreateKey;
      section_ = key;
      sectionDeleted_ = false;
    }
    changes_.push_back(change);
  }

  // A quoted string from text[*pos] (the opening quote), with \\ and \" escapes.
  std::string Quoted(const std::string& text, size_t* pos, int line, const char* what) const {
    std::string out;
    size_t i = *pos + 1;
    for (; i < text.size(); ++i) {
      char c = text[i];
      if (c == '"') {
        *pos = i + 1;
        return out;
      }
      if (c == '\\') {
        if (i + 1 >= text.size()) break;
        char next = text[++i];
        if (next != '\\' && next != '"')
          Error(line, std::string("unknown escape '\\") + next + "' in " + what + " (only \\\\ and \\\" are known)");
        out.push_back(next);
      } else {
        out.push_back(c);
      }
    }
    Error(line, std::string("the ") + what + " has no closing quote");
  }

  void ValueLine(const std::string& text, int line) {
    if (!section_) {
      Error(line, sectionDeleted_ ? "value line under a [-KEY] section, which deletes its key"
                                  : "value line outside a [KEY] section");
    }
    RegChange change;
    change.key = *section_;
    change.line = line;
    size_t pos = 0;
    if (text[0] == '@') {
      pos = 1;
    } else {
      change.value.name = Wide(Quoted(text, &pos, line, "value name"));
      if (change.value.name.empty()) Error(line, "an empty value name is written @");
      if (change.value.name.find(u'\0') != std::u16string::npos)
        Error(line, "a value name cannot hold a NUL character");
    }
    while (pos < text.size() && (text[pos] == ' ' || text[pos] == '\t')) ++pos;
    if (pos >= text.size() || text[pos] != '=') Error(line, "expected '=' after the value name");
    ++pos;
    while (pos < text.size() && (text[pos] == ' ' || text[pos] == '\t')) ++pos;
    std::string data = text.substr(pos);
    if (data == "-") {
      change.kind = RegChange::Kind::DeleteValue;
    } else {
      change.kind = RegChange::Kind::SetValue;
      Data(data, line, &change.value);
    }
    changes_.push_back(change);
  }

  static bool StartsWithNoCase(const std::string& text, const char* prefix) {
    for (size_t i = 0; prefix[i]; ++i) {
      if (i >= text.size() || std::tolower(static_cast<unsigned char>(text[i])) != prefix[i]) return false;
    }
    return true;
  }

  static bool HexNumber(const std::string& digits, uint32_t* value) {
    if (digits.empty() || digits.size() > 8) return false;
    *value = 0;
    for (char c : digits) {
      int d = c >= '0' && c <= '9'   ? c - '0'
              : c >= 'a' && c <= 'f' ? c - 'a' + 10
              : c >= 'A' && c <= 'F' ? c - 'A' + 10
                                     : -1;
      if (d < 0) return false;
      *value = *value * 16 + static_cast<uint32_t>(d);
    }
    return true;
  }

  void Data(const std::string& data, int line, Value* value) {
    if (!data.empty() && data[0] == '"') {
      size_t pos = 0;
      std::u16string text = Wide(Quoted(data, &pos, line, "string"));
      if (!Trim(data.substr(pos)).empty()) Error(line, "unexpected text after the closing quote");
      value->type = REG_SZ;
      for (char16_t unit : text) value->data.insert(value->data.end(), {BYTE(unit & 0xFF), BYTE(unit >> 8)});
      value->data.insert(value->data.end(), {0, 0});
      return;
    }
    if (StartsWithNoCase(data, "dword:")) {
      uint32_t number = 0;
      if (!HexNumber(data.substr(6), &number)) Error(line, "bad dword '" + data.substr(6) + "' (1 to 8 hex digits)");
      value->type = REG_DWORD;
      value->data = {BYTE(number), BYTE(number >> 8), BYTE(number >> 16), BYTE(number >> 24)};
      return;
    }
    std::string list;
    if (StartsWithNoCase(data, "hex:")) {
      value->type = REG_BINARY;
      list = data.substr(4);
    } else if (StartsWithNoCase(data, "hex(")) {
      size_t close = data.find("):");
      uint32_t type = 0;
      if (close == std::string::npos || !HexNumber(data.substr(4, close - 4), &type))
        Error(line, "bad type in '" + data.substr(0, close == std::string::npos ? data.size() : close + 2) +
                        "' (hex(N): takes 1 to 8 hex digits)");
      value->type = type;
      list = data.substr(close + 2);
    } else {
      Error(line, "unknown value data '" + data + "' (expected \"text\", dword:, hex:, hex(N): or -)");
    }
    // Continuation lines: a list that ends in a backslash goes on on the next line.
    list = Trim(list);
    while (!list.empty() && list.back() == '\\') {
      list.pop_back();
      if (index_ + 1 >= lines_.size()) Error(line, "the hex data goes on past the end of the file");
      ++index_;
      list += Trim(lines_[index_]);
    }
    HexList(list, line, &value->data);
  }

  void HexList(const std::string& list, int line, std::vector<BYTE>* bytes) const {
    if (Trim(list).empty()) return;
    size_t start = 0;
    for (;;) {
      size_t end = list.find(',', start);
      std::string token = Trim(list.substr(start, end == std::string::npos ? std::string::npos : end - start));
      uint32_t byte = 0;
      if (token.size() > 2 || !HexNumber(token, &byte)) Error(line, "bad hex byte '" + token + "'");
      bytes->push_back(static_cast<BYTE>(byte));
      if (end == std::string::npos) return;
      start = end + 1;
    }
  }

  const std::string name_;
  const std::vector<std::string> lines_;
  size_t index_ = 0;
  std::vector<RegChange> changes_;
  std::optional<KeyPath> section_;
  bool sectionDeleted_ = false;
};

// The file's text as UTF-8: a UTF-16 file (little- or big-endian, with its byte
// order mark) is converted, a UTF-8 byte order mark dropped.
std::string DecodeText(const std::vector<unsigned char>& bytes, const std::string& name) {
  bool little = bytes.size() >= 2 && bytes[0] == 0xFF && bytes[1] == 0xFE;
  bool big = bytes.size() >= 2 && bytes[0] == 0xFE && bytes[1] == 0xFF;
  if (little || big) {
    if (bytes.size() % 2 != 0) throw ToolError(name + ": a UTF-16 file with an odd number of bytes");
    std::u16string units;
    for (size_t i = 2; i < bytes.size(); i += 2)
      units.push_back(static_cast<char16_t>(little ? bytes[i] | bytes[i + 1] << 8 : bytes[i] << 8 | bytes[i + 1]));
    for (size_t i = 0; i < units.size(); ++i) {
      bool high = units[i] >= 0xD800 && units[i] <= 0xDBFF;
      bool low = units[i] >= 0xDC00 && units[i] <= 0xDFFF;
      if (low || (high && (i + 1 >= units.size() || units[i + 1] < 0xDC00 || units[i + 1] > 0xDFFF)))
        throw ToolError(name + ": not valid UTF-16 (an unpaired surrogate)");
      if (high) ++i;
    }
    return CeUtf16ToUtf8(units);
  }
  size_t skip = bytes.size() >= 3 && bytes[0] == 0xEF && bytes[1] == 0xBB && bytes[2] == 0xBF ? 3 : 0;
  return std::string(bytes.begin() + static_cast<std::ptrdiff_t>(skip), bytes.end());
}

std::vector<std::string> SplitLines(const std::string& text) {
  std::vector<std::string> lines;
  size_t start = 0;
  while (start < text.size()) {
    size_t end = text.find('\n', start);
    std::string line = text.substr(start, end == std::string::npos ? std::string::npos : end - start);
    if (!line.empty() && line.back() == '\r') line.pop_back();
    lines.push_back(line);
    if (end == std::string::npos) break;
    start = end + 1;
  }
  return lines;
}

// ---- Writing ---------------------------------------------------------------------

// Text that fits on one line of the file and converts to UTF-8 and back unchanged.
bool FitsOnALine(const std::u16string& text) {
  for (size_t i = 0; i < text.size(); ++i) {
    char16_t unit = text[i];
    if (unit == u'\r' || unit == u'\n' || unit == 0) return false;
    if (unit >= 0xDC00 && unit <= 0xDFFF) return false;
    if (unit >= 0xD800 && unit <= 0xDBFF) {
      if (i + 1 >= text.size() || text[i + 1] < 0xDC00 || text[i + 1] > 0xDFFF) return false;
      ++i;
    }
  }
  return true;
}

std::string Escaped(const std::u16string& text) {
  std::string out;
  for (char c : Utf8(text)) {
    if (c == '\\' || c == '"') out.push_back('\\');
    out.push_back(c);
  }
  return out;
}

std::string HexLines(std::string line, const std::vector<BYTE>& data) {
  std::string out;
  char piece[4];
  for (size_t i = 0; i < data.size(); ++i) {
    std::snprintf(piece, sizeof piece, i + 1 < data.size() ? "%02x," : "%02x", data[i]);
    if (i > 0 && line.size() + 3 > kLineWidth) {
      out += line + "\\\n";
      line = "  ";
    }
    line += piece;
  }
  return out + line + "\n";
}

std::string ValueLine(const KeyTree& key, const Value& value) {
  std::string line;
  if (value.name.empty()) {
    line = "@=";
  } else {
    if (!FitsOnALine(value.name))
      throw ToolError("cannot export value '" + Utf8(value.name) + "' of " + Utf8(key.path.Full()) +
                      ": its name holds a line break or an unpaired surrogate, which a .reg file cannot carry");
    line = "\"" + Escaped(value.name) + "\"=";
  }
  if (value.type == REG_SZ) {
    std::optional<std::u16string> text = TerminatedString(value.data);
    if (text && FitsOnALine(*text)) return line + "\"" + Escaped(*text) + "\"\n";
  }
  if (value.type == REG_DWORD && value.data.size() == 4) {
    char number[16];
    uint32_t v = value.data[0] | value.data[1] << 8 | value.data[2] << 16 | uint32_t(value.data[3]) << 24;
    std::snprintf(number, sizeof number, "dword:%08x\n", v);
    return line + number;
  }
  if (value.type == REG_BINARY) return HexLines(line + "hex:", value.data);
  char prefix[24];
  std::snprintf(prefix, sizeof prefix, "hex(%x):", value.type);
  return HexLines(line + prefix, value.data);
}

void WriteKey(const KeyTree& key, std::string* out) {
  if (!key.path.subKey.empty() || !key.values.empty()) {
    if (!FitsOnALine(key.path.subKey))
      throw ToolError("cannot export key " + Utf8(key.path.Full()) +
                      ": its name holds a line break or an unpaired surrogate, which a .reg file cannot carry");
    *out += "[" + Utf8(key.path.Full()) + "]\n";
    for (const Value& value : key.values) *out += ValueLine(key, value);
    *out += "\n";
  }
  for (const KeyTree& child : key.children) WriteKey(child, out);
}

}  // namespace

std::vector<RegChange> ParseRegFile(const std::vector<unsigned char>& bytes, const std::string& name) {
  return Parser(name, SplitLines(DecodeText(bytes, name))).Parse();
}

std::string WriteRegFile(const std::vector<KeyTree>& trees) {
  std::string out = std::string(kHeader) + "\n\n";
  for (const KeyTree& tree : trees) WriteKey(tree, &out);
  return out;
}

}  // namespace cereg
