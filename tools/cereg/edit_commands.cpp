// cereg set and cereg delete. Everything the user typed is checked before the
// registry is touched, and the change is one transaction.
#include <ceemu_registry.h>

#include "cereg/commands.h"
#include "cereg/value_format.h"

namespace cereg {

namespace {

std::u16string ValueName(const std::string& text) {
  std::u16string name;
  if (!ToUtf16(text, &name)) throw ToolError("the value name is not valid UTF-8");
  return name;
}

std::string Quoted(const std::u16string& name) { return name.empty() ? "(default)" : "'" + Utf8(name) + "'"; }

}  // namespace

void SetValue(const std::string& keyText, const std::string& valueText, const std::string& typeText,
              const std::string& dataText) {
  KeyPath path = ParseKeyPath(keyText);
  std::u16string name = ValueName(valueText);
  std::optional<DWORD> type = ParseSettableType(typeText);
  if (!type) throw ToolError("unknown type '" + typeText + "' (use REG_SZ, REG_DWORD or REG_BINARY)");
  std::vector<BYTE> data = ParseData(*type, dataText);
  const char* doing = "create";
  LONG result = CeRegistryTransaction([&] {
    HKEY key = nullptr;
    LONG r = RegCreateKeyExW(path.root, path.subKey.c_str(), 0, nullptr, 0, 0, nullptr, &key, nullptr);
    if (r != ERROR_SUCCESS) return r;
    doing = "set a value of";
    r = RegSetValueExW(key, name.c_str(), 0, *type, data.data(), static_cast<DWORD>(data.size()));
    RegCloseKey(key);
    return r;
  });
  if (result != ERROR_SUCCESS)
    throw ToolError(std::string("cannot ") + doing + " " + Utf8(path.Full()) + ": " + ErrorText(result));
}

void Delete(const std::string& keyText, const std::optional<std::string>& valueText) {
  KeyPath path = ParseKeyPath(keyText);
  if (!valueText) {
    if (path.subKey.empty()) throw ToolError("a root key cannot be deleted: " + Utf8(path.Full()));
    LONG result = RegDeleteKeyW(path.root, path.subKey.c_str());
    if (result != ERROR_SUCCESS) Fail("delete", path, result);
    return;
  }
  std::u16string name = ValueName(*valueText);
  HKEY key = nullptr;
  LONG result = RegOpenKeyExW(path.root, path.subKey.c_str(), 0, 0, &key);
  if (result != ERROR_SUCCESS) Fail("open", path, result);
  result = RegDeleteValueW(key, name.c_str());
  RegCloseKey(key);
  if (result == ERROR_FILE_NOT_FOUND) throw ToolError("no such value: " + Quoted(name) + " in " + Utf8(path.Full()));
  if (result != ERROR_SUCCESS) Fail("delete a value of", path, result);
}

}  // namespace cereg
