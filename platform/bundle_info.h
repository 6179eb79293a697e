#pragma once

#include <map>
#include <optional>
#include <string>

namespace orvane {

/// The running program's own information property list.
struct BundleInfo {
  std::map<std::string, std::string> strings;  // string-valued keys
  std::map<std::string, bool> booleans;        // boolean-valued keys

  std::string identifier() const { return stringValue("CFBundleIdentifier"); }
  std::string name() const { return stringValue("CFBundleName"); }
  std::string stringValue(const std::string& key) const {
    const auto found = strings.find(key);
    return found == strings.end() ? std::string() : found->second;
  }
};

/// The property list embedded in the running executable (empty when it carries none).
/// Read once per process.
const BundleInfo& mainBundleInfo();

}  // namespace orvane
