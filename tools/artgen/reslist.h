// A small reader of the resource list (res.xml and its fragments) for the
// content tools and their tests: it walks the scopes and yields every
// registered resource with its prefixed id and path, the way the game
// registers them. It is deliberately tolerant and independent of the game's
// own XML reader so the content checks do not need the game's layers.
#pragma once
#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

namespace reslist {

struct Entry {
    std::string scope;  // lower case
    std::string kind;   // image, animimage, imagefont, effect, sound
    std::string id;     // prefix + id, as written (ids are matched without case)
    std::string path;   // prefix + path
    int midhandle = 0, handlex = 0, handley = 0;
    int width = 0, height = 0, frames = 0, animspeed = -1;
    int optional = 0;
};

inline std::string Lower(std::string s) {
    std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return char(std::tolower(c)); });
    return s;
}

struct Tag {
    std::string name;                          // lower case; "/resources" for a closing tag
    std::map<std::string, std::string> attrs;  // lower-case names
};

// Splits a document into its tags (comments, declarations and text skipped).
inline std::vector<Tag> Tags(const std::string& doc) {
    std::vector<Tag> out;
    size_t i = 0;
    while ((i = doc.find('<', i)) != std::string::npos) {
        if (doc.compare(i, 4, "<!--") == 0) {
            size_t e = doc.find("-->", i + 4);
            if (e == std::string::npos) break;
            i = e + 3;
            continue;
        }
        if (doc.compare(i, 2, "<?") == 0 || doc.compare(i, 2, "<!") == 0) {
            size_t e = doc.find('>', i);
            if (e == std::string::npos) break;
            i = e + 1;
            continue;
        }
        size_t j = i + 1;
        Tag t;
        while (j < doc.size() && !std::isspace((unsigned char)doc[j]) && doc[j] != '>' && doc[j] != '/')
            t.name += doc[j++];
        if (t.name.empty() && j < doc.size() && doc[j] == '/') {
            ++j;
            while (j < doc.size() && !std::isspace((unsigned char)doc[j]) && doc[j] != '>') t.name += doc[j++];
            t.name = "/" + t.name;
        }
        t.name = Lower(t.name);
        // Attributes up to the end of the tag.
        while (j < doc.size() && doc[j] != '>') {
            while (j < doc.size() && (std::isspace((unsigned char)doc[j]) || doc[j] == '/')) ++j;
            std::string an;
            while (j < doc.size() && doc[j] != '=' && doc[j] != '>' && !std::isspace((unsigned char)doc[j]) &&
                   doc[j] != '/')
                an += doc[j++];
            while (j < doc.size() && std::isspace((unsigned char)doc[j])) ++j;
            if (j < doc.size() && doc[j] == '=') {
                ++j;
                while (j < doc.size() && std::isspace((unsigned char)doc[j])) ++j;
                char q = j < doc.size() ? doc[j] : '"';
                std::string v;
                if (q == '"' || q == '\'') {
                    ++j;
                    while (j < doc.size() && doc[j] != q) v += doc[j++];
                    if (j < doc.size()) ++j;
                } else {
                    while (j < doc.size() && !std::isspace((unsigned char)doc[j]) && doc[j] != '>') v += doc[j++];
                }
                if (!an.empty()) t.attrs[Lower(an)] = v;
            } else if (!an.empty()) {
                t.attrs[Lower(an)] = "";
            }
        }
        i = j + 1;
        out.push_back(std::move(t));
    }
    return out;
}

inline std::string Attr(const Tag& t, const char* name, const std::string& def = "") {
    auto it = t.attrs.find(name);
    return it == t.attrs.end() ? def : it->second;
}
inline int AttrInt(const Tag& t, const char* name, int def) {
    auto it = t.attrs.find(name);
    return it == t.attrs.end() ? def : std::atoi(it->second.c_str());
}

// Every resource registered by a res.xml document (or a fragment of one).
inline std::vector<Entry> Parse(const std::string& doc) {
    std::vector<Entry> out;
    std::string scope, pathPrefix, idPrefix;
    bool inScope = false;
    for (const Tag& t : Tags(doc)) {
        if (t.name == "resources") {
            inScope = true;
            scope = Lower(Attr(t, "id"));
            pathPrefix.clear();
            idPrefix.clear();
            continue;
        }
        if (t.name == "/resources") {
            inScope = false;
            continue;
        }
        if (!inScope) continue;
        if (t.name == "setdefaults") {
            if (t.attrs.count("path") && Attr(t, "path") != "#NONE#") pathPrefix = Attr(t, "path");
            if (t.attrs.count("idprefix") && Attr(t, "idprefix") != "#NONE#") idPrefix = Attr(t, "idprefix");
            continue;
        }
        static const char* kinds[] = {"image", "animimage", "imagefont", "effect", "sound"};
        if (std::find(std::begin(kinds), std::end(kinds), t.name) == std::end(kinds)) continue;
        Entry e;
        e.scope = scope;
        e.kind = t.name;
        e.id = idPrefix + Attr(t, "id");
        e.path = pathPrefix + Attr(t, "path");
        e.midhandle = AttrInt(t, "midhandle", 0);
        e.handlex = AttrInt(t, "handlex", 0);
        e.handley = AttrInt(t, "handley", 0);
        e.width = AttrInt(t, "width", 0);
        e.height = AttrInt(t, "height", 0);
        e.frames = AttrInt(t, "frames", 0);
        e.animspeed = AttrInt(t, "animspeed", -1);
        e.optional = AttrInt(t, "optional", 0);
        out.push_back(std::move(e));
    }
    return out;
}

inline std::vector<Entry> ParseFile(const std::string& path, bool* ok = nullptr) {
    std::ifstream in(path, std::ios::binary);
    if (ok) *ok = bool(in);
    std::ostringstream ss;
    ss << in.rdbuf();
    return Parse(ss.str());
}

}  // namespace reslist
