// The .reg reader on any bytes: it either refuses the file with "<name>:<line>:
// <problem>" for a line that exists, or gives changes whose values, written out as
// a .reg file again and read back, are the same names, types and bytes.
#include <cstdint>
#include <cstdlib>
#include <map>
#include <string>
#include <vector>

#include "cereg/commands.h"
#include "cereg/reg_file.h"

namespace {

using cereg::RegChange;

// The values the changes leave, key by key (folded names are not the reader's
// business here: the same spelling is the same key).
std::map<std::u16string, std::map<std::u16string, cereg::Value>> Values(const std::vector<RegChange>& changes) {
  std::map<std::u16string, std::map<std::u16string, cereg::Value>> out;
  for (const RegChange& change : changes) {
    if (change.kind == RegChange::Kind::SetValue) out[change.key.Full()][change.value.name] = change.value;
  }
  return out;
}

size_t Lines(const std::vector<unsigned char>& bytes) {
  size_t lines = 1;
  for (unsigned char c : bytes) lines += c == '\n';
  return lines;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::vector<unsigned char> bytes(data, data + size);
  std::vector<RegChange> changes;
  try {
    changes = cereg::ParseRegFile(bytes, "fuzz.reg");
  } catch (const cereg::ToolError& refused) {
    const std::string what = refused.what();
    if (what.rfind("fuzz.reg", 0) != 0) abort();
    return 0;
  }
  const size_t lines = Lines(bytes) + 1;
  for (const RegChange& change : changes)
    if (change.line < 1 || static_cast<size_t>(change.line) > lines) abort();

  // Written again and read back, the values are the same.
  auto values = Values(changes);
  std::vector<cereg::KeyTree> trees;
  for (auto& [key, named] : values) {
    cereg::KeyTree tree;
    std::string problem;
    if (!cereg::ParseKeyPath(key, &tree.path, &problem)) abort();
    for (auto& [name, value] : named) tree.values.push_back(value);
    trees.push_back(std::move(tree));
  }
  std::string text;
  try {
    text = cereg::WriteRegFile(trees);
  } catch (const cereg::ToolError&) {
    return 0;  // a name the text form cannot carry
  }
  std::vector<RegChange> again;
  try {
    again = cereg::ParseRegFile(std::vector<unsigned char>(text.begin(), text.end()), "again.reg");
  } catch (const cereg::ToolError&) {
    abort();
  }
  auto valuesAgain = Values(again);
  if (valuesAgain.size() != values.size()) abort();
  for (auto& [key, named] : values) {
    auto& other = valuesAgain[key];
    if (other.size() != named.size()) abort();
    for (auto& [name, value] : named) {
      auto found = other.find(name);
      if (found == other.end() || found->second.type != value.type || found->second.data != value.data) abort();
    }
  }
  return 0;
}
