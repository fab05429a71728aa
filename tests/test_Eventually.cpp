// The waiting helpers the end-to-end tests read other processes' state with.
#include "tests/Eventually.h"

#include <gtest/gtest.h>

#include <chrono>
#include <vector>

namespace {

using namespace std::chrono_literals;
using testwait::Settled;

// A read that gives the answers of `seq` in turn (the last one from then
// on); a negative answer is a failed read.
struct Reads {
    std::vector<int> seq;
    int calls = 0;
    bool operator()(int& v) {
        v = seq[static_cast<std::size_t>(calls < static_cast<int>(seq.size()) ? calls
                                                                              : static_cast<int>(seq.size()) - 1)];
        ++calls;
        return v >= 0;
    }
};

TEST(Settled, TakesTheAnswerOnceItStopsChanging) {
    struct Row {
        std::vector<int> seq;
        int answer, calls;
    } rows[] = {
        {{7}, 7, 3},                  // the same from the start
        {{1, 2, 3, 4}, 4, 6},         // moving, then at rest
        {{5, 5, 6, 6, 6}, 6, 5},      // two equal reads are not enough
        {{5, 5, -1, 5, 5, 5}, 5, 6},  // a failed read counts again
        {{1, 2, 1, 2, 9}, 9, 7},      // back and forth is no rest
    };
    for (const Row& r : rows) {
        Reads read{r.seq};
        int got = -100;
        EXPECT_TRUE(Settled(std::ref(read), &got, 10s, 3, 0ms));
        EXPECT_EQ(got, r.answer);
        EXPECT_EQ(read.calls, r.calls);
    }
}

TEST(Settled, GivesUpOnAnAnswerThatKeepsChanging) {
    int n = 0;
    int got = -100;
    EXPECT_FALSE(Settled([&](int& v) { return v = n++ % 2, true; }, &got, 200ms, 3, 1ms));
    EXPECT_EQ(got, -100);
    EXPECT_FALSE(Settled([](int&) { return false; }, &got, 100ms, 3, 1ms));
}

TEST(Settled, TakesAsManyEqualReadsAsAsked) {
    Reads read{{1, 1, 1, 1, 2, 2, 2, 2, 2}};
    int got = 0;
    EXPECT_TRUE(Settled(std::ref(read), &got, 10s, 5, 0ms));
    EXPECT_EQ(got, 2);
    EXPECT_EQ(read.calls, 9);
}

}  // namespace
