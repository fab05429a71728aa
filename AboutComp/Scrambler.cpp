// The text scrambler: seven fixed, reversible byte mappings over StringCript,
// worked byte by byte in StreamCript.
#include <algorithm>
#include <iterator>

#include "AboutComp/AboutComp.h"
#include "AboutComp/CriptTables.h"

namespace {

// The key's table: the first three keys and the next three share them.
const std::uint8_t* TableOf(TCheiaCriptare key, const std::uint8_t* t1, const std::uint8_t* t2,
                            const std::uint8_t* t3) {
    switch (key) {
        case unu:
        case patru:
            return t1;
        case doi:
        case cinci:
            return t2;
        case trei:
        case sase:
            return t3;
        // Only sapte gets here. Both stream methods test for it before they touch the table, so
        // the null is not indexed.
        default:
            return nullptr;
    }
}

// The period of an offset key; 0 for the keys without an offset.
std::uint16_t PeriodOf(TCheiaCriptare key) {
    switch (key) {
        case unu:
            return cript::PeriodUnu;
        case doi:
            return cript::PeriodDoi;
        case trei:
            return cript::PeriodTrei;
        default:
            return 0;
    }
}

// The rolling offset: 1, 2, ..., P-1, then R, R+1, ..., P-1, R, ...
class TOffset {
public:
    // The period must not be 0, because Next divides by it. Callers pass 1 for a key without an
    // offset and then never call Next.
    explicit TOffset(std::uint16_t period) : FPeriod(period) {}
    // With a period of 5 and a restart of 2 the results would be 1, 2, 3, 4, 2, 3, 4, 2. Only the
    // low byte is returned, so a count of 257 gives 1.
    std::uint8_t Next() {
        FK = static_cast<std::uint16_t>((FK + 1) % FPeriod);
        if (FK == 0) FK = cript::Restart;
        return static_cast<std::uint8_t>(FK);
    }

private:
    std::uint16_t FPeriod;
    std::uint16_t FK = 0;
};

// Reading and writing share one stream position, and a read moves it on, so both helpers seek
// first; otherwise the write would land on the next byte.
std::uint8_t ReadByteAt(TMemoryStream& s, std::int64_t i) {
    std::uint8_t b = 0;
    s.SetPosition(i);
    s.Read(&b, 1);
    return b;
}

void WriteByteAt(TMemoryStream& s, std::int64_t i, std::uint8_t b) {
    s.SetPosition(i);
    s.Write(&b, 1);
}

}  // namespace

void TAboutComp::FillCriptTables() {
    std::copy(std::begin(cript::Table1), std::end(cript::Table1), FCriptTable1);
    std::copy(std::begin(cript::Table2), std::end(cript::Table2), FCriptTable2);
    std::copy(std::begin(cript::Table3), std::end(cript::Table3), FCriptTable3);
}

// Each byte b becomes table[b] + k, cut to 8 bits: a table value of 0xFE with k = 3 gives 0x01.
// The same table serves to undo this, so it must be its own inverse: table[table[b]] == b.
void TAboutComp::CriptStream(TCheiaCriptare key) {
    TMemoryStream& s = *FStreamCript;
    const std::uint8_t* table = TableOf(key, FCriptTable1, FCriptTable2, FCriptTable3);
    const std::uint16_t period = PeriodOf(key);
    TOffset offset(period ? period : 1);
    for (std::int64_t i = 0; i < s.Size(); ++i) {
        const std::uint8_t k = period ? offset.Next() : 0;
        const std::uint8_t b = ReadByteAt(s, i);
        std::uint8_t c;
        if (key == sapte)
            c = static_cast<std::uint8_t>(b + 1);
        else
            c = static_cast<std::uint8_t>(table[b] + k);
        WriteByteAt(s, i, c);
    }
    s.SetPosition(0);
}

// The offset restarts with each call and advances once per byte, so a text under an offset key
// must be unscrambled whole, from its first byte.
void TAboutComp::DecriptStream(TCheiaCriptare key) {
    TMemoryStream& s = *FStreamCript;
    const std::uint8_t* table = TableOf(key, FCriptTable1, FCriptTable2, FCriptTable3);
    const std::uint16_t period = PeriodOf(key);
    TOffset offset(period ? period : 1);
    for (std::int64_t i = 0; i < s.Size(); ++i) {
        const std::uint8_t k = period ? offset.Next() : 0;
        const std::uint8_t c = ReadByteAt(s, i);
        std::uint8_t b;
        // The difference c - k can be negative, so it is cut to a byte before it indexes the
        // table: 0x01 - 3 becomes 0xFE.
        if (key == sapte)
            b = static_cast<std::uint8_t>(c - 1);
        else
            b = table[static_cast<std::uint8_t>(c - k)];
        WriteByteAt(s, i, b);
    }
    s.SetPosition(0);
}

namespace {

// Clears the stream and appends the text's bytes one at a time.
void FillStream(TMemoryStream& s, const String& text) {
    // Without the clear, the end of a longer earlier text would stay in the stream and be
    // processed too.
    s.Clear();
    for (char ch : text) {
        const std::uint8_t b = static_cast<std::uint8_t>(ch);
        s.Write(&b, 1);
    }
}

// Appends the stream's bytes, from its start to its end, to the text.
void AppendStream(TMemoryStream& s, String& text) {
    s.SetPosition(0);
    std::uint8_t b = 0;
    while (s.Read(&b, 1) == 1) text.push_back(static_cast<char>(b));
}

}  // namespace

// An empty text returns early and leaves the stream with its earlier content. Otherwise the text
// is emptied before AppendStream, which only adds to it.
void TAboutComp::Cript() {
    const TCheiaCriptare key = FCheia;
    if (FStringCript.empty()) return;
    FillStream(*FStreamCript, FStringCript);
    CriptStream(key);
    FStringCript.clear();
    AppendStream(*FStreamCript, FStringCript);
    FStreamCript->SetPosition(0);
}

void TAboutComp::Decript() {
    const TCheiaCriptare key = FCheia;
    if (FStringCript.empty()) return;
    FillStream(*FStreamCript, FStringCript);
    DecriptStream(key);
    FStringCript.clear();
    AppendStream(*FStreamCript, FStringCript);
    // AppendStream leaves the position at the end, so it is set back for whoever reads the stream
    // next.
    FStreamCript->SetPosition(0);
}
