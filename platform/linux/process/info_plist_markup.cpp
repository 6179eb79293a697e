// Reads an XML property list's top-level dictionary with GLib's markup parser.
#include <cstring>
#include <string>
#include <vector>

#include <glib.h>

#include "platform/linux/process/info_plist.h"
#include "platform/linux/support/glib_handles.h"

using namespace orvane::linux_support;

namespace orvane::linux_process {

namespace {

// State the callbacks share through the parser's user data: open is the element stack and text the
// character data since the last start tag. key is the latest top-level key text, and sawDict
// records whether plist held a dict at its second level.
struct PlistReader {
  BundleInfo info;
  std::vector<std::string> open;  // element names from the root down
  std::string text;
  std::string key;
  bool sawDict = false;

  // Only members of the top-level <dict> (plist > dict > key/value) are kept.
  bool atTopLevelMember() const { return open.size() == 3 && open[0] == "plist" && open[1] == "dict"; }
};

void startElement(GMarkupParseContext*, const gchar* name, const gchar**, const gchar**, gpointer data, GError**) {
  auto* reader = static_cast<PlistReader*>(data);
  reader->open.emplace_back(name);
  reader->text.clear();
  if (reader->open.size() == 2 && reader->open[0] == "plist" && std::strcmp(name, "dict") == 0) {
    reader->sawDict = true;
  }
  // An empty <true/> or <false/> records its boolean under the latest key as soon as it opens.
  if (reader->atTopLevelMember() && reader->open.back() == "true") {
    reader->info.booleans[reader->key] = true;
  }
  if (reader->atTopLevelMember() && reader->open.back() == "false") {
    reader->info.booleans[reader->key] = false;
  }
}

void endElement(GMarkupParseContext*, const gchar* name, gpointer data, GError**) {
  auto* reader = static_cast<PlistReader*>(data);
  // Checked before the pop, so the closing element itself is the third level; a nested dict's keys
  // and strings sit deeper and are never kept.
  if (reader->atTopLevelMember()) {
    if (std::strcmp(name, "key") == 0) {
      reader->key = reader->text;
    } else if (std::strcmp(name, "string") == 0) {
      reader->info.strings[reader->key] = reader->text;
    }
  }
  reader->open.pop_back();
}

// GMarkup may hand one element's text over in pieces, so it is appended, with entities such as
// &amp; already decoded.
void textContent(GMarkupParseContext*, const gchar* text, gsize length, gpointer data, GError**) {
  static_cast<PlistReader*>(data)->text.append(text, length);
}

}  // namespace

std::optional<BundleInfo> parseInfoPlist(const std::string& xml) {
  GMarkupParser parser{};
  parser.start_element = startElement;
  parser.end_element = endElement;
  parser.text = textContent;
  PlistReader reader;
  const MarkupContextPtr context(g_markup_parse_context_new(&parser, G_MARKUP_IGNORE_QUALIFIED, &reader, nullptr));
  // GMarkup does not take a DOCTYPE or an XML declaration; start at the <plist> element.
  const auto start = xml.find("<plist");
  // Both calls must succeed: end_parse is what refuses a document left with unclosed elements.
  const bool ok = start != std::string::npos &&
                  g_markup_parse_context_parse(context.get(), xml.data() + start,
                                               static_cast<gssize>(xml.size() - start), nullptr) &&
                  g_markup_parse_context_end_parse(context.get(), nullptr);
  // A well-formed list whose root holds no dict, such as an array, is refused too.
  if (!ok || !reader.sawDict) return std::nullopt;
  return reader.info;
}

}  // namespace orvane::linux_process
