#pragma once

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <vector>

namespace lumbrisk {

// The score of a text that does not match at all. Lower scores are better.
inline constexpr int kFuzzyNoMatch = 1000000;

// Lower case, only a-z and 0-9 kept, every run of anything else (spaces,
// punctuation, accented and non-Latin letters) as one space, trimmed:
// "  Coca-Cola 500ML!! " -> "coca cola 500ml", "Café" -> "caf".
std::string normalizeSearchText(std::string_view text);

// How well `text` (normalised here) matches `query` (taken as given, so pass
// it normalised): 0 equal, 5 prefix, 10 + position for a substring, from 30
// up for word-by-word matches that allow typos and missing letters, and
// kFuzzyNoMatch for no match.
int fuzzySearchScore(std::string_view text, std::string_view query);

// One kept item and its score while a search sorts its results.
template <typename T>
struct FuzzySearchResult {
    T item;
    int score = kFuzzyNoMatch;
};

template <typename T>
struct FuzzySearchOptions {
    // Further texts of an item (a category, a phone) that match with a
    // penalty: 0 when equal to the query, 20 for a prefix, 40 otherwise.
    std::function<std::vector<std::string>(const T&)> extraTerms{};
    // The largest number of items returned.
    std::optional<std::size_t> limit{};
};

namespace fuzzy_search_detail {

// The normalised query split into its words, made once per search.
struct PreparedQuery {
    // A query word with the masks of its characters for the bit-parallel
    // edit distance (words of up to 64 ASCII characters).
    struct Word {
        std::string_view text;
        std::array<std::uint64_t, 128> positions{};
        std::uint64_t letters = 0;  // which characters it holds (letterMask)
    };
    std::string text;
    bool ascii = true;
    std::vector<std::string_view> words;
    std::vector<Word> asciiWords;
    explicit PreparedQuery(std::string query);
    PreparedQuery(const PreparedQuery&) = delete;
    PreparedQuery& operator=(const PreparedQuery&) = delete;
};

// Levenshtein distance of a and b when it is at most max, else more than
// max (row by row, stopping early).
int boundedLevenshteinDistance(std::string_view a, std::string_view b, int max);
// The exact Levenshtein distance of a word and a query word of at most 64
// ASCII characters.
int bitParallelLevenshteinDistance(std::string_view word, const PreparedQuery::Word& queryWord);

// normalizeSearchText into a reused buffer.
void normalizeInto(std::string& out, std::string_view text);
// The score of an already normalised text.
int scoreNormalized(std::string_view normalizedText, const PreparedQuery& query);
// Lower case, quick for ASCII text.
std::string lowerCase(std::string_view text);
void appendLowerCase(std::string& out, std::string_view text);

// A text in lower case, kept in a shared buffer, that sorts in code-unit
// order; its first 16 bytes are held as numbers for quick comparison.
struct SortKey {
    std::size_t start = 0;
    std::size_t length = 0;
    std::uint64_t head = 0;
    std::uint64_t tail = 0;
    // Whether byte order may differ from code-unit order (characters from
    // U+E000 up).
    bool needsCodeUnitOrder = false;

    static SortKey append(std::string& buffer, std::string_view text);
    static bool less(const SortKey& a, const SortKey& b, std::string_view buffer);
};

}  // namespace fuzzy_search_detail

// The items whose text (or an extra term) matches the query, best first,
// ties by the text in lower case. An empty normalised query keeps every item
// in its order. `textOf` gives an item's text.
template <typename T, typename TextOf>
std::vector<T> fuzzySearch(const std::vector<T>& items, std::string_view query, TextOf&& textOf,
                           const FuzzySearchOptions<T>& options = {}) {
    using namespace fuzzy_search_detail;
    const PreparedQuery prepared(normalizeSearchText(query));
    if (prepared.text.empty()) {
        const std::size_t count =
            options.limit ? std::min(*options.limit, items.size()) : items.size();
        return std::vector<T>(items.begin(), items.begin() + static_cast<std::ptrdiff_t>(count));
    }

    struct Kept {
        FuzzySearchResult<const T*> result;
        SortKey key;  // the text in lower case
    };
    std::vector<Kept> kept;
    kept.reserve(items.size());
    std::string keys;
    std::string normalized;
    for (const T& item : items) {
        decltype(auto) text = textOf(item);
        const std::string_view textView(text);
        normalizeInto(normalized, textView);
        int score = scoreNormalized(normalized, prepared);
        if (options.extraTerms) {
            for (const std::string& term : options.extraTerms(item)) {
                normalizeInto(normalized, term);
                const int termScore = scoreNormalized(normalized, prepared);
                if (termScore >= kFuzzyNoMatch) {
                    continue;
                }
                const int penalty =
                    normalized == prepared.text                                       ? 0
                    : normalized.compare(0, prepared.text.size(), prepared.text) == 0 ? 20
                                                                                      : 40;
                score = std::min(score, termScore + penalty);
            }
        }
        if (score < kFuzzyNoMatch) {
            kept.push_back({{&item, score}, SortKey::append(keys, textView)});
        }
    }
    // Equal score and text keep the items' order (their addresses in
    // `items` grow with it), without the extra buffer of a stable sort.
    const std::string_view keyText(keys);
    std::sort(kept.begin(), kept.end(), [keyText](const Kept& a, const Kept& b) {
        if (a.result.score != b.result.score) {
            return a.result.score < b.result.score;
        }
        if (SortKey::less(a.key, b.key, keyText)) {
            return true;
        }
        if (SortKey::less(b.key, a.key, keyText)) {
            return false;
        }
        return a.result.item < b.result.item;
    });
    const std::size_t count = options.limit ? std::min(*options.limit, kept.size()) : kept.size();
    std::vector<T> result;
    result.reserve(count);
    for (std::size_t i = 0; i < count; ++i) {
        result.push_back(*kept[i].result.item);
    }
    return result;
}

}  // namespace lumbrisk
