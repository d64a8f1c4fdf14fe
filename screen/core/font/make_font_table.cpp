// Build tool: turns the Terminus 8x16 PCF font (gzip-compressed, indexed by
// Unicode code point) into the runtime's built-in font table, one glyph per
// byte value in the PC code page 437 layout.
//
//   make_font_table <ter-u16n_unicode.pcf.gz> <out.cpp>
//
// Fails with a message and a non-zero exit when the font cannot be read, a
// code point is missing, or the font is not 8 pixels wide and 16 high.
#include <zlib.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

namespace {

constexpr int kWidth = 8;
constexpr int kHeight = 16;

[[noreturn]] void fail(const std::string& message)
{
    std::fprintf(stderr, "make_font_table: %s\n", message.c_str());
    std::exit(1);
}

// Code point shown for each byte value; byte 0 is left blank.
constexpr std::array<uint32_t, 256> kCodePage437 = [] {
    std::array<uint32_t, 256> cp {};
    // clang-format off
    constexpr uint32_t symbols[31] = {
        0x263A, 0x263B, 0x2665, 0x2666, 0x2663, 0x2660, 0x2022, 0x25D8,
        0x25CB, 0x25D9, 0x2642, 0x2640, 0x266A, 0x266B, 0x263C, 0x25BA,
        0x25C4, 0x2195, 0x203C, 0x00B6, 0x00A7, 0x25AC, 0x21A8, 0x2191,
        0x2193, 0x2192, 0x2190, 0x221F, 0x2194, 0x25B2, 0x25BC,
    };
    // clang-format on
    // clang-format off
    constexpr uint32_t upper[128] = {
        0x00C7, 0x00FC, 0x00E9, 0x00E2, 0x00E4, 0x00E0, 0x00E5, 0x00E7,
        0x00EA, 0x00EB, 0x00E8, 0x00EF, 0x00EE, 0x00EC, 0x00C4, 0x00C5,
        0x00C9, 0x00E6, 0x00C6, 0x00F4, 0x00F6, 0x00F2, 0x00FB, 0x00F9,
        0x00FF, 0x00D6, 0x00DC, 0x00A2, 0x00A3, 0x00A5, 0x20A7, 0x0192,
        0x00E1, 0x00ED, 0x00F3, 0x00FA, 0x00F1, 0x00D1, 0x00AA, 0x00BA,
        0x00BF, 0x2310, 0x00AC, 0x00BD, 0x00BC, 0x00A1, 0x00AB, 0x00BB,
        0x2591, 0x2592, 0x2593, 0x2502, 0x2524, 0x2561, 0x2562, 0x2556,
        0x2555, 0x2563, 0x2551, 0x2557, 0x255D, 0x255C, 0x255B, 0x2510,
        0x2514, 0x2534, 0x252C, 0x251C, 0x2500, 0x253C, 0x255E, 0x255F,
        0x255A, 0x2554, 0x2569, 0x2566, 0x2560, 0x2550, 0x256C, 0x2567,
        0x2568, 0x2564, 0x2565, 0x2559, 0x2558, 0x2552, 0x2553, 0x256B,
        0x256A, 0x2518, 0x250C, 0x2588, 0x2584, 0x258C, 0x2590, 0x2580,
        0x03B1, 0x00DF, 0x0393, 0x03C0, 0x03A3, 0x03C3, 0x00B5, 0x03C4,
        0x03A6, 0x0398, 0x03A9, 0x03B4, 0x221E, 0x03C6, 0x03B5, 0x2229,
        0x2261, 0x00B1, 0x2265, 0x2264, 0x2320, 0x2321, 0x00F7, 0x2248,
        0x00B0, 0x2219, 0x00B7, 0x221A, 0x207F, 0x00B2, 0x25A0, 0x00A0,
    };
    // clang-format on
    for (int b = 1; b < 32; ++b)
        cp[b] = symbols[b - 1];
    for (int b = 32; b < 127; ++b)
        cp[b] = uint32_t(b);
    cp[127] = 0x2302;
    for (int b = 128; b < 256; ++b)
        cp[b] = upper[b - 128];
    return cp;
}();

std::vector<uint8_t> read_gzip(const char* path)
{
    gzFile file = gzopen(path, "rb");
    if (!file)
        fail(std::string("cannot open ") + path);
    std::vector<uint8_t> data;
    uint8_t buffer[65536];
    int n;
    while ((n = gzread(file, buffer, sizeof buffer)) > 0)
        data.insert(data.end(), buffer, buffer + n);
    const bool broken = n < 0;
    gzclose(file);
    if (broken || data.empty())
        fail(std::string("cannot decompress ") + path);
    return data;
}

// --- PCF ------------------------------------------------------------------------

enum TableType : uint32_t {
    kAccelerators = 1u << 1,
    kMetrics = 1u << 2,
    kBitmaps = 1u << 3,
    kBdfEncodings = 1u << 5,
    kBdfAccelerators = 1u << 8,
};

// Format word of a table.
constexpr uint32_t kGlyphPadMask = 3u; // rows padded to 1 << pad bytes
constexpr uint32_t kMostSignificantByte = 1u << 2;
constexpr uint32_t kMostSignificantBit = 1u << 3;
constexpr uint32_t kScanUnitShift = 4; // units of 1 << unit bytes
constexpr uint32_t kCompressedMetrics = 0x100u;
constexpr uint32_t kFormatKindMask = 0xFFFFFF00u;

// A bounds-checked reader over one table; the byte order follows the
// table's format word.
class Reader {
public:
    Reader(const std::vector<uint8_t>& data, size_t offset, const char* what) : data_(data), pos_(offset), what_(what)
    {
    }

    void need(size_t n) const
    {
        if (pos_ + n > data_.size())
            fail(std::string("the ") + what_ + " table ends early");
    }
    uint32_t u32_le()
    {
        need(4);
        uint32_t v = 0;
        for (int i = 3; i >= 0; --i)
            v = v << 8 | data_[pos_ + i];
        pos_ += 4;
        return v;
    }
    uint32_t u32() { return big_ ? u32_be() : u32_le(); }
    int32_t i32() { return int32_t(u32()); }
    int16_t i16()
    {
        need(2);
        const uint16_t v = big_ ? uint16_t(data_[pos_] << 8 | data_[pos_ + 1])
                                : uint16_t(data_[pos_ + 1] << 8 | data_[pos_]);
        pos_ += 2;
        return int16_t(v);
    }
    uint8_t u8()
    {
        need(1);
        return data_[pos_++];
    }
    void skip(size_t n)
    {
        need(n);
        pos_ += n;
    }
    size_t position() const { return pos_; }
    // Reads the table's own format word and takes its byte order.
    uint32_t format()
    {
        const uint32_t f = u32_le();
        big_ = (f & kMostSignificantByte) != 0;
        return f;
    }

private:
    uint32_t u32_be()
    {
        need(4);
        uint32_t v = 0;
        for (int i = 0; i < 4; ++i)
            v = v << 8 | data_[pos_ + i];
        pos_ += 4;
        return v;
    }
    const std::vector<uint8_t>& data_;
    size_t pos_;
    const char* what_;
    bool big_ = false;
};

struct Metrics {
    int left = 0, right = 0, width = 0, ascent = 0, descent = 0;
};

struct Font {
    int ascent = 0, descent = 0;
    std::vector<Metrics> metrics;
    std::vector<std::vector<uint8_t>> bitmaps; // rows of bytes, leftmost pixel in the top bit
    std::vector<int> row_bytes;                // bytes per row of each bitmap
    int min_byte2 = 0, max_byte2 = 0, min_byte1 = 0, max_byte1 = 0;
    std::vector<uint16_t> glyph_of; // 0xFFFF: no glyph
};

struct Toc {
    uint32_t type, format, size, offset;
};

std::vector<Toc> read_toc(const std::vector<uint8_t>& data)
{
    if (data.size() < 8 || data[0] != 1 || data[1] != 'f' || data[2] != 'c' || data[3] != 'p')
        fail("not a PCF font");
    Reader r(data, 4, "table of contents");
    const uint32_t count = r.u32_le();
    std::vector<Toc> toc;
    for (uint32_t i = 0; i < count; ++i) {
        Toc t { r.u32_le(), r.u32_le(), r.u32_le(), r.u32_le() };
        // A declared size may run past the file's end (the last table of
        // this font does); only an offset outside the file is an error.
        if (t.offset >= data.size())
            fail("a table starts past the end of the file");
        toc.push_back(t);
    }
    return toc;
}

const Toc* find_table(const std::vector<Toc>& toc, uint32_t type)
{
    for (const auto& t : toc)
        if (t.type == type)
            return &t;
    return nullptr;
}

Metrics read_metric(Reader& r, bool compressed)
{
    Metrics m;
    if (compressed) {
        m.left = r.u8() - 0x80;
        m.right = r.u8() - 0x80;
        m.width = r.u8() - 0x80;
        m.ascent = r.u8() - 0x80;
        m.descent = r.u8() - 0x80;
    } else {
        m.left = r.i16();
        m.right = r.i16();
        m.width = r.i16();
        m.ascent = r.i16();
        m.descent = r.i16();
        r.i16(); // attributes
    }
    return m;
}

void read_accelerators(const std::vector<uint8_t>& data, const Toc& t, Font& font)
{
    Reader r(data, t.offset, "accelerators");
    r.format();
    r.skip(8); // flags and padding
    font.ascent = r.i32();
    font.descent = r.i32();
}

void read_metrics(const std::vector<uint8_t>& data, const Toc& t, Font& font)
{
    Reader r(data, t.offset, "metrics");
    const uint32_t format = r.format();
    const bool compressed = (format & kFormatKindMask) == kCompressedMetrics;
    const int count = compressed ? uint16_t(r.i16()) : r.i32();
    for (int i = 0; i < count; ++i)
        font.metrics.push_back(read_metric(r, compressed));
}

uint8_t reverse_bits(uint8_t b)
{
    uint8_t out = 0;
    for (int i = 0; i < 8; ++i)
        if (b & (1 << i))
            out |= uint8_t(0x80 >> i);
    return out;
}

void read_bitmaps(const std::vector<uint8_t>& data, const Toc& t, Font& font)
{
    Reader r(data, t.offset, "bitmaps");
    const uint32_t format = r.format();
    const int count = r.i32();
    if (count != int(font.metrics.size()))
        fail("bitmap and metric counts differ");
    std::vector<uint32_t> offsets(count);
    for (auto& o : offsets)
        o = r.u32();
    uint32_t sizes[4];
    for (auto& s : sizes)
        s = r.u32();
    const uint32_t pad = 1u << (format & kGlyphPadMask);
    const uint32_t unit = 1u << ((format >> kScanUnitShift) & 3u);
    const bool msb_byte = format & kMostSignificantByte;
    const bool msb_bit = format & kMostSignificantBit;
    const size_t base = r.position();
    const uint32_t total = sizes[format & kGlyphPadMask];
    if (base + total > data.size())
        fail("the bitmaps table ends early");

    for (int g = 0; g < count; ++g) {
        const Metrics& m = font.metrics[g];
        const int w = m.right - m.left;
        const int h = m.ascent + m.descent;
        const uint32_t stride = (uint32_t((w + 7) / 8) + pad - 1) / pad * pad;
        if (offsets[g] + uint64_t(stride) * uint32_t(std::max(h, 0)) > total)
            fail("a glyph's bitmap lies outside the bitmaps table");
        std::vector<uint8_t> rows(size_t(stride) * std::max(h, 0));
        for (size_t i = 0; i < rows.size(); ++i) {
            // Bytes come in scan units; a unit's byte order differs from its
            // bit order when the two flags disagree.
            size_t src = i;
            if (msb_byte != msb_bit && unit > 1)
                src = i / unit * unit + (unit - 1 - i % unit);
            const uint8_t b = data[base + offsets[g] + src];
            rows[i] = msb_bit ? b : reverse_bits(b);
        }
        font.bitmaps.push_back(std::move(rows));
        font.row_bytes.push_back(int(stride));
    }
}

void read_encodings(const std::vector<uint8_t>& data, const Toc& t, Font& font)
{
    Reader r(data, t.offset, "encodings");
    r.format();
    font.min_byte2 = r.i16();
    font.max_byte2 = r.i16();
    font.min_byte1 = r.i16();
    font.max_byte1 = r.i16();
    r.i16(); // default character
    const int n = (font.max_byte2 - font.min_byte2 + 1) * (font.max_byte1 - font.min_byte1 + 1);
    if (n <= 0)
        fail("empty encoding table");
    for (int i = 0; i < n; ++i)
        font.glyph_of.push_back(uint16_t(r.i16()));
}

Font read_font(const std::vector<uint8_t>& data)
{
    const auto toc = read_toc(data);
    const Toc* accel = find_table(toc, kBdfAccelerators);
    if (!accel)
        accel = find_table(toc, kAccelerators);
    const Toc* metrics = find_table(toc, kMetrics);
    const Toc* bitmaps = find_table(toc, kBitmaps);
    const Toc* encodings = find_table(toc, kBdfEncodings);
    if (!accel || !metrics || !bitmaps || !encodings)
        fail("the font lacks accelerators, metrics, bitmaps or encodings");
    Font font;
    read_accelerators(data, *accel, font);
    read_metrics(data, *metrics, font);
    read_bitmaps(data, *bitmaps, font);
    read_encodings(data, *encodings, font);
    return font;
}

int glyph_index(const Font& font, uint32_t cp)
{
    const int b1 = int(cp >> 8), b2 = int(cp & 0xFF);
    if (b1 < font.min_byte1 || b1 > font.max_byte1 || b2 < font.min_byte2 || b2 > font.max_byte2)
        return -1;
    const int i = (b1 - font.min_byte1) * (font.max_byte2 - font.min_byte2 + 1) + (b2 - font.min_byte2);
    const uint16_t g = font.glyph_of[i];
    return g == 0xFFFF || g >= font.metrics.size() ? -1 : int(g);
}

// The glyph placed in its 8x16 cell by its metrics: the baseline lies
// `ascent` rows below the cell's top.
std::array<uint8_t, kHeight> cell_of(const Font& font, uint32_t cp)
{
    char name[16];
    std::snprintf(name, sizeof name, "U+%04X", cp);
    const int g = glyph_index(font, cp);
    if (g < 0)
        fail(std::string("the font has no glyph for ") + name);
    const Metrics& m = font.metrics[g];
    if (m.width != kWidth)
        fail(std::string("the glyph for ") + name + " is not 8 pixels wide");
    const int top = font.ascent - m.ascent;
    const int h = m.ascent + m.descent;
    if (m.left < 0 || m.right > kWidth || top < 0 || top + h > kHeight)
        fail(std::string("the glyph for ") + name + " does not fit an 8x16 cell");
    std::array<uint8_t, kHeight> cell {};
    const auto& rows = font.bitmaps[g];
    const int stride = font.row_bytes[g];
    for (int y = 0; y < h; ++y) {
        // The bitmap's first pixel stands at x = left; only one byte matters
        // for a glyph at most 8 pixels wide.
        unsigned bits = rows[size_t(y) * stride];
        if (stride > 1)
            bits = bits << 8 | rows[size_t(y) * stride + 1];
        else
            bits <<= 8;
        cell[top + y] = uint8_t((bits >> (8 + m.left)) & 0xFF);
    }
    return cell;
}

void write_table(const char* path, const std::array<std::array<uint8_t, kHeight>, 256>& table)
{
    std::ofstream out(path);
    if (!out)
        fail(std::string("cannot write ") + path);
    out << "// Generated by make_font_table from the Terminus Font (SIL Open Font\n"
           "// License 1.1; see screen/core/font/). Do not edit.\n"
           "#include <cstdint>\n\n"
           "namespace screen {\n\n"
           "extern const uint8_t kFont8x16[256][16];\n"
           "const uint8_t kFont8x16[256][16] = {\n";
    char line[128];
    for (int b = 0; b < 256; ++b) {
        out << "    {";
        for (int y = 0; y < kHeight; ++y) {
            std::snprintf(line, sizeof line, "%s0x%02X", y ? ", " : " ", table[b][y]);
            out << line;
        }
        std::snprintf(line, sizeof line, " }, // %d U+%04X\n", b, kCodePage437[b]);
        out << line;
    }
    out << "};\n\n} // namespace screen\n";
    if (!out.flush())
        fail(std::string("cannot write ") + path);
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 3)
        fail("usage: make_font_table <font.pcf.gz> <out.cpp>");
    const Font font = read_font(read_gzip(argv[1]));
    if (font.ascent + font.descent != kHeight)
        fail("the font is not 16 pixels high (ascent + descent)");
    std::array<std::array<uint8_t, kHeight>, 256> table {};
    for (int b = 1; b < 256; ++b)
        table[b] = cell_of(font, kCodePage437[b]);
    write_table(argv[2], table);
    return 0;
}
