// The cluster rules that composed character sequences do not follow, and a prefix of clusters.
#include "common/grapheme_clusters.h"

#include <algorithm>
#include <iterator>

#include "common/utf16.h"

namespace orvane::common {

namespace {

// Both ends are inclusive; a single code point is a range whose first and last are equal.
struct Range {
  char32_t first, last;
};

// Grapheme_Cluster_Break=Control of Unicode 15.0, but CR and LF (a Linux test holds it to ICU).
constexpr Range kControl[] = {
    {0x0, 0x9},         {0xB, 0xC},         {0xE, 0x1F},        {0x7F, 0x9F},       {0xAD, 0xAD},
    {0x61C, 0x61C},     {0x180E, 0x180E},   {0x200B, 0x200B},   {0x200E, 0x200F},   {0x2028, 0x202E},
    {0x2060, 0x206F},   {0xFEFF, 0xFEFF},   {0xFFF0, 0xFFFB},   {0x13430, 0x1343F}, {0x1BCA0, 0x1BCA3},
    {0x1D173, 0x1D17A}, {0xE0000, 0xE001F}, {0xE0080, 0xE00FF}, {0xE01F0, 0xE0FFF},
};

// Grapheme_Cluster_Break=Prepend of Unicode 15.0.
constexpr Range kPrepend[] = {
    {0x600, 0x605},     {0x6DD, 0x6DD},     {0x70F, 0x70F},     {0x890, 0x891},     {0x8E2, 0x8E2},
    {0xD4E, 0xD4E},     {0x110BD, 0x110BD}, {0x110CD, 0x110CD}, {0x111C2, 0x111C3}, {0x1193F, 0x1193F},
    {0x11941, 0x11941}, {0x11A3A, 0x11A3A}, {0x11A84, 0x11A89}, {0x11D46, 0x11D46}, {0x11F02, 0x11F02},
};

// Needs the ranges sorted and disjoint. lower_bound finds the first range whose last is not below
// c, and c is in it only if its first is not above c. For 0xA in kControl, the search passes {0x0,
// 0x9} and stops at {0xB, 0xC}, whose first is above 0xA, so the answer is false.
template <std::size_t N>
bool inRanges(const Range (&ranges)[N], char32_t c) {
  const Range* found =
      std::lower_bound(std::begin(ranges), std::end(ranges), c, [](const Range& r, char32_t v) { return r.last < v; });
  return found != std::end(ranges) && found->first <= c;
}

}  // namespace

ClusterClass clusterClassOf(char32_t c) {
  // CR and LF are tested before the tables, which leave them out, because the rules give them
  // classes of their own.
  if (c == U'\r') return ClusterClass::cr;
  if (c == U'\n') return ClusterClass::lf;
  if (inRanges(kControl, c)) return ClusterClass::control;
  if (inRanges(kPrepend, c)) return ClusterClass::prepend;
  return ClusterClass::other;
}

bool clusterBoundaryBetween(char32_t before, char32_t after, bool platformBoundary) {
  const ClusterClass left = clusterClassOf(before), right = clusterClassOf(after);
  // This comes before standsAlone, which would otherwise part CR from LF.
  if (left == ClusterClass::cr && right == ClusterClass::lf) return false;
  const auto standsAlone = [](ClusterClass k) {
    return k == ClusterClass::cr || k == ClusterClass::lf || k == ClusterClass::control;
  };
  if (standsAlone(left) || standsAlone(right)) return true;
  if (left == ClusterClass::prepend) return false;
  return platformBoundary;
}

std::size_t clusterPrefixLength(std::u16string_view units, std::size_t count,
                                const std::function<std::size_t(std::size_t at)>& sequenceEnd) {
  if (count == 0) return 0;
  std::size_t begun = 0;        // clusters begun so far
  // While the walk is inside one platform sequence, the platform gives no boundary.
  std::size_t platformEnd = 0;  // the end of the platform's sequence the walk is in
  char32_t previous = 0;
  for (std::size_t at = 0; at < units.size();) {
    const UTF16CodePoint c = utf16CodePointAt(units, at);
    const bool platformBoundary = at >= platformEnd;
    if (at == 0 || clusterBoundaryBetween(previous, c.value, platformBoundary)) {
      // Returns where cluster count + 1 starts, so the prefix ends just before it. For a, LF, a
      // mark, b under a platform that joins everything, with count 2: a begins at 0 and LF at 1.
      // The mark after LF stands apart at 2, where begun is already 2, so the result is 2.
      if (begun == count) return at;
      ++begun;
    }
    // max keeps the next platform boundary past the current code point even when sequenceEnd gives
    // a point at or before `at`.
    if (platformBoundary) platformEnd = std::max(sequenceEnd(at), at + c.width);
    previous = c.value;
    at += c.width;
  }
  return units.size();
}

}  // namespace orvane::common
