// ri-import SOURCE SONGS_FOLDER [--name NAME] [--lead TRACK]
#include <cstdio>
#include <cstring>
#include <string>

#include "import/importer.h"

int main(int argc, char** argv) {
    std::string source, songs;
    songimport::ImportOptions o;
    for (int i = 1; i < argc; ++i) {
        std::string a = argv[i];
        // Matches either "--flag VALUE", taking the next argument and moving i past it, or
        // "--flag=VALUE"; for "--lead=bass", n is 6, the first 7 characters equal "--lead=" and
        // out becomes "bass". A bare flag as the last argument matches neither and ends as an
        // unknown option.
        auto value = [&](const char* flag, std::string& out) {
            size_t n = std::strlen(flag);
            if (a == flag && i + 1 < argc) {
                out = argv[++i];
                return true;
            }
            if (a.compare(0, n + 1, std::string(flag) + "=") == 0) {
                out = a.substr(n + 1);
                return true;
            }
            return false;
        };
        if (value("--name", o.name) || value("--lead", o.lead) || value("--soundfont", o.soundFont)) continue;
        if (!a.empty() && a[0] == '-') {
            std::fprintf(stderr, "ri-import: unknown option %s\n", a.c_str());
            return 2;
        }
        // A third positional argument empties both paths and ends the loop, so the usage message
        // below is printed.
        if (source.empty())
            source = a;
        else if (songs.empty())
            songs = a;
        else
            source.clear(), songs.clear(), i = argc;
    }
    if (source.empty() || songs.empty()) {
        std::fprintf(stderr, "usage: ri-import SOURCE SONGS_FOLDER [--name NAME] [--lead TRACK]\n");
        return 2;
    }
    songimport::ImportResult r = songimport::Import(source, songs, o);
    if (!r.ok) {
        std::fprintf(stderr, "ri-import: %s\n", r.reason.c_str());
        return 1;
    }
    // On success stdout carries the new folder on its first line, then any notes.
    std::printf("%s\n", r.folder.c_str());
    if (!r.notes.empty()) std::printf("%s\n", r.notes.c_str());
    return 0;
}
