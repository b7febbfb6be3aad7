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

template <typename T>
class FuzzySearchIndex;

template <typename T, typename TextOf>
std::vector<T> fuzzySearch(const std::vector<T>& items, std::string_view query, TextOf&& textOf,
                           const FuzzySearchOptions<T>& options = {});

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

// The items' texts and extra terms, normalised and split into words once,
// with each item's text in lower case for ordering ties. Searches then only
// score; nothing is folded per keystroke.
class PreparedTexts {
public:
    // Adds the next item: its text and its extra terms.
    void add(std::string_view text, const std::vector<std::string>& extraTerms = {});
    // Orders the items by their lower-case text once, so that searches sort
    // their results by numbers alone.
    void rankByText();
    std::size_t size() const { return _firstText.empty() ? 0 : _firstText.size() - 1; }

    // The positions of the matching items, best first, ties by the text in
    // lower case and then by position; at most `limit`.
    std::vector<std::uint32_t> search(const PreparedQuery& query, std::size_t limit) const;

    struct Word {
        std::uint32_t start = 0;
        std::uint32_t length = 0;
        std::uint64_t letters = 0;  // which characters it holds
    };
    struct Text {
        std::uint32_t start = 0;
        std::uint32_t length = 0;
        std::uint32_t firstWord = 0;
        std::uint32_t wordCount = 0;
        std::uint64_t letters = 0;
    };
    // (score, item) of every matching item, in item order.
    using Hits = std::vector<std::pair<int, std::uint32_t>>;

private:
    void _addText(std::string_view text, std::string& scratch);

    std::string _chars;  // the normalised texts, one after another
    std::vector<Word> _words;
    std::vector<Text> _texts;
    // Item i owns texts [_firstText[i], _firstText[i + 1]): its own text
    // first, then its extra terms.
    std::vector<std::uint32_t> _firstText{0};
    std::string _keyChars;
    std::vector<SortKey> _keys;
    // After rankByText: item -> place in text order, and place -> item.
    std::vector<std::uint32_t> _rank;
    std::vector<std::uint32_t> _byRank;
};

}  // namespace fuzzy_search_detail

// The items whose text (or an extra term) matches the query, best first,
// ties by the text in lower case. An empty normalised query keeps every item
// in its order.
//
// Made once per list (when the product list changes) and searched on every
// keystroke: the texts are folded and split here, not per search.
template <typename T>
class FuzzySearchIndex {
public:
    FuzzySearchIndex() = default;
    // `textOf` gives an item's text; `extraTerms`, when given, further texts
    // that match with a penalty.
    template <typename TextOf>
    FuzzySearchIndex(std::vector<T> items, TextOf&& textOf,
                     const std::function<std::vector<std::string>(const T&)>& extraTerms = {})
        : _items(std::move(items)) {
        _prepare(textOf, extraTerms);
        _texts.rankByText();
    }

    const std::vector<T>& items() const { return _items; }

    std::vector<T> search(std::string_view query,
                          std::optional<std::size_t> limit = std::nullopt) const {
        return _search(query, limit);
    }

private:
    template <typename U, typename TextOf>
    friend std::vector<U> fuzzySearch(const std::vector<U>&, std::string_view, TextOf&&,
                                      const FuzzySearchOptions<U>&);

    struct Unranked {};
    // For a single search: no ranking of the whole list.
    template <typename TextOf>
    FuzzySearchIndex(Unranked, const std::vector<T>& items, TextOf&& textOf,
                     const std::function<std::vector<std::string>(const T&)>& extraTerms)
        : _borrowed(&items) {
        _prepare(textOf, extraTerms);
    }

    const std::vector<T>& _list() const { return _borrowed ? *_borrowed : _items; }

    template <typename TextOf>
    void _prepare(TextOf& textOf,
                  const std::function<std::vector<std::string>(const T&)>& extraTerms) {
        for (const T& item : _list()) {
            decltype(auto) text = textOf(item);
            _texts.add(std::string_view(text),
                       extraTerms ? extraTerms(item) : std::vector<std::string>{});
        }
    }

    std::vector<T> _search(std::string_view query, std::optional<std::size_t> limit) const {
        const std::vector<T>& items = _list();
        const fuzzy_search_detail::PreparedQuery prepared(normalizeSearchText(query));
        if (prepared.text.empty()) {
            const std::size_t count = limit ? std::min(*limit, items.size()) : items.size();
            return std::vector<T>(items.begin(),
                                  items.begin() + static_cast<std::ptrdiff_t>(count));
        }
        const auto found = _texts.search(prepared, limit.value_or(items.size()));
        std::vector<T> result;
        result.reserve(found.size());
        for (const std::uint32_t index : found) {
            result.push_back(items[index]);
        }
        return result;
    }

    std::vector<T> _items;
    const std::vector<T>* _borrowed = nullptr;
    fuzzy_search_detail::PreparedTexts _texts;
};

// One search over `items` (see FuzzySearchIndex, which a list searched on
// every keystroke should keep instead). `textOf` gives an item's text.
template <typename T, typename TextOf>
std::vector<T> fuzzySearch(const std::vector<T>& items, std::string_view query, TextOf&& textOf,
                           const FuzzySearchOptions<T>& options) {
    if (normalizeSearchText(query).empty()) {
        const std::size_t count =
            options.limit ? std::min(*options.limit, items.size()) : items.size();
        return std::vector<T>(items.begin(), items.begin() + static_cast<std::ptrdiff_t>(count));
    }
    const FuzzySearchIndex<T> index(typename FuzzySearchIndex<T>::Unranked{}, items, textOf,
                                    options.extraTerms);
    return index._search(query, options.limit);
}

}  // namespace lumbrisk
