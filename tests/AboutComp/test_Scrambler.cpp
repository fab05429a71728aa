// The text scrambler of TAboutComp: the seven keys, the rolling offset, the
// working stream, and the tables and heading stored with the component.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "AboutComp/AboutComp.h"
#include "AboutComp/AboutHeading.h"
#include "AboutComp/CriptTables.h"

namespace {

const TCheiaCriptare AllKeys[] = {unu, doi, trei, patru, cinci, sase, sapte};

// Each value is narrowed to one char, so 0 to 255 all fit, and a 0 becomes an ordinary byte inside
// the string instead of ending it.
String Bytes(std::initializer_list<int> values) {
    String s;
    for (int v : values) s.push_back(static_cast<char>(v));
    return s;
}

// Going through an unsigned byte makes values above 127 compare as 128 to 255 even where char is
// signed. The at call throws on an index past the end instead of reading beyond the text.
std::uint8_t At(const String& s, std::size_t i) { return static_cast<std::uint8_t>(s.at(i)); }

// Every byte value once, then a stretch long enough to run each offset key
// through several periods, zeros included.
String EveryByteText() {
    String s;
    for (int i = 0; i < 256; ++i) s.push_back(static_cast<char>(i));
    // 37 is odd, so the low bytes of its multiples pass through all 256 values before they repeat.
    // For example, i = 7 gives 259, which is stored as 3.
    for (int i = 0; i < 700; ++i) s.push_back(static_cast<char>((i * 37) & 0xFF));
    return s;
}

// Runs one component through set key, set text, convert and read back. The key and text have to be
// in place before Cript or Decript, which work on what the component holds. Within a test the same
// component serves each call, so its stream and key carry over from one conversion to the next; a
// new test gets a new fixture.
class Scrambler : public ::testing::Test {
protected:
    String Scramble(TCheiaCriptare key, const String& text) {
        comp.SetCheia(key);
        comp.SetStringCript(text);
        comp.Cript();
        return comp.StringCript();
    }
    String Unscramble(TCheiaCriptare key, const String& text) {
        comp.SetCheia(key);
        comp.SetStringCript(text);
        comp.Decript();
        return comp.StringCript();
    }
    // Copies by size and not up to a terminator, so zero bytes are compared too. Reading through
    // Memory leaves the stream position alone, which lets a test check Position afterwards.
    String StreamBytes() {
        TMemoryStream* s = comp.StreamCript();
        return String(reinterpret_cast<const char*>(s->Memory()), static_cast<std::size_t>(s->Size()));
    }

    TAboutComp comp{nullptr};
};

TEST(CriptTables, EachIsASelfInversePermutation) {
    const std::uint8_t* tables[] = {cript::Table1, cript::Table2, cript::Table3};
    for (int t = 0; t < 3; ++t) {
        std::vector<int> seen(256, 0);
        for (int b = 0; b < 256; ++b) {
            // Counting hits shows that no value is missing or produced twice. The lookup through
            // the table twice shows that one table serves both directions.
            ++seen[tables[t][b]];
            EXPECT_EQ(tables[t][tables[t][b]], b) << "table " << t + 1 << ", byte " << b;
        }
        for (int b = 0; b < 256; ++b) EXPECT_EQ(seen[b], 1) << "table " << t + 1 << ", value " << b;
    }
}

TEST(CriptTables, TheTablesDifferAndTheRestartLiesBelowEveryPeriod) {
    EXPECT_NE(String(cript::Table1, cript::Table1 + 256), String(cript::Table2, cript::Table2 + 256));
    EXPECT_NE(String(cript::Table2, cript::Table2 + 256), String(cript::Table3, cript::Table3 + 256));
    EXPECT_NE(String(cript::Table1, cript::Table1 + 256), String(cript::Table3, cript::Table3 + 256));
    // With the restart below the period, the offsets from Restart to period - 1 form a run of at
    // least one value. A period of at least 2 leaves room for the first offset, 1.
    for (int p : {cript::PeriodUnu, cript::PeriodDoi, cript::PeriodTrei}) {
        EXPECT_LT(cript::Restart, p);
        EXPECT_GE(p, 2);
    }
}

TEST_F(Scrambler, SapteShiftsEachByteByOne) {
    // The middle rows cover the wrap: 255 plus one is stored as 0, and going back 0 minus one is
    // 255. The last row shows that a wrapped byte does not disturb its neighbours.
    const struct {
        String plain, scrambled;
    } cases[] = {
        {"abc", "bcd"},
        {Bytes({255}), Bytes({0})},
        {Bytes({0}), Bytes({1})},
        {Bytes({'a', 255, 'b'}), Bytes({'b', 0, 'c'})},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(Scramble(sapte, c.plain), c.scrambled);
        EXPECT_EQ(Unscramble(sapte, c.scrambled), c.plain);
    }
    EXPECT_EQ(Unscramble(sapte, Bytes({0})), Bytes({255}));
}

TEST_F(Scrambler, EveryKeyUndoesItselfOverEveryByteValue) {
    const String plain = EveryByteText();
    for (TCheiaCriptare key : AllKeys) {
        const String scrambled = Scramble(key, plain);
        EXPECT_EQ(scrambled.size(), plain.size()) << "key " << key;
        EXPECT_NE(scrambled, plain) << "key " << key;
        EXPECT_EQ(Unscramble(key, scrambled), plain) << "key " << key;
        // Unscrambling first and scrambling after gives the text back too.
        EXPECT_EQ(Scramble(key, Unscramble(key, plain)), plain) << "key " << key;
    }
}

TEST_F(Scrambler, ZeroBytesInsideTheScrambledTextSurvive) {
    // Table1 sends some byte to 0: that byte in the middle of a text
    // scrambles to a 0 in the middle under patru.
    int toZero = 0;
    while (cript::Table1[toZero] != 0) ++toZero;
    // The search above ends because a permutation contains 0 exactly once. The letters on both
    // sides would reveal a result cut off at the zero.
    const String plain = Bytes({'x', toZero, 'y'});
    const String scrambled = Scramble(patru, plain);
    ASSERT_EQ(scrambled.size(), 3u);
    EXPECT_EQ(At(scrambled, 1), 0);
    EXPECT_EQ(Unscramble(patru, scrambled), plain);
}

TEST_F(Scrambler, TableKeysLookEachByteUp) {
    const struct {
        TCheiaCriptare key;
        const std::uint8_t* table;
    } cases[] = {{patru, cript::Table1}, {cinci, cript::Table2}, {sase, cript::Table3}};
    String plain;
    for (int i = 0; i < 256; ++i) plain.push_back(static_cast<char>(i));
    for (const auto& c : cases) {
        // The tables are their own inverses, so scrambling and unscrambling with these keys are
        // the same lookup and both results are compared with the same entry.
        const String scrambled = Scramble(c.key, plain);
        const String unscrambled = Unscramble(c.key, plain);
        for (int b = 0; b < 256; ++b) {
            EXPECT_EQ(At(scrambled, b), c.table[b]) << "key " << c.key << ", byte " << b;
            EXPECT_EQ(At(unscrambled, b), c.table[b]) << "key " << c.key << ", byte " << b;
        }
    }
}

// Ties an offset key to the table it looks bytes up in and to the position at which its offset
// first restarts.
struct OffsetKey {
    TCheiaCriptare key;
    const std::uint8_t* table;
    int period;
};
const OffsetKey OffsetKeys[] = {
    {unu, cript::Table1, cript::PeriodUnu},
    {doi, cript::Table2, cript::PeriodDoi},
    {trei, cript::Table3, cript::PeriodTrei},
};

TEST_F(Scrambler, OffsetKeysGiveRepeatedBytesDifferentImages) {
    for (const OffsetKey& k : OffsetKeys) {
        // All the bytes are equal, so they share one table value and neighbours can differ only
        // through their offsets.
        const String scrambled = Scramble(k.key, String(3 * 256, 'A'));
        for (std::size_t i = 0; i + 1 < scrambled.size(); ++i)
            ASSERT_NE(scrambled[i], scrambled[i + 1]) << "key " << k.key << ", position " << i;
    }
}

TEST_F(Scrambler, TheOffsetRunsUpToThePeriodAndRestarts) {
    const int R = cript::Restart;
    for (const OffsetKey& k : OffsetKeys) {
        const int P = k.period;
        // Three periods reach past the last position checked, 2 * P - R. With a period of 5 and a
        // restart of 2, the offsets would run 1, 2, 3, 4, 2, 3, 4, 2: position 5 gives 2, position
        // 7 gives 4 and position 8 gives 2 again.
        const std::size_t n = static_cast<std::size_t>(3 * P);
        const String scrambled = Scramble(k.key, String(n, '\0'));
        // The text is all zeros, so taking table[0] away from a scrambled byte leaves its offset.
        // The difference is cut to one byte, and so is the expected offset, so both wrap alike.
        auto offsetAt = [&](int position) {  // positions count from 1
            return static_cast<std::uint8_t>(At(scrambled, static_cast<std::size_t>(position - 1)) - k.table[0]);
        };
        // Position, expected offset: 1, 2, ..., P-1, then R, R+1, ..., P-1, R, ...
        const int cases[][2] = {
            {1, 1}, {2, 2}, {P - 1, P - 1}, {P, R}, {P + 1, R + 1}, {2 * P - R - 1, P - 1}, {2 * P - R, R},
        };
        for (const auto& c : cases)
            EXPECT_EQ(offsetAt(c[0]), static_cast<std::uint8_t>(c[1])) << "key " << k.key << ", position " << c[0];
    }
}

TEST_F(Scrambler, TheStreamHoldsTheResultAtPositionZero) {
    for (TCheiaCriptare key : AllKeys) {
        // These 21 bytes are longer than the 8 of the text scrambled next, so a stream that was
        // overwritten without being shortened would show a leftover tail.
        comp.StreamCript()->Write("left over from before", 21);
        const String scrambled = Scramble(key, "Pelvorin");
        EXPECT_EQ(StreamBytes(), scrambled) << "key " << key;
        EXPECT_EQ(comp.StreamCript()->Position(), 0) << "key " << key;
        const String plain = Unscramble(key, scrambled);
        EXPECT_EQ(StreamBytes(), plain) << "key " << key;
        EXPECT_EQ(comp.StreamCript()->Position(), 0) << "key " << key;
        EXPECT_EQ(comp.Cheia(), key);
    }
}

TEST_F(Scrambler, EmptyTextStaysEmptyAndLeavesTheStreamAlone) {
    for (TCheiaCriptare key : AllKeys) {
        // The previous key leaves "kept" with the position at 2; writing again without clearing
        // would give "kekept". Position 2 lies inside the text, so a rewind or a move to the end
        // would both be noticed.
        comp.StreamCript()->Clear();
        comp.StreamCript()->Write("kept", 4);
        comp.StreamCript()->SetPosition(2);
        EXPECT_EQ(Scramble(key, ""), "") << "key " << key;
        EXPECT_EQ(Unscramble(key, ""), "") << "key " << key;
        EXPECT_EQ(StreamBytes(), "kept") << "key " << key;
        EXPECT_EQ(comp.StreamCript()->Position(), 2) << "key " << key;
    }
}

TEST_F(Scrambler, TheStoredHeadingUnscramblesUnderPatru) {
    // Checking both directions ties the stored bytes to the readable heading exactly, and not just
    // to something that unscrambles.
    EXPECT_EQ(Unscramble(patru, about::ScrambledHeadingText()), "Memory Watch");
    EXPECT_EQ(Scramble(patru, "Memory Watch"), about::ScrambledHeadingText());
}

}  // namespace
