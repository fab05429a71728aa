// Basic types shared by the component library: strings, events, sets.
#pragma once

#include <cassert>
#include <climits>
#include <cstdint>
#include <functional>
#include <initializer_list>
#include <stdexcept>
#include <string>

// 8-bit text with a counted length: any byte value, zero included.
using String = std::string;

class TObject {
public:
    virtual ~TObject() = default;
};

using TNotifyEvent = std::function<void(TObject* Sender)>;

enum class TMouseButton { mbLeft, mbRight, mbMiddle };
enum class TShiftKey { ssShift, ssAlt, ssCtrl, ssLeft, ssRight, ssMiddle, ssDouble };

// A small set over an enumeration with fewer than 32 members.
template <typename E>
class TSet {
public:
    TSet() = default;
    TSet(std::initializer_list<E> items) {
        for (E e : items) *this << e;
    }
    TSet& operator<<(E e) {
        FBits |= Bit(e);
        return *this;
    }
    TSet& operator>>(E e) {
        FBits &= ~Bit(e);
        return *this;
    }
    bool Contains(E e) const { return (FBits & Bit(e)) != 0; }
    bool Empty() const { return FBits == 0; }
    bool operator==(const TSet& o) const { return FBits == o.FBits; }
    bool operator!=(const TSet& o) const { return FBits != o.FBits; }
    std::uint32_t Bits() const { return FBits; }

private:
    static std::uint32_t Bit(E e) { return 1u << static_cast<unsigned>(e); }
    std::uint32_t FBits = 0;
};

using TShiftState = TSet<TShiftKey>;
using TMouseEvent = std::function<void(TObject* Sender, TMouseButton Button, TShiftState Shift, int X, int Y)>;
using TKeyPressEvent = std::function<void(TObject* Sender, char& Key)>;

class Exception : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

class EConvertError : public Exception {
public:
    using Exception::Exception;
};

struct TPoint {
    int X = 0;
    int Y = 0;
};

struct TSize {
    int cx = 0;
    int cy = 0;
};

// The int nearest to v: a value beyond the range takes its end.
inline int ClampToInt(std::int64_t v) { return v < INT_MIN ? INT_MIN : v > INT_MAX ? INT_MAX : static_cast<int>(v); }

// number * numerator / denominator in 64 bits, rounded half away from zero
// (207 * 144 / 96 = 311, -13 * 144 / 96 = -20), as layouts are scaled. A
// result beyond the int range takes its end.
inline int MulDivRound(int number, int numerator, int denominator) {
    assert(denominator != 0 && "MulDivRound: a scale with denominator 0");
    if (denominator == 0) return number;
    const std::int64_t product = static_cast<std::int64_t>(number) * numerator;
    const std::int64_t divisor = denominator < 0 ? -static_cast<std::int64_t>(denominator) : denominator;
    const bool negative = (product < 0) != (denominator < 0);
    const std::int64_t magnitude = ((product < 0 ? -product : product) + divisor / 2) / divisor;
    return ClampToInt(negative ? -magnitude : magnitude);
}
