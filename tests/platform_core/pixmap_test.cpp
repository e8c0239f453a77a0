#include <gtest/gtest.h>
#include <png.h>
#include <zlib.h>

#include <csetjmp>

#include "platform/pixmap.h"
#include "platform/stream.h"

namespace {

// Writes a PNG with libpng's classic API, so the decoder meets the colour types,
// depths and interlacing that our own encoder never produces.
struct PngShape {
    int width, height, colorType, bitDepth;
    bool interlaced;
    std::vector<std::vector<uint8_t>> rows;  // packed as libpng wants them
    std::vector<png_color> palette;
    std::vector<uint8_t> trns;
};

void AppendBytes(png_structp png, png_bytep data, png_size_t n) {
    auto* out = static_cast<std::vector<uint8_t>*>(png_get_io_ptr(png));
    out->insert(out->end(), data, data + n);
}

std::vector<uint8_t> WritePng(const PngShape& s) {
    std::vector<uint8_t> out;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        return {};
    }
    png_set_write_fn(png, &out, AppendBytes, nullptr);
    png_set_IHDR(png, info, s.width, s.height, s.bitDepth, s.colorType,
                 s.interlaced ? PNG_INTERLACE_ADAM7 : PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
                 PNG_FILTER_TYPE_DEFAULT);
    if (!s.palette.empty()) png_set_PLTE(png, info, s.palette.data(), int(s.palette.size()));
    if (!s.trns.empty()) png_set_tRNS(png, info, s.trns.data(), int(s.trns.size()), nullptr);
    png_write_info(png, info);
    std::vector<png_bytep> rows;
    for (auto& r : s.rows) rows.push_back(const_cast<png_bytep>(r.data()));
    png_write_image(png, rows.data());
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    return out;
}

TEST(Png, EncodeDecodeRoundTripKeepsEveryChannel) {
    plat::Pixmap pm(5, 3);
    for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 5; ++x) pm.At(x, y) = plat::Argb(x * 60, y * 100, 255 - x * 50, 17 * x + y);
    std::vector<uint8_t> png;
    ASSERT_TRUE(plat::EncodePng(pm, png));
    plat::PixmapRef back = plat::DecodePng(png.data(), png.size());
    ASSERT_TRUE(back);
    EXPECT_EQ(back->width, 5);
    EXPECT_EQ(back->height, 3);
    EXPECT_EQ(back->pixels, pm.pixels);
}

struct FormatCase {
    const char* name;
    PngShape shape;
    std::vector<uint32_t> expect;  // ARGB, row by row
};

class PngFormats : public testing::TestWithParam<FormatCase> {};

TEST_P(PngFormats, DecodeToArgb) {
    const FormatCase& c = GetParam();
    std::vector<uint8_t> bytes = WritePng(c.shape);
    ASSERT_FALSE(bytes.empty());
    plat::PixmapRef pm = plat::DecodePng(bytes.data(), bytes.size());
    ASSERT_TRUE(pm);
    ASSERT_EQ(pm->width, c.shape.width);
    ASSERT_EQ(pm->height, c.shape.height);
    EXPECT_EQ(pm->pixels, c.expect);
}

const uint32_t W = 0xFFFFFFFF, K = 0xFF000000;

INSTANTIATE_TEST_SUITE_P(
    Cases, PngFormats,
    testing::Values(
        FormatCase{"grey8", {2, 1, PNG_COLOR_TYPE_GRAY, 8, false, {{0x00, 0x80}}, {}, {}}, {K, 0xFF808080}},
        FormatCase{"grey1_packed", {3, 1, PNG_COLOR_TYPE_GRAY, 1, false, {{0xA0}}, {}, {}}, {W, K, W}},
        FormatCase{
            "grey16", {2, 1, PNG_COLOR_TYPE_GRAY, 16, false, {{0xFF, 0xFF, 0x80, 0x7F}}, {}, {}}, {W, 0xFF808080}},
        FormatCase{"grey_alpha", {1, 1, PNG_COLOR_TYPE_GRAY_ALPHA, 8, false, {{0xFF, 0x40}}, {}, {}}, {0x40FFFFFF}},
        FormatCase{"palette_with_transparency",
                   {3, 1, PNG_COLOR_TYPE_PALETTE, 8, false, {{0, 1, 2}}, {{255, 0, 0}, {0, 255, 0}, {0, 0, 255}}, {0}},
                   {0x00FF0000, 0xFF00FF00, 0xFF0000FF}},
        FormatCase{"palette4",
                   {2, 1, PNG_COLOR_TYPE_PALETTE, 4, false, {{0x10}}, {{9, 9, 9}, {1, 2, 3}}, {}},
                   {0xFF010203, 0xFF090909}},
        FormatCase{"rgb16",
                   {1, 1, PNG_COLOR_TYPE_RGB, 16, false, {{0xFF, 0xFF, 0x00, 0x00, 0x80, 0x80}}, {}, {}},
                   {0xFFFF0080}},
        FormatCase{"rgba_interlaced",
                   {3,
                    3,
                    PNG_COLOR_TYPE_RGBA,
                    8,
                    true,
                    {{1, 2, 3, 255, 4, 5, 6, 255, 7, 8, 9, 0},
                     {10, 11, 12, 128, 13, 14, 15, 255, 16, 17, 18, 255},
                     {19, 20, 21, 255, 22, 23, 24, 255, 25, 26, 27, 255}},
                    {},
                    {}},
                   {0xFF010203, 0xFF040506, 0x00070809, 0x800A0B0C, 0xFF0D0E0F, 0xFF101112, 0xFF131415, 0xFF161718,
                    0xFF191A1B}}),
    [](const testing::TestParamInfo<FormatCase>& i) { return std::string(i.param.name); });

TEST(Png, GarbageAndTruncatedInputGiveNull) {
    plat::Pixmap pm(8, 8, 0xFF336699);
    std::vector<uint8_t> good;
    ASSERT_TRUE(plat::EncodePng(pm, good));
    const std::vector<uint8_t> garbage(100, 0x5A);
    EXPECT_FALSE(plat::DecodePng(garbage.data(), garbage.size()));
    EXPECT_FALSE(plat::DecodePng(nullptr, 0));
    EXPECT_FALSE(plat::DecodePng(good.data(), 8));  // the signature alone
    EXPECT_FALSE(plat::DecodePng(good.data(), good.size() / 2));
    std::vector<uint8_t> flipped = good;
    flipped[flipped.size() / 2] ^= 0xFF;  // a corrupt data chunk (CRC mismatch)
    EXPECT_FALSE(plat::DecodePng(flipped.data(), flipped.size()));
    // A chunk after the header that claims 1.9 GB in a file of a hundred bytes.
    std::vector<uint8_t> lying(good.begin(), good.begin() + 33);
    const uint8_t chunk[] = {0x73, 0x73, 0x73, 0x73, 's', 'P', 'L', 'T', 0x00, 0x01};
    lying.insert(lying.end(), std::begin(chunk), std::end(chunk));
    lying.insert(lying.end(), good.begin() + 33, good.end());
    EXPECT_FALSE(plat::DecodePng(lying.data(), lying.size()));
    plat::MemoryStream s(good);
    EXPECT_TRUE(plat::DecodePng(s));
}

TEST(Png, HugeDeclaredSizeIsRefused) {
    plat::Pixmap pm(1, 1, 0xFFFFFFFF);
    std::vector<uint8_t> png;
    ASSERT_TRUE(plat::EncodePng(pm, png));
    // Patch the header to claim 60000 x 60000 (CRC fixed up so only the size is wrong).
    png[16] = 0;
    png[17] = 0;
    png[18] = 0xEA;
    png[19] = 0x60;
    png[20] = 0;
    png[21] = 0;
    png[22] = 0xEA;
    png[23] = 0x60;
    uint32_t crc = uint32_t(crc32(0, png.data() + 12, 17));
    png[29] = uint8_t(crc >> 24);
    png[30] = uint8_t(crc >> 16);
    png[31] = uint8_t(crc >> 8);
    png[32] = uint8_t(crc);
    EXPECT_FALSE(plat::DecodePng(png.data(), png.size()));
}

// Bringing a larger copy down (3x to 2x, 3x to 2.4x, or by a factor that
// leaves the picture ending inside a pixel).
TEST(Pixmap, ShrinkPixels) {
    using plat::Argb;
    using plat::ShrinkPixels;
    const uint32_t red = Argb(255, 200, 0, 0), clear = Argb(0, 0, 0, 0), blue = Argb(255, 0, 0, 200);
    const uint32_t halfRed = Argb(128, 200, 0, 0);
    // A flat colour, opaque or not, stays exactly itself to the border.
    const struct {
        int sw, sh, dw, dh;
        double by;
    } sizes[] = {{3, 3, 2, 2, 0}, {15, 5, 12, 4, 0.8}, {9, 9, 3, 3, 0}, {2, 1, 2, 1, 0}};
    for (const auto& z : sizes)
        for (uint32_t colour : {red, halfRed}) {
            SCOPED_TRACE(std::to_string(z.sw) + " to " + std::to_string(z.dw));
            std::vector<uint32_t> out;
            ShrinkPixels(std::vector<uint32_t>(size_t(z.sw * z.sh), colour), z.sw, z.sh, z.dw, z.dh, out, z.by);
            EXPECT_EQ(out, std::vector<uint32_t>(size_t(z.dw * z.dh), colour));
        }
    // A red disc on clear: wherever anything is left, it is the disc's own
    // red (no dark fringe), and the middle stays opaque.
    {
        const int n = 30;
        std::vector<uint32_t> disc(n * n, clear), out;
        for (int y = 0; y < n; ++y)
            for (int x = 0; x < n; ++x)
                if ((x - 14.5) * (x - 14.5) + (y - 14.5) * (y - 14.5) < 100) disc[size_t(y * n + x)] = red;
        ShrinkPixels(disc, n, n, 24, 24, out);
        for (uint32_t p : out)
            if (p >> 24) EXPECT_EQ(p & 0xFFFFFFu, red & 0xFFFFFFu);
        EXPECT_EQ(out[12 * 24 + 12], red);
        EXPECT_EQ(out[0], clear);
    }
    // A hard edge (red | blue, at 3x) stays hard at 2.4x: pure colours from
    // a pixel away from it (the filter's overshoot there is a step or two).
    {
        std::vector<uint32_t> edge(30 * 3), out;
        for (int y = 0; y < 3; ++y)
            for (int x = 0; x < 30; ++x) edge[size_t(y * 30 + x)] = x < 15 ? red : blue;
        ShrinkPixels(edge, 30, 3, 24, 3, out, 0.8);  // the edge falls at 12 in out
        for (int x = 0; x < 24; ++x) {
            if (x == 11 || x == 12) continue;
            const uint32_t p = out[size_t(24 + x)];
            const bool left = x < 12;
            EXPECT_EQ(p >> 24, 255u) << x;
            EXPECT_NEAR(plat::PixR(p), left ? 200 : 0, 2) << x;
            EXPECT_NEAR(plat::PixB(p), left ? 0 : 200, 2) << x;
        }
        // The two pixels at the edge share it.
        EXPECT_GT(plat::PixR(out[24 + 11]), plat::PixB(out[24 + 11]));
        EXPECT_GT(plat::PixB(out[24 + 12]), plat::PixR(out[24 + 12]));
    }
    // Halved (3x2 to 1.5x1), the picture ends in the middle of out's second
    // pixel: half covered; room beyond it stays clear.
    {
        std::vector<uint32_t> out;
        ShrinkPixels(std::vector<uint32_t>(6, red), 3, 2, 3, 1, out, 0.5);
        EXPECT_EQ(out, (std::vector<uint32_t>{red, halfRed, clear}));
    }
    std::vector<uint32_t> out{1, 2, 3};
    ShrinkPixels(std::vector<uint32_t>(5, red), 3, 3, 2, 2, out);  // not 3 x 3: nothing read
    EXPECT_EQ(out, std::vector<uint32_t>(4, 0u));
    ShrinkPixels(std::vector<uint32_t>(4, red), 2, 2, 3, 3, out);  // never larger
    EXPECT_EQ(out, std::vector<uint32_t>(9, 0u));
}

// A picture read a row at a time gives the rows the whole decode gives, and
// a file cut short stops with a null row, never a crash; brought down as it
// is read, it is what the whole picture brought down is.
TEST(Pixmap, PngReadARowAtATime) {
    plat::Pixmap pm(37, 23);
    for (int y = 0; y < pm.height; ++y)
        for (int x = 0; x < pm.width; ++x) pm.At(x, y) = plat::Argb((x * 7 + y) & 255, x * 6, y * 11, (x ^ y) * 5);
    std::vector<uint8_t> png;
    ASSERT_TRUE(plat::EncodePng(pm, png));
    {
        plat::PngRows rows(png.data(), png.size());
        ASSERT_TRUE(rows.Ok());
        ASSERT_EQ(rows.Width(), 37);
        ASSERT_EQ(rows.Height(), 23);
        for (int y = 0; y < 23; ++y) {
            const uint32_t* row = rows.Next();
            ASSERT_TRUE(row);
            EXPECT_TRUE(std::equal(row, row + 37, &pm.pixels[size_t(y) * 37])) << y;
        }
        EXPECT_FALSE(rows.Next());
    }
    {
        std::vector<uint32_t> whole, streamed;
        plat::ShrinkPixels(pm.pixels, 37, 23, 30, 19, whole, 0.8);
        plat::PngRows rows(png.data(), png.size());
        EXPECT_TRUE(plat::ShrinkRows(37, 23, 30, 19, streamed, 0.8, [&](int) { return rows.Next(); }));
        EXPECT_EQ(streamed, whole);
    }
    for (size_t cut : {png.size() / 2, size_t(60), size_t(8), size_t(3)}) {
        SCOPED_TRACE(cut);
        plat::PngRows rows(png.data(), cut);
        int got = 0;
        while (rows.Ok() && rows.Next()) ++got;
        EXPECT_LT(got, 23);
        std::vector<uint32_t> out;
        plat::PngRows again(png.data(), cut);
        if (again.Ok()) {
            EXPECT_FALSE(plat::ShrinkRows(37, 23, 30, 19, out, 0.8, [&](int) { return again.Next(); }));
            EXPECT_EQ(out, std::vector<uint32_t>(30 * 19, 0u));
        }
    }
}

TEST(Pixmap, CopyClipsAndFillsOutsideWithTransparentBlack) {
    plat::Pixmap pm(3, 2);
    for (int i = 0; i < 6; ++i) pm.pixels[size_t(i)] = 0xFF000000u + uint32_t(i);
    plat::PixmapRef c = pm.Copy(1, -1, 3, 2);
    ASSERT_EQ(c->width, 3);
    ASSERT_EQ(c->height, 2);
    EXPECT_EQ(c->pixels, (std::vector<uint32_t>{0, 0, 0, 0xFF000001, 0xFF000002, 0}));
}

unsigned g_releasedId = 0, g_releasedGen = 0;
void RecordRelease(unsigned id, unsigned gen) {
    g_releasedId = id;
    g_releasedGen = gen;
}

TEST(Pixmap, ReleaseHookSeesUploadedTexturesOnly) {
    plat::SetTextureReleaseHook(RecordRelease);
    { plat::Pixmap never(2, 2); }
    EXPECT_EQ(g_releasedId, 0u);
    {
        plat::Pixmap uploaded(2, 2);
        uploaded.texId = 42;
        uploaded.texGen = 3;
    }
    EXPECT_EQ(g_releasedId, 42u);
    EXPECT_EQ(g_releasedGen, 3u);
    plat::SetTextureReleaseHook(nullptr);
}

}  // namespace
