// orvane-privacy: shows, sets and resets the permission records.
//
// The records are those the Orvane helpers read; the tool does what the privacy pane of the
// system settings would.
#include <cstdio>
#include <optional>
#include <string>
#include <vector>

#include "platform/linux/privacy/privacy_grants.h"
#include "platform/linux/privacy/privacy_vocabulary.h"

using namespace orvane::linux_privacy;

namespace orvane::privacy_tool {

namespace {

// The default bundle identifier is joined in by string-literal concatenation, so ORVANE_BUNDLE_ID
// must expand to a string literal. The whole text goes to stdout for --help and to stderr after
// every usage error.
const char* const kUsage =
    "usage: orvane-privacy [--bundle ID] show [SERVICE]\n"
    "       orvane-privacy [--bundle ID] set SERVICE VALUE\n"
    "       orvane-privacy [--bundle ID] reset SERVICE\n"
    "\n"
    "SERVICE  calendar  VALUE full | write-only | denied | restricted | an integer\n"
    "         location  VALUE authorized | denied | restricted | an integer\n"
    "ID       the application's bundle identifier (default " ORVANE_BUNDLE_ID
    ")\n"
    "\n"
    "reset forgets the answer, so the next request asks again.\n";

// Exit status 2 marks bad arguments, which keeps them apart from status 1, the status of a write
// that was refused.
int usageError(const std::string& message) {
  std::fprintf(stderr, "orvane-privacy: %s\n\n%s", message.c_str(), kUsage);
  return 2;
}

// A linear search over privacyServices(). main runs it on the first word after the command, before
// it looks at the command at all.
bool knownService(const std::string& service) {
  for (const auto& known : privacyServices()) {
    if (known == service) return true;
  }
  return false;
}

// An absent record prints as "not determined". No read failure is reported, so this returns 0 for
// any list of services.
int show(const std::string& bundleId, const std::vector<std::string>& services) {
  for (const auto& service : services) {
    const auto entry = readPrivacyGrant(bundleId, service);
    std::printf("%s: %s\n", service.c_str(), entry ? entry->c_str() : "not determined");
  }
  return 0;
}

// A value of std::nullopt is how reset asks for the record to be forgotten. writePrivacyGrant
// returns a message only when it fails; that message is printed and the exit status is 1.
int write(const std::string& bundleId, const std::string& service, const std::optional<std::string>& value) {
  if (auto error = writePrivacyGrant(bundleId, service, value)) {
    std::fprintf(stderr, "orvane-privacy: %s\n", error->c_str());
    return 1;
  }
  return 0;
}

}  // namespace

}  // namespace orvane::privacy_tool

using namespace orvane::privacy_tool;

int main(int argc, char** argv) {
  std::vector<std::string> words(argv + 1, argv + argc);
  std::string bundleId = ORVANE_BUNDLE_ID;
  // --help and -h are recognised only as the first word, so "show --help" is not treated as a
  // request for help.
  if (!words.empty() && (words[0] == "--help" || words[0] == "-h")) {
    std::fputs(kUsage, stdout);
    return 0;
  }
  // --bundle is taken only once and only before the command. A later --bundle would be read as the
  // command or as a service.
  if (!words.empty() && words[0] == "--bundle") {
    if (words.size() < 2 || words[1].empty()) return usageError("--bundle needs a bundle identifier");
    bundleId = words[1];
    // Drops the option and its value, so words[0] becomes the command; for example "--bundle com.x
    // show calendar" leaves ["show", "calendar"].
    words.erase(words.begin(), words.begin() + 2);
  }
  if (words.empty()) return usageError("no command given");

  const std::string command = words[0];
  const std::vector<std::string> rest(words.begin() + 1, words.end());
  // The service is checked before the command is dispatched. "set bogus full" therefore reports an
  // unknown service, "frob bogus" does too, and only "frob calendar" reaches the unknown-command
  // message.
  if (!rest.empty() && !knownService(rest[0])) return usageError("unknown service \"" + rest[0] + "\"");

  if (command == "show") {
    if (rest.size() > 1) return usageError("show takes at most one service");
    // With no service named, every service is listed, in the order privacyServices() returns them.
    return show(bundleId, rest.empty() ? privacyServices() : rest);
  }
  if (command == "set") {
    if (rest.size() != 2) return usageError("set needs a service and a value");
    // Whether a value is valid depends on the service; the usage text, for instance, lists "full"
    // for calendar but not for location.
    if (!isPrivacyValue(rest[0], rest[1])) {
      return usageError("\"" + rest[1] + "\" is not a value for " + rest[0]);
    }
    return write(bundleId, rest[0], rest[1]);
  }
  if (command == "reset") {
    if (rest.size() != 1) return usageError("reset needs a service");
    // Passing std::nullopt erases the stored answer rather than writing one, so the next request
    // asks again.
    return write(bundleId, rest[0], std::nullopt);
  }
  return usageError("unknown command \"" + command + "\"");
}
