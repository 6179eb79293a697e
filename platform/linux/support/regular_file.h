#pragma once

#include <cstddef>
#include <optional>
#include <string>

/// The bytes of the regular file at `path` when it holds at most `maxBytes`; none for anything
/// else (missing or unreadable, too large, or a FIFO, device or folder, which could block or
/// never end).
std::optional<std::string> readRegularFile(const std::string& path, std::size_t maxBytes);
