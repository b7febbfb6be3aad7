/*
 * Scores how well texts match a typed query, where lower is better, and ranks prepared texts by
 * that score. Texts are reduced to a-z, 0-9 and single spaces; the whole query is tried first,
 * then the best word for each query word is summed. PreparedTexts does the reducing, word
 * splitting and letter masks once per text in add, so that search can reject most mismatches from
 * the masks. rankByText, called after the last add, lets search order hits by plain numbers;
 * without it search compares sort keys. ASCII queries work on bytes, others on code points.
 */
#include "rules/fuzzy_search.h"

#include <array>
#include <cstdlib>
#include <string>

#include "core/text.h"
#include "rules/code_unit_order.h"

namespace lumbrisk {
namespace {

// Lets the matching code serve both bytes and whole code points.
template <typename Char>
using View = std::basic_string_view<Char>;

bool isAscii(std::string_view text) {
    for (const char c : text) {
        if (static_cast<unsigned char>(c) >= 0x80) {
            return false;
        }
    }
    return true;
}

char asciiLower(char c) {
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

// Byte -> the kept search character it stands for (a-z, 0-9), or 0.
constexpr std::array<char, 256> kSearchCharacter = [] {
    // Zero can stand for "not kept" because no kept character has the value 0.
    std::array<char, 256> table{};
    for (int c = 'a'; c <= 'z'; ++c) {
        table[static_cast<std::size_t>(c)] = static_cast<char>(c);
        table[static_cast<std::size_t>(c - 'a' + 'A')] = static_cast<char>(c);
    }
    for (int c = '0'; c <= '9'; ++c) {
        table[static_cast<std::size_t>(c)] = static_cast<char>(c);
    }
    return table;
}();

// Runs of spaces give no empty words. The results point into the text, which must outlive them.
template <typename Char>
std::vector<View<Char>> splitAtSpaces(View<Char> text) {
    std::vector<View<Char>> words;
    std::size_t start = 0;
    while (start <= text.size()) {
        std::size_t end = text.find(Char(' '), start);
        if (end == View<Char>::npos) {
            end = text.size();
        }
        if (end > start) {
            words.push_back(text.substr(start, end - start));
        }
        start = end + 1;
    }
    return words;
}

// Subtracts the smaller from the larger, as an unsigned difference below zero would wrap around.
int lengthGap(std::size_t a, std::size_t b) {
    return static_cast<int>(a > b ? a - b : b - a);
}

// Levenshtein distance of a and b, or max + 1 as soon as it must exceed max.
// Only the cells within max of the diagonal can stay within max, so each row
// is computed in that band alone.
template <typename Char>
int _boundedLevenshteinDistance(View<Char> a, View<Char> b, int max) {
    // Each character of extra length costs at least one edit, so the gap alone can rule the pair
    // out. The check also guarantees that the last cell lies inside the band.
    if (lengthGap(a.size(), b.size()) > max) {
        return max + 1;
    }
    const int beyond = max + 1;
    // Holds every cell at max + 1 or less; how far beyond the limit a cell lies does not matter.
    const auto cap = [beyond](int value) { return value < beyond ? value : beyond; };
    // Words up to this length use the arrays on the stack, which avoids an allocation for each
    // comparison.
    constexpr std::size_t kInline = 64;
    int inlinePrevious[kInline + 2];
    int inlineCurrent[kInline + 2];
    std::vector<int> heapPrevious, heapCurrent;
    int* previous = inlinePrevious;
    int* current = inlineCurrent;
    const std::size_t n = a.size();
    const std::size_t m = b.size();
    if (m > kInline) {
        heapPrevious.resize(m + 2);
        heapCurrent.resize(m + 2);
        previous = heapPrevious.data();
        current = heapCurrent.data();
    }
    // Row zero: making the first j characters of b out of nothing takes j insertions.
    for (std::size_t j = 0; j <= m; ++j) {
        previous[j] = cap(static_cast<int>(j));
    }
    const auto band = static_cast<std::size_t>(max);
    for (std::size_t i = 1; i <= n; ++i) {
        // With max 2, row 5 covers columns 3 to 7 only, cut off at the end of b.
        const std::size_t lo = i > band ? i - band : 1;
        const std::size_t hi = std::min(m, i + band);
        current[0] = cap(static_cast<int>(i));
        int rowMinimum = lo == 1 ? current[0] : beyond;
        if (lo > 1) {
            // The array still holds values of an older row. The cell left of the band is read as
            // current[j - 1], so it has to be marked as out of reach.
            current[lo - 1] = beyond;
        }
        for (std::size_t j = lo; j <= hi; ++j) {
            const int substitution = previous[j - 1] + (a[i - 1] == b[j - 1] ? 0 : 1);
            const int cell = cap(std::min({current[j - 1] + 1, previous[j] + 1, substitution}));
            current[j] = cell;
            rowMinimum = std::min(rowMinimum, cell);
        }
        if (hi < m) {
            // The next row's band reaches one column further and reads this cell as previous[j];
            // without the mark it would pick up a stale value.
            current[hi + 1] = beyond;
        }
        // Later rows build on this one and never cost less than its minimum, so the result is
        // already known to exceed max.
        if (rowMinimum > max) {
            return beyond;
        }
        std::swap(previous, current);
    }
    // After the last swap, previous is the row computed last.
    return previous[m];
}

// Whether the needle's characters appear in the haystack in order.
template <typename Char>
bool _isOrderedSubsequence(View<Char> needle, View<Char> haystack) {
    // Needed before the loop, which reads needle[0] at once.
    if (needle.empty()) {
        return true;
    }
    // Taking the earliest place for each character is enough: it leaves the longest rest for those
    // that follow.
    std::size_t matched = 0;
    for (const Char c : haystack) {
        if (c == needle[matched] && ++matched == needle.size()) {
            return true;
        }
    }
    return false;
}

// The length of the query word decides, not that of the text word. The letter-mask filters use the
// same limits as _tokenScore and must keep doing so, or they would drop words that still match.
int allowedEdits(std::size_t queryWordLength) {
    if (queryWordLength <= 2) {
        return 0;
    }
    if (queryWordLength <= 4) {
        return 1;
    }
    if (queryWordLength <= 7) {
        return 2;
    }
    return 3;
}

// `distance(word, allowed)` gives the edit distance of the word and the
// query word when it is at most `allowed`, else more than that.
template <typename Char, typename Distance>
int _tokenScore(View<Char> word, View<Char> queryWord, Distance&& distance) {
    // The ways to match go from best to worst and the first that applies wins: equal 0, prefix 5,
    // inside from 11 up, a few edits from 29 up, letters in order from 48 up.
    if (word == queryWord) {
        return 0;
    }
    if (word.substr(0, queryWord.size()) == queryWord) {
        return 5;
    }
    const std::size_t position = word.find(queryWord);
    // The position is at least 1 here, since a match at 0 was a prefix.
    if (position != View<Char>::npos) {
        return 10 + static_cast<int>(position);
    }
    const int allowed = allowedEdits(queryWord.size());
    const int gap = lengthGap(word.size(), queryWord.size());
    // The gap is a lower bound for the edits, so testing it first saves the costly distance.
    if (allowed > 0 && gap <= allowed) {
        const int edits = distance(word, allowed);
        if (edits <= allowed) {
            // "mlk" against "milk" takes one edit with a gap of 1: 22 + 7 + 1 = 30.
            return 22 + 7 * edits + gap;
        }
    }
    // One or two letters turn up in order in a great many words, so "mk" does not match "milk".
    if (queryWord.size() < 3) {
        return kFuzzyNoMatch;
    }
    if (_isOrderedSubsequence(queryWord, word)) {
        // "chc" against "chocolate" has a gap of 6 and scores 54.
        return 48 + gap;
    }
    return kFuzzyNoMatch;
}

// Calls f(word) for each non-empty space-separated word of the text, until
// f returns false.
template <typename Char, typename F>
void forEachWord(View<Char> text, F&& f) {
    std::size_t start = 0;
    while (start < text.size()) {
        std::size_t end = text.find(Char(' '), start);
        if (end == View<Char>::npos) {
            end = text.size();
        }
        if (end > start && !f(text.substr(start, end - start))) {
            return;
        }
        start = end + 1;
    }
}

// `tokenScore(word, queryWord)` scores a word of the text against one of
// `queryWords`.
template <typename Char, typename QueryWords, typename TokenScore>
int scoreText(View<Char> text, View<Char> query, const QueryWords& queryWords,
              TokenScore&& tokenScore) {
    // An empty query matches nothing, not everything.
    if (text.empty() || query.empty()) {
        return kFuzzyNoMatch;
    }
    if (text == query) {
        return 0;
    }
    if (text.substr(0, query.size()) == query) {
        return 5;
    }
    const std::size_t position = text.find(query);
    if (position != View<Char>::npos) {
        return 10 + static_cast<int>(position);
    }
    // A query made only of spaces has no words; without this the sum would stay 0 and count as a
    // match.
    if (queryWords.empty()) {
        return kFuzzyNoMatch;
    }
    long long sum = 0;
    for (const auto& queryWord : queryWords) {
        int best = kFuzzyNoMatch;
        forEachWord(text, [&](View<Char> word) {
            best = std::min(best, tokenScore(word, queryWord));
            // Nothing scores below 0, so an exact word ends the walk.
            return best > 0;
        });
        // Every query word has to match something; one failure rejects the text. Two query words
        // may match the same word of the text.
        if (best >= kFuzzyNoMatch) {
            return kFuzzyNoMatch;
        }
        sum += best;
    }
    // "milk cow" against "fresh cow milk" is no phrase match, but both words are exact and the
    // lengths are 8 and 14: 30 + 0 + 6 = 36.
    const long long score = 30 + sum + lengthGap(text.size(), query.size());
    // Scores that reach kFuzzyNoMatch read as no match, so a real score has to stay below it.
    return score < kFuzzyNoMatch ? static_cast<int>(score) : kFuzzyNoMatch;
}

// A query with characters beyond ASCII, compared character by character.
int scoreWide(std::string_view normalizedText, std::string_view query) {
    // The text holds only ASCII once normalised, so an accented letter can match only as an edit.
    // Counted by code point, "café" is one edit from "cafe"; by bytes it would be two.
    const std::u32string text = toCodePoints(normalizedText);
    const std::u32string wideQuery = toCodePoints(query);
    const View<char32_t> queryView(wideQuery);
    // The views point into the two local strings, which live until the score is done.
    return scoreText(View<char32_t>(text), queryView, splitAtSpaces(queryView),
                     [](View<char32_t> word, View<char32_t> queryWord) {
                         return _tokenScore(word, queryWord, [&](View<char32_t> w, int allowed) {
                             return _boundedLevenshteinDistance(w, queryWord, allowed);
                         });
                     });
}

// The bit-parallel distance keeps one bit per query character in a 64-bit number.
constexpr std::size_t kBitParallelLimit = 64;

// One bit per character a normalised text can hold (a-z, 0-9); anything
// else shares the top bit.
std::uint64_t letterMask(std::string_view text) {
    // Repeated letters share a bit, so the mask counts distinct characters: "milk" sets four bits,
    // "egg" two.
    std::uint64_t mask = 0;
    for (const char c : text) {
        if (c >= 'a' && c <= 'z') {
            mask |= std::uint64_t{1} << (c - 'a');
        } else if (c >= '0' && c <= '9') {
            mask |= std::uint64_t{1} << (26 + (c - '0'));
        } else {
            mask |= std::uint64_t{1} << 63;
        }
    }
    return mask;
}

int countBits(std::uint64_t value) {
    return __builtin_popcountll(value);
}

using PreparedTexts = fuzzy_search_detail::PreparedTexts;
using PreparedQuery = fuzzy_search_detail::PreparedQuery;

// The score of a prepared (normalised, split) text against an ASCII query:
// the rules of scoreText, with the words and their letters taken from the
// index instead of found again.
inline int scorePrepared(const PreparedTexts::Text& text, std::string_view chars,
                         const PreparedTexts::Word* words, const PreparedQuery& query) {
    const std::string_view t = chars.substr(text.start, text.length);
    const std::string_view q = query.text;
    if (t.empty()) {
        return kFuzzyNoMatch;
    }
    // Equal texts are a prefix match with equal sizes, so one comparison covers both results.
    if (t.size() >= q.size() && t.compare(0, q.size(), q) == 0) {
        return t.size() == q.size() ? 0 : 5;
    }
    if (t.size() > q.size()) {
        const std::size_t position = t.find(q);
        if (position != std::string_view::npos) {
            return 10 + static_cast<int>(position);
        }
    }
    if (query.asciiWords.empty()) {
        return kFuzzyNoMatch;
    }
    // Every way for a query word to match a word needs all but `allowed` of
    // its characters in that word, so in the text too.
    for (const auto& queryWord : query.asciiWords) {
        // Each distinct letter the whole text lacks costs at least one edit, so this drops most
        // texts before their words are looked at.
        const int missing = countBits(queryWord.letters & ~text.letters);
        if (missing > 0 && missing > allowedEdits(queryWord.text.size())) {
            return kFuzzyNoMatch;
        }
    }
    long long sum = 0;
    for (const auto& queryWord : query.asciiWords) {
        const int allowed = allowedEdits(queryWord.text.size());
        int best = kFuzzyNoMatch;
        for (std::uint32_t w = 0; w < text.wordCount && best > 0; ++w) {
            const PreparedTexts::Word& word = words[text.firstWord + w];
            const int missing = countBits(queryWord.letters & ~word.letters);
            // The same test for one word. It only skips the word, as another word of the text may
            // still match.
            if (missing > 0 && missing > allowed) {
                continue;
            }
            const std::string_view wordText = chars.substr(word.start, word.length);
            best = std::min(
                best, _tokenScore(wordText, queryWord.text, [&](std::string_view candidate, int) {
                    // The callback can ignore its own limit, because allowed was worked out from
                    // the same query word. The bit-parallel distance is exact, not cut off, and
                    // _tokenScore does the comparing with the limit.
                    if (queryWord.text.size() > kBitParallelLimit) {
                        return _boundedLevenshteinDistance(candidate, queryWord.text, allowed);
                    }
                    return fuzzy_search_detail::bitParallelLevenshteinDistance(candidate,
                                                                               queryWord);
                }));
        }
        if (best >= kFuzzyNoMatch) {
            return kFuzzyNoMatch;
        }
        sum += best;
    }
    const long long score = 30 + sum + lengthGap(t.size(), q.size());
    return score < kFuzzyNoMatch ? static_cast<int>(score) : kFuzzyNoMatch;
}

// Scores every item: its text, then its extra terms with their penalties.
inline void scanItems(const std::vector<PreparedTexts::Text>& texts,
                      const std::vector<std::uint32_t>& firstText, std::string_view chars,
                      const PreparedTexts::Word* words, const PreparedQuery& query,
                      PreparedTexts::Hits& hits) {
    const std::string_view q = query.text;
    // firstText has one entry more than there are items: the texts of an item run from its entry
    // up to the next one, and the first of them is the item's own text.
    const std::size_t items = firstText.size() - 1;
    for (std::size_t item = 0; item < items; ++item) {
        const std::uint32_t first = firstText[item];
        const std::uint32_t last = firstText[item + 1];
        int score = scorePrepared(texts[first], chars, words, query);
        for (std::uint32_t term = first + 1; term < last; ++term) {
            const int termScore = scorePrepared(texts[term], chars, words, query);
            if (termScore >= kFuzzyNoMatch) {
                continue;
            }
            const std::string_view t = chars.substr(texts[term].start, texts[term].length);
            // Extra terms rank behind the item's own text unless equal to the query: a term
            // starting with it scores 5 + 20 = 25, one holding it at position 3 scores 13 + 40 =
            // 53.
            const int penalty = t == q ? 0 : t.substr(0, q.size()) == q ? 20 : 40;
            score = std::min(score, termScore + penalty);
        }
        // Hits are added in item order, and items that match nothing are left out.
        if (score < kFuzzyNoMatch) {
            hits.emplace_back(score, static_cast<std::uint32_t>(item));
        }
    }
}

// The same scan built for CPUs with the bit-count instruction: flattening
// inlines the whole scan here, so every bit count becomes one instruction.
__attribute__((target("popcnt"), flatten)) void scanItemsWithPopcnt(
    const std::vector<PreparedTexts::Text>& texts, const std::vector<std::uint32_t>& firstText,
    std::string_view chars, const PreparedTexts::Word* words, const PreparedQuery& query,
    PreparedTexts::Hits& hits) {
    // To be called only when cpuHasPopcnt says so; a CPU without the instruction would stop the
    // program here.
    scanItems(texts, firstText, chars, words, query, hits);
}

__attribute__((flatten)) void scanItemsPortable(const std::vector<PreparedTexts::Text>& texts,
                                                const std::vector<std::uint32_t>& firstText,
                                                std::string_view chars,
                                                const PreparedTexts::Word* words,
                                                const PreparedQuery& query,
                                                PreparedTexts::Hits& hits) {
    // Runs the same code, so both builds give the same hits.
    scanItems(texts, firstText, chars, words, query, hits);
}

// Sorts numbers 16 bits at a time from the lowest, skipping the digits that
// all numbers share: a one-letter query keeps most of 100k items, and this
// orders them several times faster than comparing.
void radixSort(std::vector<std::uint64_t>& keys) {
    // Each pass goes over 65536 counters, which a short list does not repay.
    if (keys.size() < 4096) {
        std::sort(keys.begin(), keys.end());
        return;
    }
    std::vector<std::uint64_t> spare(keys.size());
    std::vector<std::size_t> counts(65536);
    for (int shift = 0; shift < 64; shift += 16) {
        std::fill(counts.begin(), counts.end(), 0);
        for (const std::uint64_t key : keys) {
            ++counts[(key >> shift) & 0xFFFF];
        }
        // If the first key's digit accounts for all keys, the pass would not move anything. Keys
        // made from small scores share their top 16 bits, so that pass is skipped.
        if (counts[(keys.front() >> shift) & 0xFFFF] == keys.size()) {
            continue;
        }
        // Turns counts into start places: 2, 0, 3 becomes 0, 2, 2.
        std::size_t total = 0;
        for (std::size_t& count : counts) {
            const std::size_t here = count;
            count = total;
            total += here;
        }
        // Keys go out in their present order, so equal digits keep the order of earlier passes.
        // Sorting from the lowest digit up works only because of this.
        for (const std::uint64_t key : keys) {
            spare[counts[(key >> shift) & 0xFFFF]++] = key;
        }
        keys.swap(spare);
    }
}

// Chosen once: the program must run on any x86-64, and the first ones lack
// the instruction.
bool cpuHasPopcnt() {
#if defined(__x86_64__) || defined(__i386__)
    // A local static is set up once, even when several threads arrive together.
    static const bool has = [] {
        __builtin_cpu_init();
        return __builtin_cpu_supports("popcnt") != 0;
    }();
    return has;
#else
    return false;
#endif
}

}  // namespace

namespace fuzzy_search_detail {

// ascii is computed from the member, since the parameter has been moved from by then; text must
// therefore stay declared before ascii.
PreparedQuery::PreparedQuery(std::string query) : text(std::move(query)), ascii(isAscii(text)) {
    // The words point into the member text and hold only while that string stays in place.
    words = splitAtSpaces(std::string_view(text));
    if (!ascii) {
        return;
    }
    asciiWords.resize(words.size());
    for (std::size_t w = 0; w < words.size(); ++w) {
        Word& word = asciiWords[w];
        word.text = words[w];
        word.letters = letterMask(word.text);
        // Longer words keep an empty table, which is why the scorers send them to the banded
        // distance.
        if (word.text.size() <= kBitParallelLimit) {
            for (std::size_t i = 0; i < word.text.size(); ++i) {
                // Bit i is set for the character at place i: in "egg", 'e' gets bit 0 and 'g' bits
                // 1 and 2.
                word.positions[static_cast<unsigned char>(word.text[i])] |= std::uint64_t{1} << i;
            }
        }
    }
}

int boundedLevenshteinDistance(std::string_view a, std::string_view b, int max) {
    return _boundedLevenshteinDistance(a, b, max);
}

// Myers' bit-vector algorithm: one column of the distance table per
// character of the word, the query word's rows held as bits.
int bitParallelLevenshteinDistance(std::string_view word, const PreparedQuery::Word& queryWord) {
    const std::size_t m = queryWord.text.size();
    // Guards the shift by m - 1 below.
    if (m == 0) {
        return static_cast<int>(word.size());
    }
    // Marks the bottom row, the only one whose changes affect the distance.
    const std::uint64_t last = std::uint64_t{1} << (m - 1);
    // Shifting a 64-bit number by 64 is undefined, so a full word is set directly. All ones means
    // that the first column rises by one per row, which gives the starting distance m.
    std::uint64_t positive = m == 64 ? ~std::uint64_t{0} : (std::uint64_t{1} << m) - 1;
    std::uint64_t negative = 0;
    int distance = static_cast<int>(m);
    for (const char c : word) {
        const auto byte = static_cast<unsigned char>(c);
        // The table covers ASCII only; higher bytes match no query character.
        const std::uint64_t equal = byte < 128 ? queryWord.positions[byte] : 0;
        const std::uint64_t vertical = equal | negative;
        // The carry of the addition passes a match down a run of rising rows, which replaces the
        // cell by cell loop.
        const std::uint64_t horizontal = (((equal & positive) + positive) ^ positive) | equal;
        std::uint64_t up = negative | ~(horizontal | positive);
        std::uint64_t down = positive & horizontal;
        // For the query word "milk" and the word "mlk" the distance goes 4, 3, 2, 1.
        if (up & last) {
            ++distance;
        } else if (down & last) {
            --distance;
        }
        // The 1 shifted in says that the top row rises with each character of the word. Whole
        // words are compared this way; with a 0 the query word could start anywhere for free.
        up = (up << 1) | 1;
        down <<= 1;
        positive = down | ~(vertical | up);
        negative = up & vertical;
    }
    return distance;
}

void normalizeInto(std::string& out, std::string_view text) {
    std::string lowered;
    // ASCII letters are lowered by the table; only other texts need the full conversion, whose
    // result stays alive in lowered.
    if (!isAscii(text)) {
        lowered = toLower(text);
        text = lowered;
    }
    // The text's size is always enough: a space is written only where at least one byte was
    // dropped.
    out.resize(text.size());
    char* const start = out.data();
    char* end = start;
    bool pendingSpace = false;
    for (const char raw : text) {
        const char c = kSearchCharacter[static_cast<unsigned char>(raw)];
        if (c == 0) {
            pendingSpace = true;
            continue;
        }
        // A space is written just before a kept character and not at the start, so none is
        // doubled, leading or trailing: " Cow-Milk 2%" becomes "cow milk 2".
        if (pendingSpace && end != start) {
            *end++ = ' ';
        }
        pendingSpace = false;
        *end++ = c;
    }
    out.resize(static_cast<std::size_t>(end - start));
}

// Expects a text that went through normalizeInto; the query is used as it is.
int scoreNormalized(std::string_view normalizedText, const PreparedQuery& query) {
    if (!query.ascii) {
        return scoreWide(normalizedText, query.text);
    }
    return scoreText(
        std::string_view(normalizedText), std::string_view(query.text), query.asciiWords,
        [](std::string_view word, const PreparedQuery::Word& queryWord) {
            // Every way to match needs the query word's
            // characters in the word, all but `allowed` of them
            // at least; a word lacking more cannot match.
            const int missing = countBits(queryWord.letters & ~letterMask(word));
            if (missing > 0 && missing > allowedEdits(queryWord.text.size())) {
                return kFuzzyNoMatch;
            }
            return _tokenScore(word, queryWord.text, [&](std::string_view w, int allowed) {
                if (queryWord.text.size() > kBitParallelLimit) {
                    return _boundedLevenshteinDistance(w, queryWord.text, allowed);
                }
                return bitParallelLevenshteinDistance(w, queryWord);
            });
        });
}

std::string lowerCase(std::string_view text) {
    std::string out;
    appendLowerCase(out, text);
    return out;
}

void appendLowerCase(std::string& out, std::string_view text) {
    if (!isAscii(text)) {
        out += toLower(text);
        return;
    }
    // Lowers only the part just added, in place and without a temporary string.
    const std::size_t start = out.size();
    out.append(text);
    for (std::size_t i = start; i < out.size(); ++i) {
        out[i] = asciiLower(out[i]);
    }
}

SortKey SortKey::append(std::string& buffer, std::string_view text) {
    SortKey key;
    // An offset and not a pointer, because the buffer may move when later texts are appended.
    key.start = buffer.size();
    appendLowerCase(buffer, text);
    key.length = buffer.size() - key.start;
    const std::string_view lowered = std::string_view(buffer).substr(key.start);
    for (std::size_t i = 0; i < 16; ++i) {
        const auto byte = i < lowered.size() ? static_cast<unsigned char>(lowered[i]) : 0u;
        std::uint64_t& word = i < 8 ? key.head : key.tail;
        // The first byte ends up highest, so comparing the numbers compares the bytes in order:
        // "ab" gives a head of 0x6162 followed by six zero bytes.
        word = (word << 8) | byte;
    }
    for (const char c : lowered) {
        // In UTF-8 the characters from U+E000 up begin with 0xEE or more, and only among those can
        // UTF-16 order differ from byte order.
        if (static_cast<unsigned char>(c) >= 0xEE) {
            key.needsCodeUnitOrder = true;
            break;
        }
    }
    return key;
}

bool SortKey::less(const SortKey& a, const SortKey& b, std::string_view buffer) {
    const std::string_view aText = buffer.substr(a.start, a.length);
    const std::string_view bText = buffer.substr(b.start, b.length);
    // One marked key is enough to take the slower comparison; for texts where the orders agree it
    // gives the same answer.
    if (a.needsCodeUnitOrder || b.needsCodeUnitOrder) {
        return compareCodeUnits(aText, bText) < 0;
    }
    // Byte order. Differing numbers decide it (a shorter key's zero padding
    // sorts it first); equal ones leave it to the whole texts.
    if (a.head != b.head) {
        return a.head < b.head;
    }
    if (a.tail != b.tail) {
        return a.tail < b.tail;
    }
    return aText < bText;
}

void PreparedTexts::_addText(std::string_view text, std::string& scratch) {
    normalizeInto(scratch, text);
    Text prepared;
    // Positions are kept in 32 bits, so the joined texts must stay below 4 GiB.
    prepared.start = static_cast<std::uint32_t>(_chars.size());
    prepared.length = static_cast<std::uint32_t>(scratch.size());
    prepared.firstWord = static_cast<std::uint32_t>(_words.size());
    _chars += scratch;
    forEachWord(std::string_view(scratch), [&](std::string_view word) {
        Word w;
        // Moves the word's place in scratch to its place in _chars, where the text was just
        // appended.
        w.start = prepared.start + static_cast<std::uint32_t>(word.data() - scratch.data());
        w.length = static_cast<std::uint32_t>(word.size());
        w.letters = letterMask(word);
        // The text's mask is the union of its words' masks, which lets scorePrepared reject a
        // whole text at once.
        prepared.letters |= w.letters;
        _words.push_back(w);
        return true;
    });
    prepared.wordCount = static_cast<std::uint32_t>(_words.size()) - prepared.firstWord;
    _texts.push_back(prepared);
}

void PreparedTexts::add(std::string_view text, const std::vector<std::string>& extraTerms) {
    std::string scratch;
    _addText(text, scratch);
    for (const std::string& term : extraTerms) {
        _addText(term, scratch);
    }
    // Closes the item: the next one's texts begin here.
    _firstText.push_back(static_cast<std::uint32_t>(_texts.size()));
    // The sort key comes from the text as given, so punctuation that the search ignores still
    // counts in the order.
    _keys.push_back(SortKey::append(_keyChars, text));
}

// Covers the items present now, so it has to run again after a further add and before the next
// search.
void PreparedTexts::rankByText() {
    const std::size_t n = size();
    _byRank.resize(n);
    for (std::size_t i = 0; i < n; ++i) {
        _byRank[i] = static_cast<std::uint32_t>(i);
    }
    const std::string_view keyText(_keyChars);
    std::stable_sort(_byRank.begin(), _byRank.end(), [&](std::uint32_t a, std::uint32_t b) {
        return SortKey::less(_keys[a], _keys[b], keyText);
    });
    _rank.resize(n);
    // _rank is the reverse of _byRank: for "c", "a", "b" the items by place are 1, 2, 0 and the
    // places by item 2, 0, 1.
    for (std::size_t place = 0; place < n; ++place) {
        _rank[_byRank[place]] = static_cast<std::uint32_t>(place);
    }
}

std::vector<std::uint32_t> PreparedTexts::search(const PreparedQuery& query,
                                                 std::size_t limit) const {
    Hits hits;
    hits.reserve(size());
    if (!query.ascii) {
        // Only a query that was not normalised can hold other characters.
        const std::string_view chars(_chars);
        for (std::size_t item = 0; item < size(); ++item) {
            int score = kFuzzyNoMatch;
            for (std::uint32_t t = _firstText[item]; t < _firstText[item + 1]; ++t) {
                const std::string_view text = chars.substr(_texts[t].start, _texts[t].length);
                const int termScore = scoreWide(text, query.text);
                // The item's own text counts without a penalty, as in scanItems.
                if (t == _firstText[item]) {
                    score = termScore;
                } else if (termScore < kFuzzyNoMatch) {
                    const int penalty = text == query.text                                ? 0
                                        : text.substr(0, query.text.size()) == query.text ? 20
                                                                                          : 40;
                    score = std::min(score, termScore + penalty);
                }
            }
            if (score < kFuzzyNoMatch) {
                hits.emplace_back(score, static_cast<std::uint32_t>(item));
            }
        }
    } else if (cpuHasPopcnt()) {
        scanItemsWithPopcnt(_texts, _firstText, _chars, _words.data(), query, hits);
    } else {
        scanItemsPortable(_texts, _firstText, _chars, _words.data(), query, hits);
    }

    std::vector<std::uint32_t> out;
    const std::size_t count = std::min(limit, hits.size());
    out.reserve(count);
    if (!_rank.empty() || size() == 0) {
        // Score and place in text order fit one number; equal texts have
        // their places in item order.
        std::vector<std::uint64_t> keys;
        keys.reserve(hits.size());
        for (const auto& [score, item] : hits) {
            // The score fills the upper half, so place decides only between equal scores: score 5
            // at place 3 comes before score 6 at place 0.
            keys.push_back(static_cast<std::uint64_t>(score) << 32 | _rank[item]);
        }
        // With 1000 hits, a limit of 50 is below 125 and only the front is sorted; a limit of 200
        // sorts everything.
        if (count < keys.size() / 8) {
            std::partial_sort(keys.begin(), keys.begin() + static_cast<std::ptrdiff_t>(count),
                              keys.end());
        } else {
            radixSort(keys);
        }
        const auto end = keys.begin() + static_cast<std::ptrdiff_t>(count);
        for (auto key = keys.begin(); key != end; ++key) {
            // The cast keeps the lower 32 bits, which are the place, and _byRank turns that back
            // into the item.
            out.push_back(_byRank[static_cast<std::uint32_t>(*key)]);
        }
        return out;
    }
    const std::string_view keyText(_keyChars);
    // Gives the same order as the ranked way: score, then text, then item number. The last step
    // leaves no ties, so the unstable sort cannot vary.
    std::sort(hits.begin(), hits.end(), [&](const auto& a, const auto& b) {
        if (a.first != b.first) {
            return a.first < b.first;
        }
        if (SortKey::less(_keys[a.second], _keys[b.second], keyText)) {
            return true;
        }
        if (SortKey::less(_keys[b.second], _keys[a.second], keyText)) {
            return false;
        }
        return a.second < b.second;
    });
    for (std::size_t i = 0; i < count; ++i) {
        out.push_back(hits[i].second);
    }
    return out;
}

}  // namespace fuzzy_search_detail

std::string normalizeSearchText(std::string_view text) {
    std::string out;
    fuzzy_search_detail::normalizeInto(out, text);
    return out;
}

int fuzzySearchScore(std::string_view text, std::string_view query) {
    std::string normalized;
    fuzzy_search_detail::normalizeInto(normalized, text);
    // Only the text is normalised here. Callers pass a normalised query, as an upper-case letter
    // in it would equal no character of the text.
    const fuzzy_search_detail::PreparedQuery prepared{std::string(query)};
    return fuzzy_search_detail::scoreNormalized(normalized, prepared);
}

}  // namespace lumbrisk
