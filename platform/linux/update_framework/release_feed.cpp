// Reads update feeds with GLib's markup parser, which knows no DTDs and expands no entities.
#include "platform/linux/update_framework/release_feed.h"

#include <cstring>

#include <glib.h>

#include "platform/linux/support/glib_handles.h"
#include "platform/linux/update_framework/version_order.h"

namespace {

// The part after the last colon, so "orvane:version" and "version" both give "version"; the view
// points into the argument.
std::string_view localName(const char* qualified) {
  const char* colon = std::strrchr(qualified, ':');
  return colon != nullptr ? colon + 1 : qualified;
}

// Strips spaces, tabs, carriage returns and newlines at both ends, e.g. "  1.2 " gives "1.2";
// all-blank text gives "".
std::string trimmed(const std::string& text) {
  const auto first = text.find_first_not_of(" \t\r\n");
  if (first == std::string::npos) return {};
  return text.substr(first, text.find_last_not_of(" \t\r\n") - first + 1);
}

// The parse state the three callbacks share through user data; version, enclosureVersion and link
// hold the current item's fields.
struct FeedReader {
  std::vector<std::string_view> open;  // local names from the root down
  std::vector<Release> releases;
  std::optional<std::string> version, enclosureVersion, link;
  std::string text;
  bool sawRoot = false;
  bool sawChannel = false;
  // Set when the root is not rss, so parseReleaseFeed reports that rather than the parser's own
  // error.
  bool notRss = false;

  // True inside an item and below it; open[0] is the root, already required to be rss.
  bool inItem() const { return open.size() >= 3 && open[1] == "channel" && open[2] == "item"; }
};

// Element names live as long as the parse context hands them out only for one call, so the
// stack keeps names that outlive it: the few names the reader cares about, else "".
std::string_view knownName(std::string_view name) {
  // Returning the matching literal keeps the view valid, since literals have static storage; any
  // other name becomes "", which no check below matches.
  for (const std::string_view known : {"rss", "channel", "item", "version", "link", "enclosure"}) {
    if (name == known) return known;
  }
  return "";
}

void startElement(GMarkupParseContext*, const gchar* name, const gchar** attributeNames,
                  const gchar** attributeValues, gpointer data, GError** error) {
  auto* reader = static_cast<FeedReader*>(data);
  const std::string_view local = knownName(localName(name));
  // An empty stack after a root has opened means the root has closed.
  if (reader->open.empty() && reader->sawRoot) {
    // GMarkup would read on past the end of the document.
    g_set_error_literal(error, G_MARKUP_ERROR, G_MARKUP_ERROR_INVALID_CONTENT,
                        "content after the document's root element");
    return;
  }
  reader->sawRoot = true;
  if (reader->open.empty() && local != "rss") {
    reader->notRss = true;
    g_set_error_literal(error, G_MARKUP_ERROR, G_MARKUP_ERROR_INVALID_CONTENT, "not an RSS feed");
    return;
  }
  reader->open.push_back(local);
  reader->text.clear();
  // Only a channel directly under the root counts.
  if (reader->open.size() == 2 && local == "channel") reader->sawChannel = true;
  // Clearing here keeps an item from inheriting the previous item's fields.
  if (reader->open.size() == 3 && reader->inItem()) {
    reader->version.reset();
    reader->enclosureVersion.reset();
    reader->link.reset();
  }
  // Only an enclosure directly inside an item is read; if several attributes have the local name
  // version, the last one wins.
  if (reader->open.size() == 4 && reader->inItem() && local == "enclosure") {
    for (size_t i = 0; attributeNames[i] != nullptr; ++i) {
      if (localName(attributeNames[i]) == "version") reader->enclosureVersion = trimmed(attributeValues[i]);
    }
  }
}

void endElement(GMarkupParseContext*, const gchar*, gpointer data, GError**) {
  auto* reader = static_cast<FeedReader*>(data);
  const std::string_view local = reader->open.back();
  // Only the item's direct children count; text holds what arrived since the element opened.
  if (reader->open.size() == 4 && reader->inItem()) {
    if (local == "version") reader->version = trimmed(reader->text);
    if (local == "link") reader->link = trimmed(reader->text);
  }
  // Element text wins over the enclosure attribute; an item with neither gives an empty version,
  // and one without link an empty link.
  if (reader->open.size() == 3 && reader->inItem()) {
    reader->releases.push_back({reader->version.value_or(reader->enclosureVersion.value_or("")),
                                reader->link.value_or("")});
  }
  reader->open.pop_back();
  reader->text.clear();
}

void textContent(GMarkupParseContext*, const gchar* text, gsize length, gpointer data, GError**) {
  static_cast<FeedReader*>(data)->text.append(text, length);
}

}  // namespace

std::variant<std::vector<Release>, FeedError> parseReleaseFeed(std::string_view xml) {
  GMarkupParser parser{};
  parser.start_element = startElement;
  parser.end_element = endElement;
  parser.text = textContent;
  FeedReader reader;
  const MarkupContextPtr context(
      g_markup_parse_context_new(&parser, G_MARKUP_TREAT_CDATA_AS_TEXT, &reader, nullptr));
  GError* raw = nullptr;
  // end_parse runs only after a successful parse and catches a document that stops before its root
  // closes.
  const bool parsed =
      g_markup_parse_context_parse(context.get(), xml.data(), static_cast<gssize>(xml.size()), &raw) &&
      g_markup_parse_context_end_parse(context.get(), &raw);
  const GErrorPtr error(raw);
  // Checked before parsed, because the not-rss error is what made the parse fail.
  if (reader.notRss) return FeedError{"The update feed is not an RSS feed."};
  if (!parsed) {
    return FeedError{std::string("The update feed is not valid XML: ") +
                     (error ? error->message : "unreadable") + "."};
  }
  // A well-formed rss root with no channel child is refused too.
  if (!reader.sawChannel) return FeedError{"The update feed is not an RSS feed."};
  return std::move(reader.releases);
}

std::optional<Release> newestRelease(const std::vector<Release>& releases) {
  std::optional<Release> newest;
  for (const Release& release : releases) {
    if (!isUsableVersion(release.version)) continue;
    // Strictly greater, so among equal versions the first one stays.
    if (!newest || compareVersions(release.version, newest->version) > 0) newest = release;
  }
  return newest;
}
