/*
 * Reads files whole, Base64-encodes bytes for data: URIs, and rasterises SVG by writing it to disk
 * and then running rsvg-convert through the shell with both paths quoted.
 */
#include "files.h"

#include <cstdlib>
#include <fstream>
#include <sstream>

namespace art {

std::string ReadFile(const std::filesystem::path& p, bool* ok) {
    std::ifstream in(p, std::ios::binary);
    if (ok) *ok = bool(in);
    std::ostringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

std::string Base64(const std::string& in) {
    static const char* t = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string out;
    size_t i = 0;
    // Each full 3-byte group packs into 24 bits and yields 4 characters. With 5 bytes, for
    // example, one group is encoded here, and the two-byte tail below adds 3 characters and one
    // '='.
    for (; i + 2 < in.size(); i += 3) {
        unsigned v = (unsigned char)in[i] << 16 | (unsigned char)in[i + 1] << 8 | (unsigned char)in[i + 2];
        out += {t[v >> 18 & 63], t[v >> 12 & 63], t[v >> 6 & 63], t[v & 63]};
    }
    if (i + 1 == in.size()) {
        unsigned v = (unsigned char)in[i] << 16;
        out += {t[v >> 18 & 63], t[v >> 12 & 63], '=', '='};
    } else if (i + 2 == in.size()) {
        unsigned v = (unsigned char)in[i] << 16 | (unsigned char)in[i + 1] << 8;
        out += {t[v >> 18 & 63], t[v >> 12 & 63], t[v >> 6 & 63], '='};
    }
    return out;
}

std::string ShellQuote(const std::filesystem::path& p) {
    std::string s = "'";
    // A quote inside the path closes the string, adds an escaped quote and reopens it, so it's
    // becomes 'it'\''s'.
    for (char c : p.string()) s += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return s + "'";
}

bool RenderSvg(const std::string& svg, const std::filesystem::path& svgPath, const std::filesystem::path& png) {
    {
        std::ofstream out(svgPath, std::ios::binary);
        out << svg;
    }
    std::string cmd = "rsvg-convert -o " + ShellQuote(png) + " " + ShellQuote(svgPath);
    return std::system(cmd.c_str()) == 0;
}

}  // namespace art
