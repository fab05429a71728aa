// Makes the scrambler's three byte tables and prints them as a C++ header;
// with --patru TEXT, prints TEXT scrambled under the key patru (a lookup in
// the first table) as a C++ byte list instead.
//
// Each table is a self-inverse permutation of the 256 byte values: the values
// are shuffled with a fixed seed and then paired off two by two, each pair
// swapping places; the last few values of the shuffle stay fixed points. A
// text scrambled with these tables can only be read back with the same
// tables, so the output is checked in and the tool is run by hand:
//
//   build/linux/tools/gen_cript_tables > AboutComp/CriptTables.h
//   build/linux/tools/gen_cript_tables --patru 'TEXT'
//
// std::mt19937 gives the same sequence on every conforming library; the
// shuffle below is our own, because std::shuffle's use of it is not fixed.
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <random>

namespace {

constexpr std::uint32_t Seeds[3] = {0x50656C76u, 0x6F72696Eu, 0x576F726Bu};
// Fixed points left in each table (even, so the rest pairs off).
constexpr int FixedPoints[3] = {2, 4, 0};
// The rolling offset of the keys unu, doi, trei runs 1 .. P-1, then restarts
// at R; R lies below every period.
constexpr int Periods[3] = {239, 181, 113};
constexpr int Restart = 17;

struct Table {
    std::uint8_t v[256];
};

Table MakeTable(std::uint32_t seed, int fixedPoints) {
    std::mt19937 rng(seed);
    int order[256];
    for (int i = 0; i < 256; ++i) order[i] = i;
    for (int i = 255; i > 0; --i) {
        const int j = static_cast<int>(rng() % static_cast<std::uint32_t>(i + 1));
        const int t = order[i];
        order[i] = order[j];
        order[j] = t;
    }
    Table table{};
    for (int i = 0; i < 256; ++i) table.v[i] = static_cast<std::uint8_t>(i);
    for (int i = 0; i + 1 < 256 - fixedPoints; i += 2) {
        table.v[order[i]] = static_cast<std::uint8_t>(order[i + 1]);
        table.v[order[i + 1]] = static_cast<std::uint8_t>(order[i]);
    }
    return table;
}

bool SelfInverse(const Table& t) {
    for (int b = 0; b < 256; ++b)
        if (t.v[t.v[b]] != b) return false;
    return true;
}

void PrintTable(const char* name, const Table& t) {
    std::printf("inline constexpr std::uint8_t %s[256] = {\n", name);
    for (int row = 0; row < 16; ++row) {
        std::printf("   ");
        for (int col = 0; col < 16; ++col) std::printf(" 0x%02X,", t.v[row * 16 + col]);
        std::printf("\n");
    }
    std::printf("};\n");
}

void PrintHeader(const Table (&tables)[3]) {
    std::printf(
        "// The scrambler's tables and offset constants, made by tools/gen_cript_tables.cpp\n"
        "// (see there how to run it). Do not edit by hand: every text stored scrambled\n"
        "// depends on these values.\n"
        "#pragma once\n"
        "\n"
        "#include <cstdint>\n"
        "\n"
        "namespace cript {\n"
        "\n"
        "// Self-inverse permutations of the byte values: Table[Table[b]] == b.\n");
    PrintTable("Table1", tables[0]);
    std::printf("\n");
    PrintTable("Table2", tables[1]);
    std::printf("\n");
    PrintTable("Table3", tables[2]);
    std::printf(
        "\n"
        "// Periods of the rolling offset of the keys unu, doi and trei, and the value\n"
        "// the offset restarts at after each period (below every period).\n"
        "inline constexpr std::uint16_t PeriodUnu = %d;\n"
        "inline constexpr std::uint16_t PeriodDoi = %d;\n"
        "inline constexpr std::uint16_t PeriodTrei = %d;\n"
        "inline constexpr std::uint16_t Restart = %d;\n"
        "\n"
        "}  // namespace cript\n",
        Periods[0], Periods[1], Periods[2], Restart);
}

}  // namespace

int main(int argc, char** argv) {
    Table tables[3];
    for (int i = 0; i < 3; ++i) {
        tables[i] = MakeTable(Seeds[i], FixedPoints[i]);
        if (!SelfInverse(tables[i])) {
            std::fprintf(stderr, "table %d is not its own inverse\n", i + 1);
            return 1;
        }
    }
    if (argc == 3 && std::strcmp(argv[1], "--patru") == 0) {
        const char* text = argv[2];
        const std::size_t n = std::strlen(text);
        for (std::size_t i = 0; i < n; ++i)
            std::printf("0x%02X,%s", tables[0].v[static_cast<std::uint8_t>(text[i])], (i + 1) % 12 ? " " : "\n");
        std::printf("\n");
        return 0;
    }
    if (argc != 1) {
        std::fprintf(stderr, "usage: %s [--patru TEXT]\n", argv[0]);
        return 2;
    }
    PrintHeader(tables);
    return 0;
}
