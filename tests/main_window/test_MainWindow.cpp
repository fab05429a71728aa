// The main window's width against the figures the running system can make,
// and the label that names its amount box.
#include <gtest/gtest.h>

#include <algorithm>

#include "main_window/MyMemory.h"
#include "tests/FakeMemory.h"

namespace {

constexpr std::uint64_t MiB = FakeMemory::MiB;

struct TWidthCase {
    const char* Name;
    std::uint64_t TotalPhys, TotalPageFile, TotalVirtual;
};

// Every figure at the largest value its count allows: the widest captions.
os::MemoryStatus AtTheirBounds(const TWidthCase& c) {
    os::MemoryStatus s;
    s.TotalPhys = s.AvailPhys = c.TotalPhys;
    s.TotalPageFile = c.TotalPageFile;
    s.AvailPageFile = c.TotalPageFile;
    s.TotalVirtual = c.TotalVirtual;
    s.AvailVirtual = 0;
    return s;
}

TEST(MainWindowWidth, HoldsTheWidestFigureLineAndMovesNothingElse) {
    const TWidthCase cases[] = {
        {"32-bit process", 2048 * MiB, 4096 * MiB, 2048 * MiB},
        {"64-bit address space", 16384 * MiB, 16384 * MiB, std::uint64_t{1} << 47},
        {"57-bit address space", 16384 * MiB, 16384 * MiB, std::uint64_t{1} << 56},
        {"an exbibyte of memory", std::uint64_t{1} << 60, std::uint64_t{1} << 61, std::uint64_t{1} << 47},
    };
    for (const TWidthCase& c : cases) {
        SCOPED_TRACE(c.Name);
        FakeMemory memory;
        memory.status = AtTheirBounds(c);
        TMyMemory form(nullptr);
        form.AboutComp->SetMemorySystem(&memory);
        const int storedWidth = form.ClientWidth(), storedHeight = form.ClientHeight();
        TControl* controls[] = {form.Label1, form.Label2, form.Label3, form.Label4,
                                form.Label6, form.Label7, form.Label5, form.TryToFree};
        int bounds[8][4];
        for (int i = 0; i < 8; ++i) {
            const TControl* k = controls[i];
            bounds[i][0] = k->Left(), bounds[i][1] = k->Top(), bounds[i][2] = k->Width(), bounds[i][3] = k->Height();
        }

        form.Show();
        const int margin = form.Label1->Left();
        // What the ticks then write, every figure at its bound.
        form.Timer1Timer(nullptr);
        int widest = 0;
        for (TLabel* l : {form.Label1, form.Label2, form.Label3, form.Label4, form.Label6, form.Label7}) {
            EXPECT_LE(l->Left() + l->Width() + margin, form.ClientWidth()) << l->Caption();
            widest = std::max(widest, l->Left() + l->Width() + margin);
        }
        // As wide as the widest line needs (the fonts are fixed-pitch), the
        // stored width at least.
        EXPECT_EQ(form.ClientWidth(), std::max(storedWidth, widest));
        EXPECT_EQ(form.ClientHeight(), storedHeight);
        for (int i = 0; i < 7; ++i) {
            EXPECT_EQ(controls[i]->Left(), bounds[i][0]) << i;
            EXPECT_EQ(controls[i]->Top(), bounds[i][1]) << i;
        }
        EXPECT_EQ(form.TryToFree->Left(), bounds[7][0]);
        EXPECT_EQ(form.TryToFree->Top(), bounds[7][1]);
        EXPECT_EQ(form.TryToFree->Width(), bounds[7][2]);
        EXPECT_EQ(form.TryToFree->Height(), bounds[7][3]);
        form.Hide();
    }
}

TEST(MainWindowWidth, ThirtyTwoBitFiguresKeepTheStoredWidth) {
    FakeMemory memory;
    memory.status = AtTheirBounds({"", 2048 * MiB, 4096 * MiB, 2048 * MiB});
    TMyMemory form(nullptr);
    form.AboutComp->SetMemorySystem(&memory);
    const int stored = form.ClientWidth();
    form.Show();
    EXPECT_EQ(form.ClientWidth(), stored);
    form.Hide();
}

TEST(LabelInFrontOf, TheAmountBoxIsNamedByTryToFree) {
    TMyMemory form(nullptr);
    EXPECT_EQ(LabelInFrontOf(form.TryToFree), form.Label5);
    // A label is in front of nothing on its own row that it does not end before.
    EXPECT_EQ(LabelInFrontOf(form.Label5), nullptr);
    // The box moved to the figures' rows, right of the figures: the nearest
    // label ending before it on those rows names it.
    form.Label1->SetCaption("-");
    form.Label2->SetCaption("Ridi  Zurory  : 1 Mb");
    form.TryToFree->SetBounds(form.Label2->Left() + form.Label2->Width() + 4, form.Label2->Top(), 40,
                              form.Label2->Height());
    EXPECT_EQ(LabelInFrontOf(form.TryToFree), form.Label2);
    form.Label2->SetVisible(false);
    EXPECT_NE(LabelInFrontOf(form.TryToFree), form.Label2);
}

TEST(CaptionWithoutMnemonic, ReadsAsShown) {
    const struct {
        const char* Caption;
        const char* Read;
    } cases[] = {{"Try to free  :", "Try to free  :"},
                 {"&About", "About"},
                 {"Fish && Chips", "Fish & Chips"},
                 {"a&", "a&"},
                 {"", ""},
                 {"&&&x", "&x"}};
    for (const auto& c : cases) EXPECT_EQ(CaptionWithoutMnemonic(c.Caption), c.Read) << c.Caption;
}

}  // namespace
