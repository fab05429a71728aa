// Draws the program's icon and prints it as an .ico file, or one size of it
// as a PNG (the Linux package's hicolor icons):
//   gen_icon > main_window/Pelvorin.ico
//   gen_icon --png 64 > pelvorin-64.png
// The design is the main window in small: black, three white rows of figures
// of different lengths and a green bar under them. Every size has its
// own pixel layout, so that the rows stay whole pixels apart at 16 px instead
// of blurring into each other. 16 to 48 px are 32-bit DIBs with an AND mask
// (what every Windows version reads), 256 px is a PNG (what the large views
// read; a DIB of that size would be 270 kB).
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

namespace {

using Bytes = std::vector<std::uint8_t>;

// Colours as 0xAARRGGBB.
constexpr std::uint32_t kBlack = 0xFF000000;
constexpr std::uint32_t kWhite = 0xFFFFFFFF;
constexpr std::uint32_t kGreen = 0xFF33CC55;

struct Rect {
    int X, Y, W, H;  // from the top left corner
    std::uint32_t Colour;
};

struct Layout {
    int Size;
    std::vector<Rect> Rects;  // drawn over the black square, in order
    bool InIco = true;        // 64 and 128 px are drawn for the Linux icon theme only
};

// Rows as long as 22, 18 and 20 of the 32 px size's 32 px, the bar 10. 64 and
// 128 px are the 256 px layout divided by 4 and 2.
const Layout kLayouts[] = {
    {16, {{2, 2, 12, 2, kWhite}, {2, 5, 10, 2, kWhite}, {2, 8, 11, 2, kWhite}, {2, 12, 6, 2, kGreen}}},
    {24, {{4, 4, 16, 3, kWhite}, {4, 9, 13, 3, kWhite}, {4, 14, 15, 3, kWhite}, {4, 19, 7, 2, kGreen}}},
    {32, {{5, 6, 22, 4, kWhite}, {5, 13, 18, 4, kWhite}, {5, 20, 20, 4, kWhite}, {5, 26, 10, 3, kGreen}}},
    {48, {{8, 9, 33, 6, kWhite}, {8, 19, 27, 6, kWhite}, {8, 29, 30, 6, kWhite}, {8, 39, 15, 4, kGreen}}},
    {64, {{10, 12, 44, 8, kWhite}, {10, 26, 36, 8, kWhite}, {10, 40, 40, 8, kWhite}, {10, 52, 20, 6, kGreen}}, false},
    {128,
     {{20, 24, 88, 16, kWhite}, {20, 52, 72, 16, kWhite}, {20, 80, 80, 16, kWhite}, {20, 104, 40, 12, kGreen}},
     false},
    {256,
     {{40, 48, 176, 32, kWhite}, {40, 104, 144, 32, kWhite}, {40, 160, 160, 32, kWhite}, {40, 208, 80, 24, kGreen}}},
};

// Pixels row by row from the top, 0xAARRGGBB.
std::vector<std::uint32_t> Draw(const Layout& layout) {
    const int n = layout.Size;
    std::vector<std::uint32_t> pixels(static_cast<std::size_t>(n) * n, kBlack);
    for (const Rect& r : layout.Rects)
        for (int y = r.Y; y < r.Y + r.H; ++y)
            for (int x = r.X; x < r.X + r.W; ++x) pixels[static_cast<std::size_t>(y) * n + x] = r.Colour;
    return pixels;
}

void Put16(Bytes& out, unsigned v) {
    out.push_back(v & 0xFF);
    out.push_back(v >> 8 & 0xFF);
}
void Put32(Bytes& out, std::uint32_t v) {
    Put16(out, v & 0xFFFF);
    Put16(out, v >> 16);
}
void Put32BigEndian(Bytes& out, std::uint32_t v) {
    for (int shift = 24; shift >= 0; shift -= 8) out.push_back(v >> shift & 0xFF);
}

// A BITMAPINFOHEADER, the colours bottom-up as BGRA, then the AND mask (one
// bit a pixel, rows padded to 32 bits, set where the pixel is transparent).
Bytes Dib(int n, const std::vector<std::uint32_t>& pixels) {
    const int maskStride = (n + 31) / 32 * 4;
    Bytes out;
    Put32(out, 40);
    Put32(out, n);
    Put32(out, 2 * n);  // colours and mask together
    Put16(out, 1);
    Put16(out, 32);
    Put32(out, 0);  // BI_RGB
    Put32(out, n * n * 4 + maskStride * n);
    for (int i = 0; i < 4; ++i) Put32(out, 0);
    for (int y = n - 1; y >= 0; --y)
        for (int x = 0; x < n; ++x) Put32(out, pixels[static_cast<std::size_t>(y) * n + x]);
    for (int y = n - 1; y >= 0; --y) {
        Bytes row(maskStride, 0);
        for (int x = 0; x < n; ++x)
            if ((pixels[static_cast<std::size_t>(y) * n + x] >> 24) == 0) row[x / 8] |= 0x80 >> x % 8;
        out.insert(out.end(), row.begin(), row.end());
    }
    return out;
}

// Deflate with the fixed Huffman codes. The matches looked for are the ones
// an icon has: the pixel before and the row above.
class Deflater {
public:
    Bytes Compress(const Bytes& data, std::size_t rowLength) {
        Bits(1, 1);  // the final block
        Bits(1, 2);  // fixed codes
        std::size_t i = 0;
        while (i < data.size()) {
            std::size_t bestLength = 0, bestDistance = 0;
            for (std::size_t distance : {std::size_t{4}, rowLength}) {
                if (distance > i || distance > 32768) continue;
                std::size_t length = 0;
                while (length < 258 && i + length < data.size() && data[i + length] == data[i + length - distance])
                    ++length;
                if (length > bestLength) bestLength = length, bestDistance = distance;
            }
            if (bestLength >= 3) {
                Match(bestLength, bestDistance);
                i += bestLength;
            } else {
                Symbol(data[i++]);
            }
        }
        Symbol(256);  // end of block
        if (FCount) FOut.push_back(static_cast<std::uint8_t>(FBuffer));
        return FOut;
    }

private:
    // Extra bits are written least significant first, Huffman codes most.
    void Bits(unsigned value, int count) {
        for (int i = 0; i < count; ++i) Bit(value >> i & 1);
    }
    void Code(unsigned code, int length) {
        for (int i = length - 1; i >= 0; --i) Bit(code >> i & 1);
    }
    void Bit(unsigned bit) {
        FBuffer |= bit << FCount;
        if (++FCount == 8) {
            FOut.push_back(static_cast<std::uint8_t>(FBuffer));
            FBuffer = 0;
            FCount = 0;
        }
    }
    void Symbol(unsigned s) {
        if (s < 144)
            Code(0x30 + s, 8);
        else if (s < 256)
            Code(0x190 + s - 144, 9);
        else if (s < 280)
            Code(s - 256, 7);
        else
            Code(0xC0 + s - 280, 8);
    }
    void Match(std::size_t length, std::size_t distance) {
        static const unsigned lengthBase[] = {3,  4,  5,  6,  7,  8,  9,  10, 11,  13,  15,  17,  19,  23, 27,
                                              31, 35, 43, 51, 59, 67, 83, 99, 115, 131, 163, 195, 227, 258};
        static const int lengthExtra[] = {0, 0, 0, 0, 0, 0, 0, 0, 1, 1, 1, 1, 2, 2, 2,
                                          2, 3, 3, 3, 3, 4, 4, 4, 4, 5, 5, 5, 5, 0};
        static const unsigned distanceBase[] = {1,    2,    3,    4,    5,    7,    9,    13,    17,    25,
                                                33,   49,   65,   97,   129,  193,  257,  385,   513,   769,
                                                1025, 1537, 2049, 3073, 4097, 6145, 8193, 12289, 16385, 24577};
        int l = 28;
        while (lengthBase[l] > length) --l;
        Symbol(257 + l);
        Bits(static_cast<unsigned>(length - lengthBase[l]), lengthExtra[l]);
        int d = 29;
        while (distanceBase[d] > distance) --d;
        Code(d, 5);
        Bits(static_cast<unsigned>(distance - distanceBase[d]), d < 4 ? 0 : d / 2 - 1);
    }

    Bytes FOut;
    unsigned FBuffer = 0;
    int FCount = 0;
};

std::uint32_t Crc32(const std::uint8_t* p, std::size_t n) {
    std::uint32_t crc = 0xFFFFFFFF;
    for (std::size_t i = 0; i < n; ++i) {
        crc ^= p[i];
        for (int k = 0; k < 8; ++k) crc = crc >> 1 ^ (0xEDB88320 & (0 - (crc & 1)));
    }
    return ~crc;
}

std::uint32_t Adler32(const Bytes& data) {
    std::uint32_t a = 1, b = 0;
    for (std::uint8_t byte : data) {
        a = (a + byte) % 65521;
        b = (b + a) % 65521;
    }
    return b << 16 | a;
}

void Chunk(Bytes& out, const char* type, const Bytes& data) {
    Put32BigEndian(out, static_cast<std::uint32_t>(data.size()));
    const std::size_t start = out.size();
    out.insert(out.end(), type, type + 4);
    out.insert(out.end(), data.begin(), data.end());
    Put32BigEndian(out, Crc32(out.data() + start, out.size() - start));
}

// An 8-bit RGBA PNG, every row unfiltered.
Bytes Png(int n, const std::vector<std::uint32_t>& pixels) {
    Bytes raw;
    for (int y = 0; y < n; ++y) {
        raw.push_back(0);
        for (int x = 0; x < n; ++x) {
            const std::uint32_t p = pixels[static_cast<std::size_t>(y) * n + x];
            for (int shift : {16, 8, 0, 24}) raw.push_back(p >> shift & 0xFF);
        }
    }
    Bytes zlib = {0x78, 0x01};  // deflate, 32 kB window, no dictionary
    const Bytes deflated = Deflater().Compress(raw, static_cast<std::size_t>(n) * 4 + 1);
    zlib.insert(zlib.end(), deflated.begin(), deflated.end());
    Put32BigEndian(zlib, Adler32(raw));

    Bytes out = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    Bytes header;
    Put32BigEndian(header, n);
    Put32BigEndian(header, n);
    header.insert(header.end(), {8, 6, 0, 0, 0});  // 8 bits, RGBA, deflate, no filter choice, not interlaced
    Chunk(out, "IHDR", header);
    Chunk(out, "IDAT", zlib);
    Chunk(out, "IEND", {});
    return out;
}

}  // namespace

bool Write(const Bytes& out) {
    return std::fwrite(out.data(), 1, out.size(), stdout) == out.size() && std::fflush(stdout) == 0;
}

int main(int argc, char** argv) {
    if (argc == 3 && std::string(argv[1]) == "--png") {
        for (const Layout& layout : kLayouts)
            if (std::to_string(layout.Size) == argv[2]) return Write(Png(layout.Size, Draw(layout))) ? 0 : 1;
        std::fprintf(stderr, "gen_icon: no %s px layout\n", argv[2]);
        return 2;
    }
    if (argc != 1) {
        std::fprintf(stderr, "usage: gen_icon [--png SIZE]\n");
        return 2;
    }
    std::vector<const Layout*> layouts;
    std::vector<Bytes> images;
    for (const Layout& layout : kLayouts) {
        if (!layout.InIco) continue;
        const auto pixels = Draw(layout);
        layouts.push_back(&layout);
        images.push_back(layout.Size >= 256 ? Png(layout.Size, pixels) : Dib(layout.Size, pixels));
    }
    const std::size_t count = images.size();
    Bytes out;
    Put16(out, 0);
    Put16(out, 1);  // icons, not cursors
    Put16(out, static_cast<unsigned>(count));
    std::uint32_t offset = static_cast<std::uint32_t>(6 + 16 * count);
    for (std::size_t i = 0; i < count; ++i) {
        const int n = layouts[i]->Size;
        out.push_back(n >= 256 ? 0 : static_cast<std::uint8_t>(n));  // 0 stands for 256
        out.push_back(n >= 256 ? 0 : static_cast<std::uint8_t>(n));
        out.push_back(0);  // no palette
        out.push_back(0);
        Put16(out, 1);   // planes
        Put16(out, 32);  // bits a pixel
        Put32(out, static_cast<std::uint32_t>(images[i].size()));
        Put32(out, offset);
        offset += static_cast<std::uint32_t>(images[i].size());
    }
    for (const Bytes& image : images) out.insert(out.end(), image.begin(), image.end());
    return Write(out) ? 0 : 1;
}
