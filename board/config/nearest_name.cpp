/*
 * Finds the known name closest to a typed one by filling an edit distance table for each candidate
 * and keeping the smallest result, which is then dropped if it is too far off to be a slip.
 */
#include "config/nearest_name.h"

#include <algorithm>
#include <vector>

namespace board::config {

namespace {

// Insertions, deletions, substitutions and swaps of neighbours, letter case
// ignored.
std::size_t edit_distance(std::string_view a, std::string_view b) {
    const auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c; };
    // d[i][j] is the distance between the first i letters of a and the first j of b; row and
    // column 0 stand for an empty text.
    std::vector<std::vector<std::size_t>> d(a.size() + 1, std::vector<std::size_t>(b.size() + 1));
    for (std::size_t i = 0; i <= a.size(); ++i)
        d[i][0] = i;
    for (std::size_t j = 0; j <= b.size(); ++j)
        d[0][j] = j;
    for (std::size_t i = 1; i <= a.size(); ++i) {
        for (std::size_t j = 1; j <= b.size(); ++j) {
            const bool same = lower(a[i - 1]) == lower(b[j - 1]);
            d[i][j] =
                std::min({d[i - 1][j] + 1, d[i][j - 1] + 1, d[i - 1][j - 1] + (same ? 0 : 1)});
            // Swapped neighbours cost one edit, not two: "prot" is 1 away from "port".
            if (i > 1 && j > 1 && lower(a[i - 1]) == lower(b[j - 2]) &&
                lower(a[i - 2]) == lower(b[j - 1]))
                d[i][j] = std::min(d[i][j], d[i - 2][j - 2] + 1);
        }
    }
    return d[a.size()][b.size()];
}

}  // namespace

std::string nearest_name(std::string_view typed, std::span<const std::string_view> known) {
    std::string_view best;
    std::size_t best_distance = 0;
    for (std::string_view name : known) {
        const std::size_t distance = edit_distance(typed, name);
        // On a tie the earlier name stays.
        if (best.empty() || distance < best_distance) {
            best = name;
            best_distance = distance;
        }
    }
    // A third of the name may be wrong, at least two letters.
    const std::size_t allowed = std::max<std::size_t>(2, typed.size() / 3);
    // Four typed letters allow 2 edits, twelve allow 4. With no known names, best is still empty
    // and so is the result.
    return best_distance <= allowed ? std::string(best) : std::string();
}

}  // namespace board::config
