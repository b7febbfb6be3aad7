/*
 * Checks the fuzzy search from text normalizing and single scores up to ranked lists, extra terms
 * and a kept index. A lower score is better: 0 is an exact match, and kFuzzyNoMatch leaves the
 * item out. Tables fix known figures, and randomized tests compare the quick code with slower,
 * plainer code, partly the reference namespace below. A change to a scoring number therefore has
 * to be made there too. The random generators have fixed seeds, so a failing round comes up again
 * on the next run.
 */
#include "rules/fuzzy_search.h"

#include <gtest/gtest.h>

#include <memory>
#include <random>
#include <tuple>

#include "core/text.h"

namespace lumbrisk {
namespace {

std::vector<std::string> search(const std::vector<std::string>& items, std::string_view query,
                                const FuzzySearchOptions<std::string>& options = {}) {
    return fuzzySearch(
        items, query, [](const std::string& text) -> const std::string& { return text; }, options);
}

TEST(FuzzySearchTest, NormalizeSearchText) {
    EXPECT_EQ(normalizeSearchText("  Coca-Cola 500ML!!  "), "coca cola 500ml");
    EXPECT_EQ(normalizeSearchText("Café"), "caf");
    EXPECT_EQ(normalizeSearchText("***"), "");
    EXPECT_EQ(normalizeSearchText("Dal\tMakhani (Full)"), "dal makhani full");
    EXPECT_EQ(normalizeSearchText("पनीर Tikka"), "tikka");
    // Lower-casing has to come before non-ASCII characters are dropped, or this letter would be
    // lost.
    EXPECT_EQ(normalizeSearchText("\u212Aitkat"), "kitkat");  // the Kelvin sign lower-cases to k
}

// "rum" is found in "old monk rum" at position 9, so the score is 10 + 9 = 19. When the phrase as
// a whole is not found, each query word takes its best text word, and the sum gets 30 plus the
// difference in length; "cola diet" has two exact words and equal length, so exactly 30. One query
// word without a partner, such as "zero", rejects the text.
TEST(FuzzySearchTest, Scores) {
    const struct {
        const char* text;
        const char* query;
        int score;
    } cases[] = {
        {"Rum", "rum", 0},
        {"Rum Special 750ml", "rum", 5},
        {"Old Monk Rum", "rum", 19},
        {"Rmu", "rum", kFuzzyNoMatch},   // distance 2, one allowed; not in order
        {"Paneer Tikka", "panner", 65},  // 30 + (22 + 7) + |12 - 6|
        {"Chicken Roll", "chkn", 89},    // 30 + (48 + 3) + |12 - 4|
        {"Diet Cola", "cola diet", 30},
        {"Diet Cola", "cola zero", kFuzzyNoMatch},
        {"Brut", "ru", 11},
        {"Rum", "ur", kFuzzyNoMatch},  // two letters: no typos
        {"Rum", "rx", kFuzzyNoMatch},
        {"***", "a", kFuzzyNoMatch},
        {"Rum", "", kFuzzyNoMatch},
        {"Masala Chai", "chai masala", 30},
        {"Masala Chai", "masla", 30 + 22 + 7 + 1 + 6},  // word "masala", one edit
        {"caf", "café", 61},                            // a wide query counts characters
    };
    // In the last case, é counted as one character gives one edit and 30 + (22 + 7 + 1) + 1 = 61;
    // counting its two UTF-8 bytes would give 70.
    for (const auto& c : cases) {
        EXPECT_EQ(fuzzySearchScore(c.text, c.query), c.score) << c.text << " / " << c.query;
    }
}

TEST(FuzzySearchTest, RanksASmallCatalogueWithTypos) {
    const std::vector<std::string> catalogue{
        "Rum Special 750ml",
        "Paneer Butter Masala",
        "Old Monk Rum",
        "Chicken Roll",
        "Rmu",
        "Paneer Tikka",
        "Rum",
        "Diet Cola",
        "Coca-Cola 500ML",
        "Chicken Tikka",
        "***",
    };
    EXPECT_EQ(search(catalogue, "rum"),
              (std::vector<std::string>{"Rum", "Rum Special 750ml", "Old Monk Rum"}));
    EXPECT_EQ(search(catalogue, "RUM!"), search(catalogue, "rum"));
    // Both names hold "paneer", one edit away, so the length difference decides: 6 for the first
    // and 14 for the second, or 65 against 73.
    EXPECT_EQ(search(catalogue, "panner"),
              (std::vector<std::string>{"Paneer Tikka", "Paneer Butter Masala"}));
    EXPECT_EQ(search(catalogue, "tika"),
              (std::vector<std::string>{"Paneer Tikka", "Chicken Tikka"}));
    EXPECT_EQ(search(catalogue, "chkn"),
              (std::vector<std::string>{"Chicken Roll", "Chicken Tikka"}));
    // Both texts hold "cola" at position 5 and score 15, so the lower-cased text breaks the tie.
    EXPECT_EQ(search(catalogue, "cola"),
              (std::vector<std::string>{"Coca-Cola 500ML", "Diet Cola"}));
    EXPECT_EQ(search(catalogue, "rum", {.limit = 2}),
              (std::vector<std::string>{"Rum", "Rum Special 750ml"}));
}

TEST(FuzzySearchTest, EmptyQueryKeepsOrderUpToTheLimit) {
    const std::vector<std::string> items{"b", "a", "***"};
    // The query has no letters or digits and normalizes to an empty one, which keeps everything in
    // order, even "***", an item that a real query would not match.
    EXPECT_EQ(search(items, " *!* "), items);
    EXPECT_EQ(search(items, "", {.limit = 2}), (std::vector<std::string>{"b", "a"}));
    EXPECT_EQ(search(items, "", {.limit = 9}), items);
}

TEST(FuzzySearchTest, TiesOrderedByTextIgnoringCase) {
    const std::vector<std::string> items{"Apple tart", "apple Pie", "Apple Cake"};
    // All three score 5 as prefixes. Comparing bytes without folding case would put "apple Pie"
    // last.
    EXPECT_EQ(search(items, "apple"),
              (std::vector<std::string>{"Apple Cake", "apple Pie", "Apple tart"}));
}

// The quick edit distance used for ASCII queries agrees with the plain
// bounded one on every pair of short words over a small alphabet.
TEST(FuzzySearchTest, BitParallelDistanceAgreesWithTheTable) {
    std::mt19937 random(7);
    const std::string alphabet = "abcd1";
    const auto randomWord = [&](std::size_t maxLength) {
        std::string word(std::uniform_int_distribution<std::size_t>(0, maxLength)(random), 'a');
        for (char& c : word) {
            c = alphabet[std::uniform_int_distribution<std::size_t>(0,
                                                                    alphabet.size() - 1)(random)];
        }
        return word;
    };
    for (int round = 0; round < 20000; ++round) {
        const std::string word = randomWord(10);
        // Every hundredth round draws up to 70 letters so that lengths close to 64 can occur. The
        // comparison needs exactly one query word of at most 64 letters, so an empty or longer one
        // is skipped.
        const fuzzy_search_detail::PreparedQuery query(randomWord(round % 100 == 0 ? 70 : 10));
        if (query.asciiWords.size() != 1 || query.text.size() > 64) {
            continue;
        }
        for (int max = 1; max <= 3; ++max) {
            const int bounded =
                fuzzy_search_detail::boundedLevenshteinDistance(word, query.text, max);
            const int exact =
                fuzzy_search_detail::bitParallelLevenshteinDistance(word, query.asciiWords[0]);
            // A pair is compared when either result lies within max. That leaves out distances
            // where both are above it, and still catches one function being in range while the
            // other is not.
            if (bounded <= max || exact <= max) {
                ASSERT_EQ(bounded, exact) << word << " / " << query.text << " max " << max;
            }
        }
    }
    const fuzzy_search_detail::PreparedQuery query("kitten");
    EXPECT_EQ(fuzzy_search_detail::bitParallelLevenshteinDistance("sitting", query.asciiWords[0]),
              3);
}

// A plain transcription of the scoring rules, to check the quick paths
// (letter filters, bit-parallel distances) against.
namespace reference {

std::vector<std::string> words(const std::string& text) {
    std::vector<std::string> out;
    std::string word;
    // The added space ends the last word, so no extra step is needed after the loop.
    for (const char c : text + " ") {
        if (c == ' ') {
            if (!word.empty()) {
                out.push_back(word);
            }
            word.clear();
        } else {
            word += c;
        }
    }
    return out;
}

int distance(const std::string& a, const std::string& b) {
    // d[i][j] holds the edits needed to turn the first i letters of a into the first j letters of
    // b, so the first column and row are plain deletions and insertions. There is no swap step,
    // which makes "rmu" two edits from "rum".
    std::vector<std::vector<int>> d(a.size() + 1, std::vector<int>(b.size() + 1));
    for (std::size_t i = 0; i <= a.size(); ++i) {
        d[i][0] = static_cast<int>(i);
    }
    for (std::size_t j = 0; j <= b.size(); ++j) {
        d[0][j] = static_cast<int>(j);
    }
    for (std::size_t i = 1; i <= a.size(); ++i) {
        for (std::size_t j = 1; j <= b.size(); ++j) {
            d[i][j] = std::min({d[i - 1][j] + 1, d[i][j - 1] + 1,
                                d[i - 1][j - 1] + (a[i - 1] == b[j - 1] ? 0 : 1)});
        }
    }
    return d[a.size()][b.size()];
}

int gap(std::size_t a, std::size_t b) {
    return a > b ? int(a - b) : int(b - a);
}

// Scores one text word against one query word w; the first rule that holds decides. w must not be
// empty, as it would then pass as a prefix of any word; words() gives no empty ones.
int token(const std::string& word, const std::string& w) {
    if (word == w) {
        return 0;
    }
    if (word.rfind(w, 0) == 0) {
        return 5;
    }
    if (word.find(w) != std::string::npos) {
        return 10 + int(word.find(w));
    }
    // Longer words may hold more typos: none up to 2 letters, one up to 4, two up to 7, three
    // beyond. "panner" has 6 letters, so its single edit from "paneer" passes and costs 22 + 7 +
    // 0.
    const int allowed = w.size() <= 2 ? 0 : w.size() <= 4 ? 1 : w.size() <= 7 ? 2 : 3;
    if (allowed > 0 && distance(word, w) <= allowed) {
        return 22 + 7 * distance(word, w) + gap(word.size(), w.size());
    }
    if (w.size() < 3) {
        return kFuzzyNoMatch;
    }
    // Looks for the letters of w in order, with gaps allowed; taking the earliest place for each
    // is enough. "chkn" fits into "chicken" and costs 48 + 3.
    std::size_t k = 0;
    for (const char c : word) {
        if (k < w.size() && c == w[k]) {
            ++k;
        }
    }
    return k == w.size() ? 48 + gap(word.size(), w.size()) : kFuzzyNoMatch;
}

// Normalizes the text but expects q to be normalized by the caller. The whole phrase is tried
// first, then single words.
int score(const std::string& text, const std::string& q) {
    const std::string t = normalizeSearchText(text);
    if (t.empty() || q.empty()) {
        return kFuzzyNoMatch;
    }
    if (t == q) {
        return 0;
    }
    if (t.rfind(q, 0) == 0) {
        return 5;
    }
    if (t.find(q) != std::string::npos) {
        return 10 + int(t.find(q));
    }
    const auto queryWords = words(q);
    if (queryWords.empty()) {
        return kFuzzyNoMatch;
    }
    int sum = 0;
    for (const auto& w : queryWords) {
        int best = kFuzzyNoMatch;
        // Words of the text are not used up, so two query words may both take the same one.
        for (const auto& word : words(t)) {
            best = std::min(best, token(word, w));
        }
        if (best >= kFuzzyNoMatch) {
            return kFuzzyNoMatch;
        }
        sum += best;
    }
    return 30 + sum + gap(t.size(), q.size());
}

}  // namespace reference

TEST(FuzzySearchTest, QuickPathsAgreeWithThePlainRules) {
    std::mt19937 random(11);
    const std::vector<std::string> vocabulary{"paneer", "tikka", "chicken", "roll",   "rum",
                                              "old",    "monk",  "750ml",   "masala", "dal"};
    const auto mangle = [&](std::string word) {
        // Drop, double, swap or change a letter now and then.
        const int kind = std::uniform_int_distribution<int>(0, 5)(random);
        // Kinds 4 and 5 change nothing, so about a third of the words stay correct. The upper
        // bound of size - 2 keeps i + 1 valid for the swap, and it would wrap around for a word of
        // one letter, hence the check.
        if (word.size() > 1) {
            const std::size_t i =
                std::uniform_int_distribution<std::size_t>(0, word.size() - 2)(random);
            if (kind == 0) {
                word.erase(i, 1);
            }
            if (kind == 1) {
                word.insert(i, 1, word[i]);
            }
            if (kind == 2) {
                std::swap(word[i], word[i + 1]);
            }
            if (kind == 3) {
                word[i] = 'x';
            }
        }
        return word;
    };
    const auto phrase = [&](int maxWords, bool typos) {
        std::string out;
        const int count = std::uniform_int_distribution<int>(1, maxWords)(random);
        for (int i = 0; i < count; ++i) {
            std::string word = vocabulary[std::uniform_int_distribution<std::size_t>(
                0, vocabulary.size() - 1)(random)];
            out += (i ? " " : "") + (typos ? mangle(word) : word);
        }
        return out;
    };
    int matched = 0;
    for (int round = 0; round < 20000; ++round) {
        const std::string text = phrase(4, false);
        std::string query = phrase(2, true);
        // Cuts the query at a random length, as if it were still being typed. At least one letter
        // stays, and normalizing removes a space left at the end.
        query =
            query.substr(0, std::uniform_int_distribution<std::size_t>(1, query.size())(random));
        const std::string q = normalizeSearchText(query);
        const int expected = reference::score(text, q);
        ASSERT_EQ(fuzzySearchScore(text, q), expected) << text << " / " << q;
        // Counts the rounds with a score from 30 up, where the word rules begin, so that the test
        // cannot pass on exact and prefix matches alone.
        matched += expected >= 30 && expected < kFuzzyNoMatch;
    }
    EXPECT_GT(matched, 500);  // many cases reach the word rules
}

// A kept index ranks exactly as the plain rules and a one-off search do:
// score, then the text in lower case, then list order; extra terms and
// limits included.
TEST(FuzzySearchTest, IndexRanksAsThePlainRules) {
    std::mt19937 random(29);
    const std::vector<std::string> vocabulary{"Paneer", "tikka", "CHICKEN", "roll", "Rum",
                                              "old",    "monk",  "750ml",   "Café", "dal"};
    const auto word = [&] {
        return vocabulary[std::uniform_int_distribution<std::size_t>(
            0, vocabulary.size() - 1)(random)];
    };
    // Enough names that the common queries keep thousands of items.
    std::vector<std::string> names;
    for (int i = 0; i < 6000; ++i) {
        std::string name = word();
        for (int extra = std::uniform_int_distribution<int>(0, 2)(random); extra > 0; --extra) {
            name += " " + word();
        }
        names.push_back(name);
    }
    // The category depends on the name alone, so the index, the one-off search and the plain rules
    // see the same term for an item.
    const auto categoryOf = [](const std::string& name) {
        return std::vector<std::string>{name.size() % 2 ? "Snacks" : "Drinks"};
    };
    const FuzzySearchIndex<std::string> index(
        names, [](const std::string& name) -> const std::string& { return name; }, categoryOf);
    for (const std::string query : {"rum", "panner", "chkn", "tika roll", "snack", "drinks", "d",
                                    "old mnk", "caf", "750", "zzz", " "}) {
        const std::string q = normalizeSearchText(query);
        // Sorting these tuples gives the expected ranking. For an empty query the score and text
        // are the same for every item, so the position alone decides and list order is kept.
        std::vector<std::tuple<int, std::string, std::size_t>> expected;
        for (std::size_t i = 0; i < names.size(); ++i) {
            int best = reference::score(names[i], q);
            const std::string term = categoryOf(names[i])[0];
            const int termScore = reference::score(term, q);
            if (termScore < kFuzzyNoMatch) {
                const std::string t = normalizeSearchText(term);
                // A term costs nothing extra if it equals the query, 20 if it starts with it and
                // 40 otherwise. "snack" against "Snacks" scores 5 + 20 = 25, and the better of
                // name and term counts.
                best = std::min(best, termScore + (t == q ? 0 : t.rfind(q, 0) == 0 ? 20 : 40));
            }
            if (q.empty() || best < kFuzzyNoMatch) {
                expected.emplace_back(q.empty() ? 0 : best, q.empty() ? "" : toLower(names[i]), i);
            }
        }
        std::sort(expected.begin(), expected.end());
        std::vector<std::string> expectedNames;
        for (const auto& [score, lowered, i] : expected) {
            expectedNames.push_back(names[i]);
        }
        EXPECT_EQ(index.search(query), expectedNames) << query;
        const FuzzySearchOptions<std::string> options{.extraTerms = categoryOf, .limit = 7};
        // Without the minimum, resize would pad a shorter result with empty strings.
        expectedNames.resize(std::min<std::size_t>(7, expectedNames.size()));
        EXPECT_EQ(index.search(query, 7), expectedNames) << query;
        EXPECT_EQ(fuzzySearch(
                      names, query, [](const std::string& name) { return name; }, options),
                  expectedNames)
            << query;
    }
}

struct Product {
    std::string name;
    std::string category;
};

TEST(FuzzySearchTest, ExtraTermsMatchWithAPenalty) {
    // The items are shared pointers, so both accessors read through them. Snack Mix stands first
    // here but ranks last for "snacks", which shows that the score and not the list order decides.
    const std::vector<std::shared_ptr<const Product>> products{
        std::make_shared<const Product>(Product{"Snack Mix", "Namkeen"}),
        std::make_shared<const Product>(Product{"Chips", "Snacks"}),
        std::make_shared<const Product>(Product{"Nachos", "Hot Snacks"}),
        std::make_shared<const Product>(Product{"Soda", "Drinks"}),
    };
    const FuzzySearchOptions<std::shared_ptr<const Product>> options{
        .extraTerms = [](const auto& p) { return std::vector<std::string>{p->category}; }};
    const auto names = [](const auto& found) {
        std::vector<std::string> out;
        for (const auto& p : found) {
            out.push_back(p->name);
        }
        return out;
    };
    // Chips: its category equals the query (0). Nachos: the category holds
    // it at 4 (14) plus 40. Snack Mix: by its own name, one typo (63).
    EXPECT_EQ(names(fuzzySearch(
                  products, "snacks", [](const auto& p) { return p->name; }, options)),
              (std::vector<std::string>{"Chips", "Nachos", "Snack Mix"}));
    // A category prefix costs 20.
    EXPECT_EQ(names(fuzzySearch(
                  products, "drink", [](const auto& p) { return p->name; }, options)),
              (std::vector<std::string>{"Soda"}));
}

}  // namespace
}  // namespace lumbrisk
