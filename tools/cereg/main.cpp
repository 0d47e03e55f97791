// cereg: the emulated device's registry from the command line.
#include <ceemu.h>
#include <ceemu_registry.h>

#include <CLI/CLI.hpp>
#include <filesystem>
#include <iostream>

#include "cereg/commands.h"
#include "common/command_line.h"
#include "cereg/registry_access.h"
#include "common/guarded_main.h"
#include "common/input_file.h"

namespace {

std::optional<std::string> Given(const CLI::Option* option, const std::string& value) {
  if (option->count() == 0) return std::nullopt;
  return value;
}

}  // namespace

namespace {
int RunCereg(int argc, char** argv) {
  CLI::App app{
      "Reads and writes the registry of the emulated device. Keys are written\n"
      "HKEY_LOCAL_MACHINE\\Software\\... or HKLM\\Software\\... (also HKCU, HKCR, HKU);\n"
      "an empty value name (\"\") is the key's default value.\n" +
          std::string(kExitStatusHelp),
      "cereg"};
  std::string deviceRoot;
  app.add_option("--device-root", deviceRoot,
                 "Folder of the emulated device (default: $CE_DEVICE_ROOT, else the build's device folder)");

  cereg::QueryOptions query;
  std::string queryKey, queryValue;
  CLI::App* queryCommand = app.add_subcommand(
      "query", "Show a key's values and subkeys; without KEY, or for a root, the whole registry (or root)");
  CLI::Option* queryKeyOption = queryCommand->add_option("KEY", queryKey, "The key, e.g. HKLM\\Software");
  CLI::Option* queryValueOption = queryCommand->add_option("VALUE", queryValue, "Show this value only");
  queryCommand->add_flag("--recursive,-r", query.recursive, "Show the key's whole subtree");
  queryCommand->add_flag("--json", query.json, "Write JSON (names, types, sizes, data and the bytes in hex)");

  std::string setKey, setValue, setType, setData;
  CLI::App* setCommand = app.add_subcommand("set", "Set a value, making the key (and the keys above it) when missing");
  setCommand->add_option("KEY", setKey, "The key")->required();
  setCommand->add_option("VALUE", setValue, "The value's name (\"\" for the default value)")->required();
  setCommand->add_option("TYPE", setType, "REG_SZ, REG_DWORD or REG_BINARY")->required();
  setCommand
      ->add_option("DATA", setData, "REG_SZ: text; REG_DWORD: decimal or 0x hex; REG_BINARY: hex bytes (01ff or 01,ff)")
      ->required();

  std::string deleteKey, deleteValue;
  CLI::App* deleteCommand = app.add_subcommand("delete", "Delete a key with everything below it, or one value");
  deleteCommand->add_option("KEY", deleteKey, "The key")->required();
  CLI::Option* deleteValueOption = deleteCommand->add_option("VALUE", deleteValue, "Delete only this value");

  std::string exportFile, exportKey;
  CLI::App* exportCommand =
      app.add_subcommand("export", "Write the registry, or a key with its subtree, as a .reg file");
  exportCommand->add_option("FILE", exportFile, "The file to write, - for standard output")->required();
  CLI::Option* exportKeyOption = exportCommand->add_option("KEY", exportKey, "Only this key and its subtree");

  std::string importFile;
  CLI::App* importCommand =
      app.add_subcommand("import", "Apply a .reg file (UTF-8 or UTF-16); all of it or, on any error, nothing");
  importCommand->add_option("FILE", importFile, "The file to read, - for standard input")->required();
  importCommand->footer(InputLimitsHelp({InputKind::RegFile}));

  int status = ParseCommandLine(app, argc, argv, "cereg");
  if (status >= 0) return status;
  if (app.get_subcommands().empty()) {
    std::cerr << "cereg: a command is needed: query, set, delete, export or import (see cereg --help)\n";
    return kExitBadCommandLine;
  }

  try {
    if (!deviceRoot.empty()) CeSetDeviceRoot(deviceRoot.c_str());
    std::string root = CeDeviceRoot();
    std::error_code ignored;
    if (!std::filesystem::is_directory(root, ignored))
      throw cereg::ToolError("the device root " + root + " is not a folder");
    // A damaged or foreign registry is named with SQLite's reason before any command
    // reads it as empty or writes into it. A missing one is made by the first write.
    std::string registryProblem;
    if (!CeRegistryCheck(false, &registryProblem)) throw cereg::ToolError(registryProblem);

    if (*queryCommand) {
      query.key = Given(queryKeyOption, queryKey);
      query.value = Given(queryValueOption, queryValue);
      cereg::Query(query, std::cout);
    } else if (*setCommand) {
      cereg::SetValue(setKey, setValue, setType, setData);
    } else if (*deleteCommand) {
      cereg::Delete(deleteKey, Given(deleteValueOption, deleteValue));
    } else if (*exportCommand) {
      cereg::Export(exportFile, Given(exportKeyOption, exportKey));
    } else if (*importCommand) {
      cereg::Import(importFile);
    }
  } catch (const cereg::ToolError& error) {
    std::cerr << "cereg: " << error.what() << "\n";
    return kExitFailure;
  } catch (const std::exception& error) {
    std::cerr << "cereg: " << error.what() << "\n";
    return kExitFailure;
  }
  std::cout.flush();
  return std::cout ? kExitSuccess : kExitFailure;
}
}  // namespace

int main(int argc, char** argv) {
  return GuardedMain("cereg", [&] { return RunCereg(argc, argv); });
}
