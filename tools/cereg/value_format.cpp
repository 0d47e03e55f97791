#include "cereg/value_format.h"

#include <cctype>
#include <charconv>
#include <cstdio>

namespace cereg {

namespace {

std::string Upper(std::string text) {
  for (char& c : text) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return text;
}

int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

std::optional<uint32_t> ParseNumber(const std::string& text) {
  const char* begin = text.data();
  const char* end = text.data() + text.size();
  if (text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X')) {
    uint32_t value = 0;
    auto [stop, error] = std::from_chars(begin + 2, end, value, 16);
    if (error != std::errc() || stop != end) return std::nullopt;
    return value;
  }
  bool negative = !text.empty() && text[0] == '-';
  uint64_t magnitude = 0;
  auto [stop, error] = std::from_chars(begin + (negative ? 1 : 0), end, magnitude, 10);
  if (error != std::errc() || stop != end || text.size() == (negative ? 1u : 0u)) return std::nullopt;
  if (negative ? magnitude > 0x80000000ull : magnitude > 0xFFFFFFFFull) return std::nullopt;
  return static_cast<uint32_t>(negative ? (~magnitude + 1) : magnitude);
}

std::optional<std::vector<BYTE>> ParseHexBytes(const std::string& text) {
  std::vector<BYTE> bytes;
  bool separated = text.find_first_of(", ") != std::string::npos;
  if (!separated) {
    if (text.size() % 2 != 0) return std::nullopt;
    for (size_t i = 0; i < text.size(); i += 2) {
      int high = HexDigit(text[i]);
      int low = HexDigit(text[i + 1]);
      if (high < 0 || low < 0) return std::nullopt;
      bytes.push_back(static_cast<BYTE>(high * 16 + low));
    }
    return bytes;
  }
  // Separated: by commas (each byte may have spaces around it) or else by spaces.
  char separator = text.find(',') != std::string::npos ? ',' : ' ';
  size_t start = 0;
  for (;;) {
    size_t end = text.find(separator, start);
    std::string token = text.substr(start, end == std::string::npos ? std::string::npos : end - start);
    size_t first = token.find_first_not_of(" \t");
    size_t last = token.find_last_not_of(" \t");
    token = first == std::string::npos ? std::string() : token.substr(first, last - first + 1);
    bool skip = separator == ' ' && token.empty();  // runs of spaces
    if (!skip) {
      if (token.empty() || token.size() > 2) return std::nullopt;
      int value = 0;
      for (char c : token) {
        if (HexDigit(c) < 0) return std::nullopt;
        value = value * 16 + HexDigit(c);
      }
      bytes.push_back(static_cast<BYTE>(value));
    }
    if (end == std::string::npos) break;
    start = end + 1;
  }
  return bytes;
}

uint32_t Le32(const std::vector<BYTE>& d) { return d[0] | d[1] << 8 | d[2] << 16 | uint32_t(d[3]) << 24; }
uint64_t Le64(const std::vector<BYTE>& d) {
  uint64_t value = 0;
  for (int i = 7; i >= 0; --i) value = value << 8 | d[i];
  return value;
}

std::string Hex(const std::vector<BYTE>& data, const char* separator, size_t limit) {
  std::string text;
  char byte[3];
  for (size_t i = 0; i < data.size() && i < limit; ++i) {
    if (i) text += separator;
    std::snprintf(byte, sizeof byte, "%02x", data[i]);
    text += byte;
  }
  return text;
}

// The strings of a REG_MULTI_SZ: UTF-16 units, each string ended by a 0, the list
// by a second 0 (an empty list is just that 0).
std::optional<std::vector<std::u16string>> MultiStrings(const std::vector<BYTE>& data) {
  if (data.size() % 2 != 0 || data.size() < 2) return std::nullopt;
  std::u16string units(data.size() / 2, u'\0');
  for (size_t i = 0; i < units.size(); ++i) units[i] = static_cast<char16_t>(data[2 * i] | data[2 * i + 1] << 8);
  if (units.back() != 0) return std::nullopt;
  units.pop_back();
  std::vector<std::u16string> strings;
  if (units.empty()) return strings;
  if (units.back() != 0) return std::nullopt;
  units.pop_back();
  size_t start = 0;
  for (;;) {
    size_t end = units.find(u'\0', start);
    strings.push_back(units.substr(start, end - start));
    if (end == std::u16string::npos) return strings;
    start = end + 1;
  }
}

}  // namespace

std::optional<DWORD> ParseSettableType(const std::string& name) {
  std::string upper = Upper(name);
  if (upper == "REG_SZ") return REG_SZ;
  if (upper == "REG_DWORD") return REG_DWORD;
  if (upper == "REG_BINARY") return REG_BINARY;
  return std::nullopt;
}

std::vector<BYTE> ParseData(DWORD type, const std::string& text) {
  if (type == REG_DWORD) {
    std::optional<uint32_t> number = ParseNumber(text);
    if (!number)
      throw ToolError("bad number '" + text +
                      "' for REG_DWORD (decimal from -2147483648 to 4294967295, or 0x and hex)");
    uint32_t v = *number;
    return {BYTE(v), BYTE(v >> 8), BYTE(v >> 16), BYTE(v >> 24)};
  }
  if (type == REG_BINARY) {
    std::optional<std::vector<BYTE>> bytes = ParseHexBytes(text);
    if (!bytes) throw ToolError("bad hex bytes '" + text + "' for REG_BINARY (such as 01ff or 01,ff)");
    return *bytes;
  }
  std::u16string wide;
  if (!ToUtf16(text, &wide)) throw ToolError("the text for REG_SZ is not valid UTF-8");
  std::vector<BYTE> bytes;
  for (char16_t unit : wide) bytes.insert(bytes.end(), {BYTE(unit & 0xFF), BYTE(unit >> 8)});
  bytes.insert(bytes.end(), {0, 0});
  return bytes;
}

std::string TypeName(DWORD type) {
  switch (type) {
    case REG_NONE:
      return "REG_NONE";
    case REG_SZ:
      return "REG_SZ";
    case REG_EXPAND_SZ:
      return "REG_EXPAND_SZ";
    case REG_BINARY:
      return "REG_BINARY";
    case REG_DWORD:
      return "REG_DWORD";
    case REG_DWORD_BIG_ENDIAN:
      return "REG_DWORD_BIG_ENDIAN";
    case REG_LINK:
      return "REG_LINK";
    case REG_MULTI_SZ:
      return "REG_MULTI_SZ";
    case REG_QWORD:
      return "REG_QWORD";
    default: {
      char text[16];
      std::snprintf(text, sizeof text, "0x%x", type);
      return text;
    }
  }
}

std::optional<std::u16string> TerminatedString(const std::vector<BYTE>& data) {
  if (data.size() < 2 || data.size() % 2 != 0) return std::nullopt;
  std::u16string text(data.size() / 2 - 1, u'\0');
  for (size_t i = 0; i < text.size(); ++i) {
    text[i] = static_cast<char16_t>(data[2 * i] | data[2 * i + 1] << 8);
    if (text[i] == 0) return std::nullopt;
  }
  if (data[data.size() - 2] != 0 || data[data.size() - 1] != 0) return std::nullopt;
  return text;
}

std::string DescribeData(const Value& value) {
  const std::vector<BYTE>& data = value.data;
  std::string size = " (" + std::to_string(data.size()) + (data.size() == 1 ? " byte)" : " bytes)");
  char number[64];
  switch (value.type) {
    case REG_SZ:
    case REG_EXPAND_SZ:
      if (auto text = TerminatedString(data)) return Utf8(*text);
      break;
    case REG_MULTI_SZ:
      if (auto strings = MultiStrings(data)) {
        std::string joined;
        for (size_t i = 0; i < strings->size(); ++i) joined += (i ? "\\0" : "") + Utf8((*strings)[i]);
        return joined;
      }
      break;
    case REG_DWORD:
      if (data.size() == 4) {
        std::snprintf(number, sizeof number, "0x%08x (%d)", Le32(data), static_cast<int32_t>(Le32(data)));
        return number;
      }
      break;
    case REG_QWORD:
      if (data.size() == 8) {
        std::snprintf(number, sizeof number, "0x%016llx (%llu)", static_cast<unsigned long long>(Le64(data)),
                      static_cast<unsigned long long>(Le64(data)));
        return number;
      }
      break;
    default:
      break;
  }
  // Anything else, or a value whose bytes do not fit its type: its bytes.
  constexpr size_t kShown = 64;
  std::string hex = Hex(data, " ", kShown);
  if (data.size() > kShown) hex += " ...";
  return hex.empty() ? "(empty)" + size : hex + size;
}

nlohmann::json ValueJson(const Value& value) {
  nlohmann::json json;
  json["name"] = Utf8(value.name);
  json["type"] = TypeName(value.type);
  json["typeNumber"] = value.type;
  json["size"] = value.data.size();
  json["hex"] = Hex(value.data, "", value.data.size());
  json["data"] = nullptr;
  if (value.type == REG_SZ || value.type == REG_EXPAND_SZ) {
    if (auto text = TerminatedString(value.data)) json["data"] = Utf8(*text);
  } else if (value.type == REG_MULTI_SZ) {
    if (auto strings = MultiStrings(value.data)) {
      json["data"] = nlohmann::json::array();
      for (const auto& s : *strings) json["data"].push_back(Utf8(s));
    }
  } else if (value.type == REG_DWORD && value.data.size() == 4) {
    json["data"] = Le32(value.data);
  } else if (value.type == REG_QWORD && value.data.size() == 8) {
    json["data"] = Le64(value.data);
  }
  return json;
}

}  // namespace cereg
