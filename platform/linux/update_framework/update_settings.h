#pragma once

#include <chrono>
#include <string>
#include <variant>

/// The host application's update settings: the key file `software-update.ini` in the folder
/// that holds the update framework's library (beside libOrvaneUpdater), group [update]:
///
///   feed-url        = https://… of the RSS 2.0 release feed (http only to a loopback address)
///   current-version = the version of the installed application, e.g. 1.4.2
///   check-interval  = seconds between automatic checks; 0 turns them off; default 86400;
///                     shorter intervals are raised to 3600
///   app-name        = the application's name in notifications; default Orvane
struct UpdateSettings {
  std::string feedUrl;
  std::string currentVersion;
  std::chrono::seconds checkInterval{0};  // zero: no automatic checks
  std::string appName;
};

/// Why there are no usable settings, in a sentence.
struct SettingsProblem {
  std::string reason;
  bool missing = false;  // there is no settings file at all
};

std::variant<UpdateSettings, SettingsProblem> readUpdateSettings(const std::string& path);

/// Where the host's update settings are: beside the library this code is linked into.
std::string updateSettingsPath();
