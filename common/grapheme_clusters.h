#pragma once

#include <cstddef>
#include <functional>
#include <string_view>

namespace orvane::common {

// Extended grapheme clusters (Unicode's text segmentation, UAX #29) over a platform's composed
// character sequences. Foundation's composed sequences join a base and its marks, emoji
// sequences, flags and Hangul syllables as the clusters do, but know nothing of the rules for
// line ends, controls and prepended marks; those are decided here, the rest is the platform's.

/// The classes of the cluster rules decided here (Grapheme_Cluster_Break values); every other
/// code point is `other`.
enum class ClusterClass { other, cr, lf, control, prepend };
ClusterClass clusterClassOf(char32_t c);

/// Whether a cluster boundary lies between two adjacent code points, given whether the platform's
/// sequences put one there: CR LF is one cluster (GB3); a control, CR or LF stands alone (GB4,
/// GB5); a prepended mark joins what follows (GB9b); anything else as the platform says.
bool clusterBoundaryBetween(char32_t before, char32_t after, bool platformBoundary);

/// How many UTF-16 units the first `count` clusters of `units` take (all of them when it has no
/// more). `sequenceEnd(at)` is the end of the platform's composed sequence that starts at `at`.
std::size_t clusterPrefixLength(std::u16string_view units, std::size_t count,
                                const std::function<std::size_t(std::size_t at)>& sequenceEnd);

}  // namespace orvane::common
