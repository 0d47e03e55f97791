// cereg export and cereg import: the registry to and from the .reg text form.
// An import reads the whole file first and applies it in one transaction, so a
// bad line anywhere, or a failure while applying, changes nothing.
#include <ceemu_registry.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iostream>
#include <iterator>

#include "cereg/commands.h"
#include "cereg/reg_file.h"
#include "common/input_file.h"

namespace cereg {

namespace {

std::vector<unsigned char> ReadInput(const std::string& file) {
  std::vector<unsigned char> bytes;
  std::string error;
  if (file == "-") {
    if (!ReadInputStream(STDIN_FILENO, InputKind::RegFile, &bytes, &error)) {
      throw ToolError("cannot read standard input: " + error);
    }
    return bytes;
  }
  if (!ReadInputFile(file, InputKind::RegFile, &bytes, &error)) {
    throw ToolError("cannot read " + PrintableFileName(file) + ": " + error);
  }
  return bytes;
}

// Written beside the target and renamed over it, so that a failed export leaves
// no half file behind.
void WriteOutput(const std::string& file, const std::string& text) {
  if (file == "-") {
    std::cout << text << std::flush;
    if (!std::cout) throw ToolError("cannot write to standard output");
    return;
  }
  std::string temporary = file + ".tmp-" + std::to_string(getpid());
  {
    std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
    if (!out) throw ToolError("cannot write " + file + ": " + std::strerror(errno));
    out << text;
    out.close();
    if (!out) {
      std::remove(temporary.c_str());
      throw ToolError("cannot write " + file + ": " + std::strerror(errno));
    }
  }
  if (std::rename(temporary.c_str(), file.c_str()) != 0) {
    int error = errno;
    std::remove(temporary.c_str());
    throw ToolError("cannot write " + file + ": " + std::strerror(error));
  }
}

struct ApplyFailure {
  int line;
  std::string what;
  LONG error;
};

LONG Apply(const RegChange& change, ApplyFailure* failure) {
  const KeyPath& key = change.key;
  HKEY handle = nullptr;
  LONG result = ERROR_SUCCESS;
  auto fail = [&](const char* what, LONG error) {
    *failure = {change.line, std::string(what) + " " + Utf8(key.Full()), error};
    return error;
  };
  switch (change.kind) {
    case RegChange::Kind::CreateKey:
    case RegChange::Kind::SetValue:
      result = RegCreateKeyExW(key.root, key.subKey.c_str(), 0, nullptr, 0, 0, nullptr, &handle, nullptr);
      if (result != ERROR_SUCCESS) return fail("cannot create", result);
      if (change.kind == RegChange::Kind::SetValue)
        result = RegSetValueExW(handle, change.value.name.c_str(), 0, change.value.type, change.value.data.data(),
                                static_cast<DWORD>(change.value.data.size()));
      RegCloseKey(handle);
      return result == ERROR_SUCCESS ? result : fail("cannot set a value of", result);
    case RegChange::Kind::DeleteKey:
      // Deleting what is not there is no failure: the file's wish holds.
      result = RegDeleteKeyW(key.root, key.subKey.c_str());
      return result == ERROR_SUCCESS || result == ERROR_FILE_NOT_FOUND ? ERROR_SUCCESS : fail("cannot delete", result);
    case RegChange::Kind::DeleteValue:
      result = RegOpenKeyExW(key.root, key.subKey.c_str(), 0, 0, &handle);
      if (result == ERROR_FILE_NOT_FOUND) return ERROR_SUCCESS;
      if (result != ERROR_SUCCESS) return fail("cannot open", result);
      result = RegDeleteValueW(handle, change.value.name.c_str());
      RegCloseKey(handle);
      return result == ERROR_SUCCESS || result == ERROR_FILE_NOT_FOUND ? ERROR_SUCCESS
                                                                       : fail("cannot delete a value of", result);
  }
  return ERROR_INVALID_PARAMETER;
}

}  // namespace

void Export(const std::string& file, const std::optional<std::string>& keyText) {
  std::vector<KeyTree> trees;
  // One transaction, so that the file shows the registry at one moment.
  LONG result = CeRegistryTransaction([&] {
    if (keyText) {
      trees.push_back(ReadTree(ParseKeyPath(*keyText), Depth::Recursive));
    } else {
      for (const KeyPath& root : AllRoots()) trees.push_back(ReadTree(root, Depth::Recursive));
    }
    return LONG(ERROR_SUCCESS);
  });
  if (result != ERROR_SUCCESS) throw ToolError("cannot read the registry: " + ErrorText(result));
  WriteOutput(file, WriteRegFile(trees));
}

void Import(const std::string& file) {
  std::string name = file == "-" ? "<stdin>" : PrintableFileName(file);
  std::vector<RegChange> changes = ParseRegFile(ReadInput(file), name);
  ApplyFailure failure{0, "", ERROR_SUCCESS};
  LONG result = CeRegistryTransaction([&] {
    for (const RegChange& change : changes) {
      LONG r = Apply(change, &failure);
      if (r != ERROR_SUCCESS) return r;
    }
    return LONG(ERROR_SUCCESS);
  });
  if (result == ERROR_SUCCESS) return;
  if (failure.line > 0)
    throw ToolError(name + ":" + std::to_string(failure.line) + ": " + failure.what + ": " + ErrorText(failure.error) +
                    "; nothing was imported");
  throw ToolError("cannot import " + name + ": " + ErrorText(result) + "; nothing was imported");
}

}  // namespace cereg
