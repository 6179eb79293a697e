#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <variant>

#include "update_framework/update_settings.h"

namespace orvane::update_framework {

struct UpdateAvailable {
  std::string version;
  std::optional<std::string> downloadPage;  // set only for a page that may be opened
};
struct UpToDate {};
struct CheckFailed {
  std::string reason;  // a sentence for the user
};
using CheckOutcome = std::variant<UpdateAvailable, UpToDate, CheckFailed>;

/// What a fetched feed means for the installed version: the newest usable release, when it is
/// newer than `currentVersion`, is the update.
CheckOutcome evaluateFeed(std::string_view feed, const std::string& currentVersion);

/// What the user is told: a one-line summary and a body, both plain text fit to show (see
/// shownText), and the page that its Download choice opens.
struct Notice {
  std::string summary;
  std::string body;
  std::optional<std::string> actionPage;
};

/// What the user is told after a check: always after a check they asked for, and only about an
/// available update after an automatic one.
std::optional<Notice> noticeFor(const CheckOutcome& outcome, bool userInitiated, const UpdateSettings& settings);

}  // namespace orvane::update_framework
