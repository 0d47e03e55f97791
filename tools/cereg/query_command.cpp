// cereg query: keys with their values, as text for people or JSON for scripts.
#include <ceemu_registry.h>

#include <algorithm>

#include "cereg/commands.h"
#include "cereg/value_format.h"

namespace cereg {

namespace {

std::string DisplayName(const Value& value) { return value.name.empty() ? "(Default)" : Utf8(value.name); }

void PrintValues(const std::vector<Value>& values, std::ostream& out) {
  size_t nameWidth = 0;
  size_t typeWidth = 0;
  for (const Value& value : values) {
    nameWidth = std::max(nameWidth, DisplayName(value).size());
    typeWidth = std::max(typeWidth, TypeName(value.type).size());
  }
  for (const Value& value : values) {
    std::string name = DisplayName(value);
    std::string type = TypeName(value.type);
    out << "    " << name << std::string(nameWidth - name.size() + 4, ' ') << type
        << std::string(typeWidth - type.size() + 4, ' ') << DescribeData(value) << "\n";
  }
}

// Keys one after the other, a blank line between them. In a listing of a subtree
// a key with no values of its own is left out when its subkeys show its path;
// a key read without its subtree lists its subkeys' paths after its values.
void PrintTree(const KeyTree& tree, bool named, bool* first, std::ostream& out) {
  if (named || !tree.values.empty() || tree.children.empty()) {
    if (!*first) out << "\n";
    *first = false;
    out << Utf8(tree.path.Full()) << "\n";
    PrintValues(tree.values, out);
    if (tree.children.empty()) {
      for (const std::u16string& name : tree.subKeyNames) out << Utf8(tree.path.Child(name).Full()) << "\n";
    }
  }
  for (const KeyTree& child : tree.children) PrintTree(child, false, first, out);
}

void AddJson(const KeyTree& tree, nlohmann::json* keys) {
  nlohmann::json key;
  key["key"] = Utf8(tree.path.Full());
  key["values"] = nlohmann::json::array();
  for (const Value& value : tree.values) key["values"].push_back(ValueJson(value));
  key["subkeys"] = nlohmann::json::array();
  for (const std::u16string& name : tree.subKeyNames) key["subkeys"].push_back(Utf8(name));
  keys->push_back(key);
  for (const KeyTree& child : tree.children) AddJson(child, keys);
}

}  // namespace

void Query(const QueryOptions& options, std::ostream& out) {
  if (options.value) {
    KeyPath path = ParseKeyPath(options.key.value_or(""));
    std::u16string name;
    if (!ToUtf16(*options.value, &name)) throw ToolError("the value name is not valid UTF-8");
    Value value = ReadValue(path, name);
    if (options.json) {
      nlohmann::json json = ValueJson(value);
      json["key"] = Utf8(path.Full());
      out << json.dump(2) << "\n";
    } else {
      out << Utf8(path.Full()) << "\n";
      PrintValues({value}, out);
    }
    return;
  }
  // The whole registry, or a whole root, is listed with everything below it.
  std::vector<KeyTree> trees;
  LONG result = CeRegistryTransaction([&] {
    if (!options.key) {
      for (const KeyPath& root : AllRoots()) trees.push_back(ReadTree(root, Depth::Recursive));
    } else {
      KeyPath path = ParseKeyPath(*options.key);
      bool whole = options.recursive || path.subKey.empty();
      trees.push_back(ReadTree(path, whole ? Depth::Recursive : Depth::KeyOnly));
    }
    return LONG(ERROR_SUCCESS);
  });
  if (result != ERROR_SUCCESS) throw ToolError("cannot read the registry: " + ErrorText(result));
  if (options.json) {
    nlohmann::json keys = nlohmann::json::array();
    for (const KeyTree& tree : trees) AddJson(tree, &keys);
    out << nlohmann::json{{"keys", keys}}.dump(2) << "\n";
    return;
  }
  bool first = true;
  for (const KeyTree& tree : trees) PrintTree(tree, !tree.path.subKey.empty(), &first, out);
}

}  // namespace cereg
