/*
 * Draws the glyph table below into a grid of cells, 16 per row, and records where each glyph
 * landed. rowBits turns each glyph's ten row characters into five-bit masks, and every set bit
 * becomes a dot-by-dot block of opaque white in an image that starts fully transparent. The
 * returned records give the same positions and sizes as the drawn pixels, so the image and its
 * records must come from one call.
 */
#include "datapack/PixelFont.h"

#include <cstring>

namespace datapack {

namespace {

constexpr int GLYPH_WIDTH = 5;
constexpr int GLYPH_HEIGHT = 10;
constexpr int BASELINE = 8;
// Cells per image row; the image height follows from the glyph count, rounded up to whole rows.
constexpr int PER_ROW = 16;
// One transparent pixel between glyphs, so a scaled glyph does not bleed into the next.
constexpr int CELL_WIDTH = GLYPH_WIDTH + 1;
// One transparent row below each glyph as well, so a scaled glyph does not bleed into the one
// beneath.
constexpr int CELL_HEIGHT = GLYPH_HEIGHT + 1;

// Ten rows from the top, one character each: the row's five pixels as a
// number 0 to 31 in the digits 0-9 A-V, the leftmost pixel the highest bit.
// Capitals stand in rows 1 to 7, small letters in rows 3 to 7, descenders
// reach rows 8 and 9.
struct Glyph {
    unsigned short code;
    const char* rows;
};

const Glyph GLYPHS[] = {
    {' ', "0000000000"},  {'!', "0444440400"},  {'"', "0AA0000000"},  {'#', "0AAVAVAA00"},  {'$', "04FKE5U400"},
    {'%', "0OP248J300"},  {'&', "0CIK8LID00"},  {'\'', "0448000000"}, {'(', "0248884200"},  {')', "0842224800"},
    {'*', "004LEL4000"},  {'+', "0044V44000"},  {',', "000000C480"},  {'-', "0000V00000"},  {'.', "000000CC00"},
    {'/', "001248G000"},  {'0', "0EHJLPHE00"},  {'1', "04C4444E00"},  {'2', "0EH1248V00"},  {'3', "0V2421HE00"},
    {'4', "026AIV2200"},  {'5', "0VGU11HE00"},  {'6', "068GUHHE00"},  {'7', "0V12488800"},  {'8', "0EHHEHHE00"},
    {'9', "0EHHF12C00"},  {':', "000CC0CC00"},  {';', "000CC0C480"},  {'<', "0248G84200"},  {'=', "000V0V0000"},
    {'>', "0842124800"},  {'?', "0EH1240400"},  {'@', "0EH1DLLE00"},  {'A', "0EHHVHHH00"},  {'B', "0UHHUHHU00"},
    {'C', "0EHGGGHE00"},  {'D', "0SIHHHIS00"},  {'E', "0VGGUGGV00"},  {'F', "0VGGUGGG00"},  {'G', "0EHGNHHF00"},
    {'H', "0HHHVHHH00"},  {'I', "0E44444E00"},  {'J', "072222IC00"},  {'K', "0HIKOKIH00"},  {'L', "0GGGGGGV00"},
    {'M', "0HRLLHHH00"},  {'N', "0HHPLJHH00"},  {'O', "0EHHHHHE00"},  {'P', "0UHHUGGG00"},  {'Q', "0EHHHLID00"},
    {'R', "0UHHUKIH00"},  {'S', "0FGGE11U00"},  {'T', "0V44444400"},  {'U', "0HHHHHHE00"},  {'V', "0HHHHHA400"},
    {'W', "0HHHLLLA00"},  {'X', "0HHA4AHH00"},  {'Y', "0HHA444400"},  {'Z', "0V1248GV00"},  {'[', "0E88888E00"},
    {'\\', "00G8421000"}, {']', "0E22222E00"},  {'^', "04AH000000"},  {'_', "0000000V00"},  {'`', "0840000000"},
    {'a', "000E1FHF00"},  {'b', "0GGMPHHU00"},  {'c', "000EGGHE00"},  {'d', "011DJHHF00"},  {'e', "000EHVGE00"},
    {'f', "0698S88800"},  {'g', "000FHHHF1E"},  {'h', "0GGMPHHH00"},  {'i', "040C444E00"},  {'j', "02062222IC"},
    {'k', "0GGIKOKI00"},  {'l', "0C44444E00"},  {'m', "000QLLHH00"},  {'n', "000MPHHH00"},  {'o', "000EHHHE00"},
    {'p', "000UHHHUGG"},  {'q', "000FHHHF11"},  {'r', "000MPGGG00"},  {'s', "000EGE1U00"},  {'t', "088S889600"},
    {'u', "000HHHJD00"},  {'v', "000HHHA400"},  {'w', "000HHLLA00"},  {'x', "000HA4AH00"},  {'y', "000HHHHF1E"},
    {'z', "000V248V00"},  {'{', "0244844200"},  {'|', "0444444400"},  {'}', "0844244800"},  {'~', "0008L20000"},
    {0xE4, "0A0E1FHF00"}, {0xF6, "0A0EHHHE00"}, {0xFC, "0A0HHHJD00"}, {0xE5, "4A4E1FHF00"}, {0xC4, "AEHHVHHH00"},
    {0xD6, "AEHHHHHE00"}, {0xDC, "AHHHHHHE00"}, {0xC5, "4EHHVHHH00"}, {0xE9, "024EHVGE00"}, {0xE8, "084EHVGE00"},
    {0xE7, "000EGGHE48"}, {0xF1, "0DIMPHHH00"}, {0xDF, "0CIIMHHM00"},
};

// Maps one row character to its five-bit mask: '0' to '9' give 0 to 9 and 'A' to 'V' give 10 to
// 31.
int rowBits(char c) { return c <= '9' ? c - '0' : c - 'A' + 10; }

} // namespace

game::FontFile rasterisePixelFont(Rgba* image, int dot) {
    const int count = static_cast<int>(sizeof GLYPHS / sizeof GLYPHS[0]);
    // Whole rows, rounded up: 100 glyphs, for instance, would need (100 + 15) / 16 = 7 rows.
    const int rows = (count + PER_ROW - 1) / PER_ROW;
    *image = Rgba(PER_ROW * CELL_WIDTH * dot, rows * CELL_HEIGHT * dot);
    game::FontFile font;
    font.found = true;
    for (int i = 0; i < count; ++i) {
        // Glyph i sits in column i % 16 and row i / 16 of the grid; with dot 2, glyph 17 starts at
        // x 12, y 22.
        const int left = i % PER_ROW * CELL_WIDTH * dot;
        const int top = i / PER_ROW * CELL_HEIGHT * dot;
        for (int y = 0; y < GLYPH_HEIGHT * dot; ++y) {
            // Dividing by dot repeats each source row dot times, so the glyph is enlarged without
            // any smoothing.
            const int bits = rowBits(GLYPHS[i].rows[y / dot]);
            // Column x / dot selects the mask bit 16 >> column, leftmost first; with dot 3, x = 7
            // is column 2 and tests bit 4. Each set pixel gets all four bytes at 255, opaque
            // white, which is already premultiplied.
            for (int x = 0; x < GLYPH_WIDTH * dot; ++x)
                if (bits & (16 >> x / dot))
                    std::memset(&image->pixels[(static_cast<size_t>(top + y) * image->width + left + x) * 4], 0xFF, 4);
        }
        // The baseline is scaled with the glyph, so with dot 2 it lies 16 pixels below the top of
        // the cell.
        font.glyphs.push_back({GLYPHS[i].code, left, top, GLYPH_WIDTH * dot, GLYPH_HEIGHT * dot, BASELINE * dot});
    }
    return font;
}

} // namespace datapack
