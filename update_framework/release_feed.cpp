// Reads an RSS release feed with expat into its releases, refusing what could make it blow up.
//
// Entity declarations stop the parse, so neither internal expansion (billion laughs) nor external
// entities can happen; expat never fetches anything.
// Attribute-list declarations stop it too: a default value declared once is handed over again
// on every element that leaves the attribute out, so a feed within the size cap could have the
// reader copy gigabytes.
#include "update_framework/release_feed.h"

#include <expat.h>

#include <cstring>
#include <memory>

#include "update_framework/version_order.h"

namespace orvane::update_framework {

namespace {

std::string_view localName(const char* qualified) {
  const char* colon = std::strrchr(qualified, ':');
  return colon != nullptr ? colon + 1 : qualified;
}

std::string trimmed(std::string_view text) {
  const auto first = text.find_first_not_of(" \t\r\n");
  if (first == std::string_view::npos) return {};
  return std::string(text.substr(first, text.find_last_not_of(" \t\r\n") - first + 1));
}

// The few element names the reader cares about, else "": expat hands names out for one call only.
std::string_view knownName(std::string_view name) {
  for (const std::string_view known : {"rss", "channel", "item", "version", "link", "enclosure"}) {
    if (name == known) return known;
  }
  return "";
}

struct FeedReader {
  XML_Parser parser = nullptr;
  std::vector<std::string_view> open;  // local names from the root down
  std::vector<Release> releases;
  std::optional<std::string> version, enclosureVersion, link;
  std::string text;
  bool sawChannel = false;
  bool notRss = false;
  const char* refusal = nullptr;  // why the reader stopped the parse itself

  bool inItem() const { return open.size() >= 3 && open[1] == "channel" && open[2] == "item"; }

  // Expat may still call a handler or two after this; they do nothing.
  void stop(const char* why) {
    refusal = why;
    XML_StopParser(parser, XML_FALSE);
  }
};

void XMLCALL startElement(void* data, const XML_Char* name, const XML_Char** attributes) {
  auto* reader = static_cast<FeedReader*>(data);
  if (reader->refusal != nullptr) return;
  const std::string_view local = knownName(localName(name));
  if (reader->open.empty() && local != "rss") {
    reader->notRss = true;
    return reader->stop("not an RSS feed");
  }
  reader->open.push_back(local);
  reader->text.clear();
  if (reader->open.size() == 2 && local == "channel") reader->sawChannel = true;
  if (reader->open.size() == 3 && reader->inItem()) {
    reader->version.reset();
    reader->enclosureVersion.reset();
    reader->link.reset();
  }
  if (reader->open.size() == 4 && reader->inItem() && local == "enclosure") {
    for (size_t i = 0; attributes[i] != nullptr; i += 2) {
      if (localName(attributes[i]) == "version") reader->enclosureVersion = trimmed(attributes[i + 1]);
    }
  }
}

void XMLCALL endElement(void* data, const XML_Char*) {
  auto* reader = static_cast<FeedReader*>(data);
  if (reader->refusal != nullptr) return;
  const std::string_view local = reader->open.back();
  if (reader->open.size() == 4 && reader->inItem()) {
    if (local == "version") reader->version = trimmed(reader->text);
    if (local == "link") reader->link = trimmed(reader->text);
  }
  if (reader->open.size() == 3 && reader->inItem()) {
    reader->releases.push_back(
        {reader->version.value_or(reader->enclosureVersion.value_or("")), reader->link.value_or("")});
  }
  reader->open.pop_back();
  reader->text.clear();
}

void XMLCALL textContent(void* data, const XML_Char* text, int length) {
  static_cast<FeedReader*>(data)->text.append(text, static_cast<size_t>(length));
}

void XMLCALL entityDeclaration(void* data, const XML_Char*, int, const XML_Char*, int, const XML_Char*, const XML_Char*,
                               const XML_Char*, const XML_Char*) {
  static_cast<FeedReader*>(data)->stop("it declares entities");
}

void XMLCALL attributeListDeclaration(void* data, const XML_Char*, const XML_Char*, const XML_Char*, const XML_Char*,
                                      int) {
  static_cast<FeedReader*>(data)->stop("it declares attribute lists");
}

// A reference to an entity that was never read (declared in a DTD outside the document).
void XMLCALL skippedEntity(void* data, const XML_Char*, int) {
  static_cast<FeedReader*>(data)->stop("it refers to an undeclared entity");
}

struct ParserDeleter {
  void operator()(XML_Parser parser) const { XML_ParserFree(parser); }
};
using ParserPtr = std::unique_ptr<std::remove_pointer_t<XML_Parser>, ParserDeleter>;

}  // namespace

std::variant<std::vector<Release>, FeedError> parseReleaseFeed(std::string_view xml) {
  if (xml.size() > kMaxFeedBytes) return FeedError{kFeedTooLarge};
  const ParserPtr parser(XML_ParserCreate(nullptr));
  if (!parser) return FeedError{"The update feed cannot be read: out of memory."};
  FeedReader reader;
  reader.parser = parser.get();
  XML_SetUserData(parser.get(), &reader);
  XML_SetElementHandler(parser.get(), startElement, endElement);
  XML_SetCharacterDataHandler(parser.get(), textContent);
  XML_SetEntityDeclHandler(parser.get(), entityDeclaration);
  XML_SetAttlistDeclHandler(parser.get(), attributeListDeclaration);
  XML_SetSkippedEntityHandler(parser.get(), skippedEntity);
  XML_SetParamEntityParsing(parser.get(), XML_PARAM_ENTITY_PARSING_NEVER);
  const bool parsed = XML_Parse(parser.get(), xml.data(), static_cast<int>(xml.size()), XML_TRUE) == XML_STATUS_OK;
  if (reader.notRss) return FeedError{"The update feed is not an RSS feed."};
  if (!parsed) {
    const std::string why =
        reader.refusal != nullptr ? reader.refusal : XML_ErrorString(XML_GetErrorCode(parser.get()));
    return FeedError{"The update feed is not valid XML: " + why + " (line " +
                     std::to_string(XML_GetCurrentLineNumber(parser.get())) + ")."};
  }
  if (!reader.sawChannel) return FeedError{"The update feed is not an RSS feed."};
  return std::move(reader.releases);
}

std::optional<Release> newestRelease(const std::vector<Release>& releases) {
  std::optional<Release> newest;
  for (const Release& release : releases) {
    if (!isUsableVersion(release.version)) continue;
    if (!newest || compareVersions(release.version, newest->version) > 0) newest = release;
  }
  return newest;
}

}  // namespace orvane::update_framework
