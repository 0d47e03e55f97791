// cereg's commands. Each throws ToolError for a failure the user should read
// about; the writing ones change nothing unless all of their work succeeds.
#pragma once

#include <optional>
#include <ostream>
#include <string>

namespace cereg {

struct QueryOptions {
  std::optional<std::string> key;    // none: the whole registry
  std::optional<std::string> value;  // "" is the default value
  bool recursive = false;
  bool json = false;
};
void Query(const QueryOptions& options, std::ostream& out);

void SetValue(const std::string& key, const std::string& value, const std::string& type, const std::string& data);
void Delete(const std::string& key, const std::optional<std::string>& value);

// "-" is standard output / standard input.
void Export(const std::string& file, const std::optional<std::string>& key);
void Import(const std::string& file);

}  // namespace cereg
