#include "platform/text.h"

#include <cxxabi.h>

#include <cstdlib>

namespace plat {

namespace {

constexpr char32_t kReplacement = 0xFFFD;

void Put16(std::u16string& out, char32_t cp) {
    if (cp < 0x10000) {
        out.push_back(char16_t(cp));
    } else {
        cp -= 0x10000;
        out.push_back(char16_t(0xD800 + (cp >> 10)));
        out.push_back(char16_t(0xDC00 + (cp & 0x3FF)));
    }
}

void Put8(std::string& out, char32_t cp) {
    if (cp < 0x80) {
        out.push_back(char(cp));
    } else if (cp < 0x800) {
        out.push_back(char(0xC0 | (cp >> 6)));
        out.push_back(char(0x80 | (cp & 0x3F)));
    } else if (cp < 0x10000) {
        out.push_back(char(0xE0 | (cp >> 12)));
        out.push_back(char(0x80 | ((cp >> 6) & 0x3F)));
        out.push_back(char(0x80 | (cp & 0x3F)));
    } else {
        out.push_back(char(0xF0 | (cp >> 18)));
        out.push_back(char(0x80 | ((cp >> 12) & 0x3F)));
        out.push_back(char(0x80 | ((cp >> 6) & 0x3F)));
        out.push_back(char(0x80 | (cp & 0x3F)));
    }
}

}  // namespace

std::u16string Utf8To16(const std::string& s) {
    std::u16string out;
    out.reserve(s.size());
    const size_t n = s.size();
    size_t i = 0;
    while (i < n) {
        const unsigned char c = (unsigned char)s[i];
        if (c < 0x80) {
            out.push_back(char16_t(c));
            ++i;
            continue;
        }
        int len = 0;
        char32_t cp = 0, min = 0;
        if (c >= 0xC2 && c <= 0xDF) {
            len = 2;
            cp = c & 0x1F;
            min = 0x80;
        } else if (c >= 0xE0 && c <= 0xEF) {
            len = 3;
            cp = c & 0x0F;
            min = 0x800;
        } else if (c >= 0xF0 && c <= 0xF4) {
            len = 4;
            cp = c & 0x07;
            min = 0x10000;
        }
        if (len == 0) {  // stray continuation byte or a lead byte that is never valid
            out.push_back(char16_t(kReplacement));
            ++i;
            continue;
        }
        // Consume as many continuation bytes as fit; a broken sequence becomes one
        // replacement character and decoding resumes at the offending byte.
        int k = 1;
        while (k < len && i + k < n && ((unsigned char)s[i + k] & 0xC0) == 0x80) {
            cp = (cp << 6) | ((unsigned char)s[i + k] & 0x3F);
            ++k;
        }
        if (k < len || cp < min || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) {
            out.push_back(char16_t(kReplacement));
            i += k;
            continue;
        }
        Put16(out, cp);
        i += len;
    }
    return out;
}

std::string Utf16To8(const std::u16string& s) {
    std::string out;
    out.reserve(s.size());
    const size_t n = s.size();
    for (size_t i = 0; i < n; ++i) {
        char32_t c = s[i];
        if (c >= 0xD800 && c <= 0xDBFF) {
            if (i + 1 < n && s[i + 1] >= 0xDC00 && s[i + 1] <= 0xDFFF) {
                c = 0x10000 + ((c - 0xD800) << 10) + (char32_t(s[i + 1]) - 0xDC00);
                ++i;
            } else {
                c = kReplacement;
            }
        } else if (c >= 0xDC00 && c <= 0xDFFF) {
            c = kReplacement;  // lone low surrogate
        }
        Put8(out, c);
    }
    return out;
}

std::string ToLower(std::string s) {
    for (char& c : s)
        if (c >= 'A' && c <= 'Z') c = char(c - 'A' + 'a');
    return s;
}

std::u16string ToLower16(std::u16string s) {
    for (char16_t& c : s)
        if (c >= u'A' && c <= u'Z') c = char16_t(c - u'A' + u'a');
    return s;
}

std::string DemangledTypeName(const std::type_info& ti) {
    int status = 0;
    char* raw = abi::__cxa_demangle(ti.name(), nullptr, nullptr, &status);
    std::string full = (status == 0 && raw) ? raw : ti.name();
    std::free(raw);
    // Drop template arguments, then every enclosing namespace or class.
    std::string noArgs;
    int depth = 0;
    for (char c : full) {
        if (c == '<')
            ++depth;
        else if (c == '>') {
            if (depth > 0) --depth;
        } else if (depth == 0)
            noArgs.push_back(c);
    }
    size_t p = noArgs.rfind("::");
    return p == std::string::npos ? noArgs : noArgs.substr(p + 2);
}

}  // namespace plat
