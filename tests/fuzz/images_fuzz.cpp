// Filled rectangles, pixels, captures and image drawing at arbitrary
// coordinates, with arrays of many sizes and arbitrary start elements and
// contents. A copy of the page kept here must match the real one after every
// operation, so no pixel outside the drawn rectangle changes; a capture
// writes only the elements of its image and holds the page's pixels in the
// image-buffer format; the only error is 5, and a refused operation changes
// nothing. AddressSanitizer watches every array access.
#include "tests/fuzz/fuzz_support.h"

#include <fuzzer/FuzzedDataProvider.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

namespace {

constexpr int kWidth = 640;
constexpr int kHeight = 480;

// The page as it should be, row by row. A row the input has not written
// holds zeros: it is cleared when first written, so that an input costs
// only the rows it writes.
class Shadow {
public:
    void start() { written_.fill(false); }
    const uint8_t* row(int y) const { return written_[size_t(y)] ? &pixels_[size_t(y) * kWidth] : zeros_.data(); }
    uint8_t* write_row(int y)
    {
        uint8_t* row = &pixels_[size_t(y) * kWidth];
        if (!written_[size_t(y)]) {
            std::fill_n(row, kWidth, uint8_t(0));
            written_[size_t(y)] = true;
        }
        return row;
    }

private:
    std::vector<uint8_t> pixels_ = std::vector<uint8_t>(size_t(kWidth) * kHeight);
    std::array<bool, kHeight> written_ {};
    std::array<uint8_t, kWidth> zeros_ {};
};

bool on_page(int64_t x, int64_t y) { return x >= 0 && y >= 0 && x < kWidth && y < kHeight; }

int64_t image_bytes(int64_t w, int64_t h) { return 4 + h * 4 * ((w + 7) / 8); }

int64_t room_bytes(const std::vector<int16_t>& a, int first)
{
    return first < 0 || size_t(first) >= a.size() ? 0 : int64_t(a.size() - size_t(first)) * 2;
}

uint8_t byte_of(const std::vector<int16_t>& a, int first, int64_t i)
{
    const uint16_t word = uint16_t(a[size_t(first + i / 2)]);
    return uint8_t(i % 2 ? word >> 8 : word & 0xFF);
}

// Row r of the image that starts at element `first`, as colour indices.
void image_row(const std::vector<int16_t>& a, int first, int w, int r, uint8_t* colours)
{
    const int64_t stride = (w + 7) / 8;
    std::fill_n(colours, w, uint8_t(0));
    for (int p = 0; p < 4; ++p)
        for (int64_t b = 0; b < stride; ++b) {
            const uint8_t bits = byte_of(a, first, 4 + (int64_t(r) * 4 + p) * stride + b);
            for (int k = 0; k < 8 && b * 8 + k < w; ++k)
                if (bits & (0x80 >> k))
                    colours[b * 8 + k] |= uint8_t(1 << p);
        }
}

// The pixel rows a step changed in the shadow, checked after the step; the
// whole page is checked after the last step.
struct ChangedRows {
    int top = kHeight, bottom = -1;
    void add(int64_t first, int64_t last)
    {
        top = int(std::min<int64_t>(top, std::max<int64_t>(first, 0)));
        bottom = int(std::max<int64_t>(bottom, std::min<int64_t>(last, kHeight - 1)));
    }
};

// Rows `top` to `bottom` of the page equal those of the shadow.
void require_rows(screen::Runtime& rt, const Shadow& want, int top, int bottom, const char* after)
{
    for (int y = std::max(top, 0); y <= std::min(bottom, kHeight - 1); ++y) {
        const uint8_t* row = rt.display.page().row(y);
        const uint8_t* wanted = want.row(y);
        if (!fuzz::same_bytes(row, wanted, kWidth)) {
            int x = 0;
            while (row[x] == wanted[x])
                ++x;
            FUZZ_REQUIRE(false, std::string("after ") + after + " pixel (" + std::to_string(x) + "," + std::to_string(y)
                                    + ") is " + std::to_string(row[x]) + ", expected " + std::to_string(wanted[x]));
        }
    }
}

// Coordinates mostly about the page's edges, now and then anything at all.
int coordinate(FuzzedDataProvider& in, int extent)
{
    if (in.ConsumeIntegralInRange(0, 7) == 0)
        return in.ConsumeIntegral<int>();
    return in.ConsumeIntegralInRange(-20, extent + 20);
}

// v + d, held within the range of int.
int near(int v, int d)
{
    return int(std::clamp<int64_t>(int64_t(v) + d, std::numeric_limits<int>::min(), std::numeric_limits<int>::max()));
}

int start_element(FuzzedDataProvider& in, size_t size)
{
    switch (in.ConsumeIntegralInRange(0, 3)) {
    case 0: return 0;
    case 1: return in.ConsumeIntegralInRange<int>(-2, int(size) + 2);
    case 2: return int(size) - in.ConsumeIntegralInRange(0, 3);
    default: return in.ConsumeIntegral<int>();
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    FuzzedDataProvider in(data, size);
    fuzz::Session& session = fuzz::Session::fresh();
    session.host.answer = screen::BoxAnswer::Yes; // go on after each refusal
    screen::Runtime& rt = session.rt;
    screen::select_mode_640x480();
    // One shadow for all inputs: a fresh one would cost its allocation.
    static Shadow want;
    want.start();
    // The harness's own copy of an array before a capture, kept for all inputs.
    static std::vector<int16_t> old;
    uint8_t colours[kWidth];

    // Three arrays that the operations share, so a capture can be drawn.
    std::array<std::vector<int16_t>, 3> arrays;
    for (auto& a : arrays) {
        a.resize(in.ConsumeIntegralInRange<size_t>(0, 300));
        for (auto& e : a)
            e = int16_t(0x5A5A);
    }

    try {
        for (int step = 0; step < 24 && in.remaining_bytes() > 0; ++step) {
            int expected_error = 0;
            const char* what = "";
            ChangedRows changed;
            switch (in.ConsumeIntegralInRange(0, 5)) {
            case 0: {
                what = "fill_rect";
                const int x1 = coordinate(in, kWidth), y1 = coordinate(in, kHeight);
                const int x2 = coordinate(in, kWidth), y2 = coordinate(in, kHeight);
                const int colour = in.ConsumeIntegral<int>();
                screen::fill_rect(x1, y1, x2, y2, colour);
                const int64_t left = std::max(std::min(x1, x2), 0), right = std::min(std::max(x1, x2), kWidth - 1);
                for (int64_t y = std::max(std::min(y1, y2), 0); y <= std::min(std::max(y1, y2), kHeight - 1); ++y)
                    if (left <= right)
                        std::fill_n(want.write_row(int(y)) + left, right - left + 1, uint8_t(colour & 15));
                changed.add(std::min(y1, y2), std::max(y1, y2));
                break;
            }
            case 1: {
                what = "pset";
                const int x = coordinate(in, kWidth), y = coordinate(in, kHeight);
                const int colour = in.ConsumeIntegral<int>();
                screen::pset(x, y, colour);
                if (on_page(x, y))
                    want.write_row(y)[x] = uint8_t(colour & 15);
                changed.add(y, y);
                break;
            }
            case 2: {
                what = "point";
                const int x = coordinate(in, kWidth), y = coordinate(in, kHeight);
                const int got = screen::point(x, y);
                FUZZ_REQUIRE(on_page(x, y) ? got == want.row(y)[x] : got == -1, "point gives " + std::to_string(got));
                break;
            }
            case 3: {
                // Small rectangles anywhere, or any two corners.
                what = "capture_image";
                int x1 = coordinate(in, kWidth), y1 = coordinate(in, kHeight), x2, y2;
                if (in.ConsumeBool()) {
                    x2 = near(x1, in.ConsumeIntegralInRange(-40, 40));
                    y2 = near(y1, in.ConsumeIntegralInRange(-40, 40));
                } else {
                    x2 = coordinate(in, kWidth);
                    y2 = coordinate(in, kHeight);
                }
                const int64_t left = std::min(x1, x2), right = std::max(x1, x2);
                const int64_t top = std::min(y1, y2), bottom = std::max(y1, y2);
                const int64_t w = right - left + 1, hgt = bottom - top + 1;
                auto& a = arrays[in.ConsumeIntegralInRange(0, 2)];
                // Now and then an array of just about the size the image needs.
                if (in.ConsumeBool() && on_page(left, top) && on_page(right, bottom)) {
                    const int64_t elements = (image_bytes(w, hgt) + 1) / 2 + in.ConsumeIntegralInRange(-1, 1);
                    a.assign(size_t(std::max<int64_t>(elements, 0)), int16_t(0x5A5A));
                }
                const int first = start_element(in, a.size());
                old.assign(a.begin(), a.end());
                screen::capture_image(x1, y1, x2, y2, a, first);
                if (!on_page(left, top) || !on_page(right, bottom) || room_bytes(a, first) < image_bytes(w, hgt)) {
                    expected_error = 5;
                    FUZZ_REQUIRE(a == old, "a refused capture wrote into the array");
                    break;
                }
                const int64_t last = first + (image_bytes(w, hgt) + 1) / 2; // one past the image
                for (size_t i = 0; i < a.size(); ++i)
                    FUZZ_REQUIRE((int64_t(i) >= first && int64_t(i) < last) || a[i] == old[i],
                                 "capture wrote element " + std::to_string(i) + " outside its image");
                FUZZ_REQUIRE(a[size_t(first)] == w && a[size_t(first) + 1] == hgt, "capture header differs");
                for (int r = 0; r < hgt; ++r) {
                    image_row(a, first, int(w), int(r), colours);
                    FUZZ_REQUIRE(std::memcmp(colours, want.row(int(top + r)) + left, size_t(w)) == 0,
                                 "captured pixel differs from the page");
                }
                break;
            }
            case 4: {
                what = "draw_image";
                auto& a = arrays[in.ConsumeIntegralInRange(0, 2)];
                const int first = start_element(in, a.size());
                const int x = coordinate(in, kWidth), y = coordinate(in, kHeight);
                const auto op = in.PickValueInArray({ screen::DrawOp::Xor, screen::DrawOp::And, screen::DrawOp::Or });
                screen::draw_image(x, y, a, first, op);
                const int64_t room = room_bytes(a, first);
                const int64_t w = room >= 4 ? a[size_t(first)] : 0, hgt = room >= 4 ? a[size_t(first) + 1] : 0;
                if (room < 4 || w <= 0 || hgt <= 0) {
                    // No image there: refused, or (for a zero size) drawing nothing.
                    expected_error = room < 4 || rt.errors.pending() ? 5 : 0;
                    break;
                }
                if (room < image_bytes(w, hgt) || !on_page(x, y) || !on_page(x + w - 1, y + hgt - 1)) {
                    expected_error = 5;
                    break;
                }
                changed.add(y, y + hgt - 1);
                for (int r = 0; r < hgt; ++r) {
                    image_row(a, first, int(w), r, colours);
                    uint8_t* row = want.write_row(y + r) + x;
                    for (int i = 0; i < w; ++i) {
                        uint8_t& p = row[i];
                        const uint8_t c = colours[i];
                        p = op == screen::DrawOp::Xor ? p ^ c : op == screen::DrawOp::And ? p & c : p | c;
                    }
                }
                break;
            }
            case 5: {
                // Arbitrary contents, headers included.
                what = "filling an array";
                auto& a = arrays[in.ConsumeIntegralInRange(0, 2)];
                for (auto& e : a)
                    e = in.ConsumeIntegral<int16_t>();
                if (a.size() >= 2 && in.ConsumeBool()) {
                    a[0] = in.ConsumeIntegralInRange<int16_t>(-1, 40);
                    a[1] = in.ConsumeIntegralInRange<int16_t>(-1, 40);
                }
                break;
            }
            }
            const int raised = rt.errors.pending();
            FUZZ_REQUIRE(raised == expected_error, std::string(what) + " raised error " + std::to_string(raised)
                                                       + ", expected " + std::to_string(expected_error));
            require_rows(rt, want, changed.top, changed.bottom, what);
            if (raised) {
                screen::stop_point();
                FUZZ_REQUIRE(session.host.boxes.size() == 1 && session.host.boxes[0] == raised,
                             "the error box did not show it");
                session.host.boxes.clear();
            }
        }
    } catch (const screen::ProgramEnd&) {
        FUZZ_REQUIRE(false, "the program ended while drawing");
    }
    require_rows(rt, want, 0, kHeight - 1, "the last step");
    fuzz::require_sound_page(rt);
    return 0;
}
