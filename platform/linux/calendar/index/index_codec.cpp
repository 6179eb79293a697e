// Encodes and decodes the index's file lists and kept events, sealed by a check.
#include "platform/linux/calendar/index/index_codec.h"

#include <cmath>
#include <cstring>
#include <limits>

#include <glib.h>

using namespace orvane::calendar_vdir;

namespace orvane::calendar_index {

namespace {

// Which fields an event has.
constexpr unsigned kAllDay = 1;
constexpr unsigned kEventIdentifier = 2;      // present and unlike the item identifier
constexpr unsigned kEventIdentifierSame = 4;  // present and equal to it
constexpr unsigned kTitle = 8;
constexpr unsigned kLocation = 16;
constexpr unsigned kNotes = 32;
constexpr unsigned kCalendar = 64;           // a title of its own
constexpr unsigned kCalendarOfFolder = 128;  // the folder's title
// The union of the eight flags above; a decoded field set with any other bit is refused.
constexpr unsigned kAllFields = 255;

// Writes 7 bits per byte, lowest first, and sets the high bit on every byte but the last. For
// example, 300 becomes 0xAC 0x02. A full 64-bit value takes ten bytes.
void putNumber(uint64_t value, std::string& out) {
  while (value >= 0x80) {
    out.push_back(static_cast<char>((value & 0x7f) | 0x80));
    value >>= 7;
  }
  out.push_back(static_cast<char>(value));
}

/// Signed numbers, small ones of either sign in few bytes.
void putSigned(int64_t value, std::string& out) {
  // Zigzag mapping: the arithmetic shift gives all ones for a negative value, so 0, -1, 1, -2
  // become 0, 1, 2, 3.
  putNumber((static_cast<uint64_t>(value) << 1) ^ static_cast<uint64_t>(value >> 63), out);
}

// Copies the value's bytes in the host's byte order and layout, with no length prefix.
template <typename T>
void putRaw(T value, std::string& out) {
  char bytes[sizeof value];
  std::memcpy(bytes, &value, sizeof value);
  out.append(bytes, sizeof bytes);
}

void putText(std::string_view text, std::string& out) {
  putNumber(text.size(), out);
  out.append(text);
}

// Reads at most ten bytes (shifts 0 to 63). It returns false when the bytes end before a byte
// without the high bit, or when ten bytes all carry it.
bool getNumber(std::string_view& bytes, uint64_t& value) {
  value = 0;
  for (int shift = 0; shift < 64 && !bytes.empty(); shift += 7) {
    const auto byte = static_cast<unsigned char>(bytes.front());
    bytes.remove_prefix(1);
    value |= static_cast<uint64_t>(byte & 0x7f) << shift;
    if (!(byte & 0x80)) return true;
  }
  return false;
}

bool getSigned(std::string_view& bytes, int64_t& value) {
  uint64_t raw = 0;
  if (!getNumber(bytes, raw)) return false;
  // Inverse of the zigzag in putSigned: raw 3 gives 1 ^ -1, which is -2.
  value = static_cast<int64_t>(raw >> 1) ^ -static_cast<int64_t>(raw & 1);
  return true;
}

template <typename T>
bool getRaw(std::string_view& bytes, T& value) {
  if (bytes.size() < sizeof value) return false;
  std::memcpy(&value, bytes.data(), sizeof value);
  bytes.remove_prefix(sizeof value);
  return true;
}

bool getText(std::string_view& bytes, std::string& text) {
  uint64_t size = 0;
  // The length is checked against what remains before anything is copied, so a corrupt length
  // fails instead of reading past the end.
  if (!getNumber(bytes, size) || size > bytes.size()) return false;
  text.assign(bytes.data(), static_cast<std::size_t>(size));
  bytes.remove_prefix(static_cast<std::size_t>(size));
  return true;
}

bool skipText(std::string_view& bytes) {
  uint64_t size = 0;
  if (!getNumber(bytes, size) || size > bytes.size()) return false;
  bytes.remove_prefix(static_cast<std::size_t>(size));
  return true;
}

bool isValidText(std::string_view text) {
  return g_utf8_validate(text.data(), static_cast<gssize>(text.size()), nullptr);
}

// A magnitude below 9e15 keeps the time times 1000 under the int64 maximum of about 9.22e18. This
// is the millisecond limit that isKeepable holds events to.
bool isTime(double time) { return std::isfinite(time) && std::fabs(time) < 9e15; }

/// A text that the listing may write out: valid UTF-8.
bool getValidText(std::string_view& bytes, std::string& text) { return getText(bytes, text) && isValidText(text); }

// An absent field consumes no bytes and leaves the optional empty; a present one must be valid
// UTF-8.
bool getOptionalText(std::string_view& bytes, bool present, std::optional<std::string>& text) {
  if (!present) return true;
  return getValidText(bytes, text.emplace());
}

bool getTime(std::string_view& bytes, double& time) { return getRaw(bytes, time) && isTime(time); }

/// A cover bound: a time, or all of time before or after.
bool isBound(double bound) { return !std::isnan(bound); }

// At least one character before ".ics", and no slash or NUL, so the name cannot leave the folder
// or cut a C string short.
bool isFileName(std::string_view name) {
  return name.size() > 4 && name.find('/') == std::string_view::npos && name.find('\0') == std::string_view::npos &&
         name.compare(name.size() - 4, 4, ".ics") == 0;
}

// The check is a raw uint64_t appended after the content.
constexpr std::size_t kSealBytes = sizeof(uint64_t);

// 64-bit FNV-1a over every byte; the empty input gives the offset basis itself.
uint64_t checkOf(std::string_view bytes) {
  uint64_t hash = 14695981039346656037ull;  // FNV-1a
  for (const char c : bytes) hash = (hash ^ static_cast<unsigned char>(c)) * 1099511628211ull;
  return hash;
}

bool isValidOptionalText(const std::optional<std::string>& text) { return !text || isValidText(*text); }

}  // namespace

// The check covers the bytes as they were before it was appended.
void seal(std::string& bytes) { putRaw(checkOf(bytes), bytes); }

// Fewer than eight bytes cannot hold a check and give none. Otherwise the last eight bytes must
// equal the FNV-1a of everything before them.
std::optional<std::string_view> unsealed(std::string_view bytes) {
  if (bytes.size() < kSealBytes) return std::nullopt;
  std::string_view check = bytes.substr(bytes.size() - kSealBytes);
  bytes.remove_suffix(kSealBytes);
  uint64_t expected = 0;
  if (!getRaw(check, expected) || expected != checkOf(bytes)) return std::nullopt;
  return bytes;
}

bool isKeepable(const CalendarEvent& e) {
  return isTime(e.startDate) && isTime(e.endDate) && isValidText(e.calendarItemIdentifier) &&
         isValidOptionalText(e.eventIdentifier) && isValidOptionalText(e.title) && isValidOptionalText(e.location) &&
         isValidOptionalText(e.notes) && isValidOptionalText(e.calendarTitle);
}

void encodeFiles(const std::vector<IndexedFile>& files, std::string& out) {
  putNumber(files.size(), out);
  for (const IndexedFile& file : files) {
    putText(file.name, out);
    putSigned(file.id, out);
    // FileKeeping values 0 to 3 fit the low seven bits; bit 0x80 says a stamp of five signed
    // numbers follows.
    out.push_back(static_cast<char>(static_cast<uint8_t>(file.keeping) | (file.stamp ? 0x80 : 0)));
    if (file.stamp) {
      for (const int64_t field :
           {file.stamp->device, file.stamp->inode, file.stamp->size, file.stamp->modifiedNs, file.stamp->changedNs}) {
        putSigned(field, out);
      }
    }
    // Only a cover and a wait for the window hold a cover; the others stand for all of time.
    const bool covered = file.keeping == FileKeeping::cover || file.keeping == FileKeeping::none;
    if (covered) {
      putRaw(file.coverStart, out);
      putRaw(file.coverEnd, out);
    }
    putNumber(file.weeks.size(), out);
    // Ascending weeks as steps from one to the next (in unsigned arithmetic, which wraps).
    uint64_t previous = 0;
    for (const int64_t week : file.weeks) {
      // Steps wrap, so negative weeks still encode. For weeks {-2, 5}, the first step is 2^64-2
      // (ten bytes) and the second is 7. Decoding adds them back with the same wrap: 0 + (2^64-2)
      // gives -2, then +7 gives 5.
      putNumber(static_cast<uint64_t>(week) - previous, out);
      previous = static_cast<uint64_t>(week);
    }
  }
  seal(out);
}

std::optional<std::vector<IndexedFile>> decodeFiles(std::string_view sealed) {
  const std::optional<std::string_view> content = unsealed(sealed);
  if (!content) return std::nullopt;
  std::string_view bytes = *content;
  uint64_t count = 0;
  // Each file takes more than one byte, so a count above the remaining bytes is refused before the
  // vector is sized from it.
  if (!getNumber(bytes, count) || count > bytes.size()) return std::nullopt;
  std::vector<IndexedFile> files(static_cast<std::size_t>(count));
  for (IndexedFile& file : files) {
    uint8_t flags = 0;
    uint64_t weeks = 0;
    // The name is checked as a file name and the id must be at least 1, before the flags byte is
    // read.
    if (!getText(bytes, file.name) || !isFileName(file.name) || !getSigned(bytes, file.id) || file.id < 1 ||
        !getRaw(bytes, flags)) {
      return std::nullopt;
    }
    file.keeping = static_cast<FileKeeping>(flags & 0x7f);
    // Keeping values above spent, 4 to 127, are refused.
    if (file.keeping > FileKeeping::spent) return std::nullopt;
    if (flags & 0x80) {
      FileStamp& s = file.stamp.emplace();
      if (!getSigned(bytes, s.device) || !getSigned(bytes, s.inode) || !getSigned(bytes, s.size) ||
          !getSigned(bytes, s.modifiedNs) || !getSigned(bytes, s.changedNs)) {
        return std::nullopt;
      }
    }
    const bool covered = file.keeping == FileKeeping::cover || file.keeping == FileKeeping::none;
    // allTime and spent carry no bounds on disk and take all of time. Covered files overwrite
    // these with the stored bounds, which may be infinite but not NaN, and the start must not
    // exceed the end.
    file.coverStart = -std::numeric_limits<double>::infinity();
    file.coverEnd = std::numeric_limits<double>::infinity();
    if ((covered && (!getRaw(bytes, file.coverStart) || !getRaw(bytes, file.coverEnd))) || !isBound(file.coverStart) ||
        !isBound(file.coverEnd) || file.coverStart > file.coverEnd || !getNumber(bytes, weeks) ||
        weeks > bytes.size()) {
      return std::nullopt;
    }
    file.weeks.resize(static_cast<std::size_t>(weeks));
    uint64_t previous = 0;
    for (std::size_t i = 0; i < file.weeks.size(); ++i) {
      uint64_t step = 0;
      if (!getNumber(bytes, step)) return std::nullopt;
      previous += step;
      file.weeks[i] = static_cast<int64_t>(previous);
      // Weeks must rise strictly, so a repeated week is refused as well.
      if (i > 0 && file.weeks[i] <= file.weeks[i - 1]) return std::nullopt;
    }
  }
  // Bytes left after the last file mean the count did not match the content.
  if (!bytes.empty()) return std::nullopt;
  return files;
}

void encodeKeptEvent(int64_t file, int64_t ordinal, const CalendarEvent& event, const std::string& folderTitle,
                     std::string& out) {
  // Comparing an optional with a string is true only when it is present and equal; an absent
  // identifier sets neither identifier flag.
  const bool sameIdentifier = event.eventIdentifier == event.calendarItemIdentifier;
  const bool titledByFolder = event.calendarTitle == folderTitle;
  const unsigned fields = (event.isAllDay ? kAllDay : 0) |
                          (event.eventIdentifier ? (sameIdentifier ? kEventIdentifierSame : kEventIdentifier) : 0) |
                          (event.title ? kTitle : 0) | (event.location ? kLocation : 0) | (event.notes ? kNotes : 0) |
                          (event.calendarTitle ? (titledByFolder ? kCalendarOfFolder : kCalendar) : 0);
  // The fields follow in the order decodeKeptEvent and skipKeptEvent read them. No seal is added
  // here: the caller seals a whole run of events.
  putSigned(file, out);
  putNumber(static_cast<uint64_t>(ordinal), out);
  putNumber(fields, out);
  putRaw(event.startDate, out);
  putRaw(event.endDate, out);
  putText(event.calendarItemIdentifier, out);
  // kEventIdentifierSame writes no text; the decoder copies the item identifier back.
  if (fields & kEventIdentifier) putText(*event.eventIdentifier, out);
  if (event.title) putText(*event.title, out);
  if (event.location) putText(*event.location, out);
  if (event.notes) putText(*event.notes, out);
  // A calendar title equal to the folder's title is not stored. The decoder reports titledByFolder
  // and leaves calendarTitle empty.
  if (fields & kCalendar) putText(*event.calendarTitle, out);
}

std::optional<DecodedEvent> decodeKeptEvent(std::string_view& bytes) {
  DecodedEvent decoded;
  CalendarEvent& event = decoded.event;
  uint64_t ordinal = 0;
  uint64_t fields = 0;
  // The checks run in the order of the encoding, and each one consumes its bytes before the next
  // reads. Mutually exclusive flag pairs, an ordinal beyond int64, times outside isTime and
  // invalid UTF-8 are all refused.
  if (!getSigned(bytes, decoded.file) || decoded.file < 1 || !getNumber(bytes, ordinal) ||
      ordinal > static_cast<uint64_t>(std::numeric_limits<int64_t>::max()) || !getNumber(bytes, fields) ||
      (fields & ~uint64_t{kAllFields}) || ((fields & kEventIdentifier) && (fields & kEventIdentifierSame)) ||
      ((fields & kCalendar) && (fields & kCalendarOfFolder)) || !getTime(bytes, event.startDate) ||
      !getTime(bytes, event.endDate) || !getValidText(bytes, event.calendarItemIdentifier) ||
      !getOptionalText(bytes, fields & kEventIdentifier, event.eventIdentifier) ||
      !getOptionalText(bytes, fields & kTitle, event.title) ||
      !getOptionalText(bytes, fields & kLocation, event.location) ||
      !getOptionalText(bytes, fields & kNotes, event.notes) ||
      !getOptionalText(bytes, fields & kCalendar, event.calendarTitle)) {
    return std::nullopt;
  }
  decoded.ordinal = static_cast<int64_t>(ordinal);
  event.isAllDay = fields & kAllDay;
  // Rebuilt only after the item identifier itself has been read.
  if (fields & kEventIdentifierSame) event.eventIdentifier = event.calendarItemIdentifier;
  decoded.titledByFolder = fields & kCalendarOfFolder;
  return decoded;
}

// Takes the view by value, so only a copy advances and the caller's bytes stay where they were.
std::optional<int64_t> fileOfKeptEvent(std::string_view bytes) {
  int64_t file = 0;
  if (!getSigned(bytes, file)) return std::nullopt;
  return file;
}

// Checks only that each part fits in the bytes, not that texts or times are valid. This lets a
// week's events be copied as raw bytes.
bool skipKeptEvent(std::string_view& bytes) {
  int64_t file = 0;
  uint64_t ordinal = 0;
  uint64_t fields = 0;
  double time = 0;
  // The two getRaw calls pass over the start and end times.
  if (!getSigned(bytes, file) || !getNumber(bytes, ordinal) || !getNumber(bytes, fields) || !getRaw(bytes, time) ||
      !getRaw(bytes, time) || !skipText(bytes)) {
    return false;
  }
  // The two "same" and "of folder" flags carry no text, so they are not skipped here.
  for (const unsigned field : {kEventIdentifier, kTitle, kLocation, kNotes, kCalendar}) {
    if ((fields & field) && !skipText(bytes)) return false;
  }
  return true;
}

}  // namespace orvane::calendar_index
