// Zipped song folders. The archive's table is checked whole before a byte
// is written: every entry must stay inside the folder it unpacks into, and
// the sizes it declares must stay within limits; while unpacking, an entry
// that gives more than it declared is cut off and the import fails.
#include <unistd.h>
#include <zip.h>

#include <algorithm>
#include <atomic>
#include <filesystem>
#include <fstream>
#include <set>

#include "import/importer.h"
#include "import/stems.h"

namespace fs = std::filesystem;

namespace songimport {

namespace {

// Each entry's declared size is held to 1 GiB and the sum of all entries to 4 GiB.
constexpr uint64_t kMaxEntryBytes = 1ull << 30;  // one stem of an hour and more
constexpr uint64_t kMaxTotalBytes = 4ull << 30;
constexpr int64_t kMaxEntries = 20000;

// An entry's name as a relative path that cannot leave its folder; "" when it
// would (absolute, "..", a drive letter) or names nothing.
std::string SafeEntryPath(const std::string& name) {
    // Backslashes become slashes, so names written with Windows separators are checked the same
    // way.
    std::string n = name;
    for (char& c : n)
        if (c == '\\') c = '/';
    // A leading '/' or a second character of ':' (as in "C:") is refused.
    if (n.empty() || n[0] == '/' || (n.size() > 1 && n[1] == ':')) return "";
    std::string out, part;
    size_t start = 0;
    // Using <= lets the segment after the last slash be examined too. Empty parts and "." are
    // dropped, while ".." or any control character refuses the whole name: "a/./b//c.ogg" gives
    // "a/b/c.ogg" and "a/../b" gives "".
    while (start <= n.size()) {
        size_t end = n.find('/', start);
        if (end == std::string::npos) end = n.size();
        part = n.substr(start, end - start);
        if (part == "..") return "";
        if (!part.empty() && part != ".") {
            for (char c : part)
                if (static_cast<unsigned char>(c) < 0x20) return "";
            out += (out.empty() ? "" : "/") + part;
        }
        start = end + 1;
    }
    return out;
}

struct ZipCloser {
    zip_t* z;
    ~ZipCloser() {
        // zip_discard closes the archive without writing anything back to it.
        if (z) zip_discard(z);
    }
};

struct Unpacked {
    fs::path dir;
    // The scratch folder is removed on every return from ImportZip, whether the import succeeded
    // or failed.
    ~Unpacked() {
        std::error_code ec;
        if (!dir.empty()) fs::remove_all(dir, ec);
    }
};

// The folders under root that hold a chart, shallowest first.
void FindSongFolders(const fs::path& root, std::vector<fs::path>& out) {
    std::error_code ec;
    std::set<std::string> seen;
    for (fs::recursive_directory_iterator it(root, ec), end; !ec && it != end; it.increment(ec)) {
        std::error_code e2;
        if (!it->is_regular_file(e2)) continue;
        std::string name = it->path().filename().string();
        for (char& c : name) c = char(std::tolower(static_cast<unsigned char>(c)));
        // The chart name is compared without regard to case, and the set keeps a folder only once
        // when it holds both notes.mid and notes.chart.
        if (name != "notes.mid" && name != "notes.chart") continue;
        if (seen.insert(it->path().parent_path().string()).second) out.push_back(it->path().parent_path());
    }
    // Path ordering puts a parent folder before its subfolders.
    std::sort(out.begin(), out.end());
}

}  // namespace

ImportResult ImportZip(const std::string& zipPath, const std::string& songsFolder, const ImportOptions& o) {
    ImportResult r;
    int err = 0;
    ZipCloser z{zip_open(zipPath.c_str(), ZIP_RDONLY, &err)};
    if (!z.z) {
        zip_error_t ze;
        zip_error_init_with_code(&ze, err);
        r.reason = fs::path(zipPath).filename().string() + " is not a readable .zip (" + zip_error_strerror(&ze) + ")";
        zip_error_fini(&ze);
        return r;
    }
    const zip_int64_t count = zip_get_num_entries(z.z, 0);
    if (count <= 0) {
        r.reason = "the .zip is empty";
        return r;
    }
    if (count > kMaxEntries) {
        r.reason = "the .zip has too many entries (" + std::to_string(count) + ")";
        return r;
    }
    struct Entry {
        zip_uint64_t index;
        std::string path;
        uint64_t size;
    };
    std::vector<Entry> entries;
    uint64_t total = 0;
    for (zip_int64_t i = 0; i < count; ++i) {
        zip_stat_t st;
        if (zip_stat_index(z.z, zip_uint64_t(i), 0, &st) != 0 || !(st.valid & ZIP_STAT_NAME)) {
            r.reason = "the .zip's table cannot be read";
            return r;
        }
        std::string name = st.name;
        std::string path = SafeEntryPath(name);
        if (path.empty()) {
            // An empty result is told apart from an escape by appending "x": "./" or "dir/./" then
            // gives a valid path and is skipped, while "../" stays empty and is refused. A bare
            // "/" is let through.
            if (SafeEntryPath(name + "x").empty() && name != "./" && name != "/") {
                r.reason = "the .zip has an entry outside its folder: " + name;
                return r;
            }
            continue;
        }
        // Folder entries are skipped; their folders are created when the files inside them are
        // unpacked.
        if (!name.empty() && (name.back() == '/' || name.back() == '\\')) continue;  // a folder
        // An entry with no declared size counts as too large, so it is refused.
        uint64_t size = (st.valid & ZIP_STAT_SIZE) ? st.size : kMaxEntryBytes + 1;
        if (size > kMaxEntryBytes) {
            r.reason = "the .zip has an entry too large to unpack: " + path;
            return r;
        }
        // The check uses declared sizes: five 900 MB stems add up to 4.5 GB and are refused before
        // anything is written.
        total += size;
        if (total > kMaxTotalBytes) {
            r.reason = "the .zip unpacks to more than " + std::to_string(kMaxTotalBytes >> 30) + " GB";
            return r;
        }
        entries.push_back({zip_uint64_t(i), path, size});
    }

    fs::path songs(songsFolder);
    std::error_code ec;
    fs::create_directories(songs, ec);
    static std::atomic<unsigned> serial{0};
    Unpacked unpacked;
    // The process id together with a counter gives each import its own hidden folder, even with
    // several imports at once.
    unpacked.dir = songs / (".unzip-" + std::to_string(::getpid()) + "-" + std::to_string(++serial));
    fs::remove_all(unpacked.dir, ec);
    // create_directories reports false for a folder that already exists, which is why leftovers
    // are removed just before.
    if (!fs::create_directories(unpacked.dir, ec)) {
        r.reason = "cannot write in the songs folder " + songsFolder;
        return r;
    }
    // Unpacked one level down, in a folder named after the archive: a song
    // at the archive's top is then a folder of that name.
    std::string rootName = SafeFolderName(fs::path(zipPath).stem().string());
    // "song" is used when the archive's name cleans up to nothing.
    const fs::path root = unpacked.dir / (rootName.empty() ? std::string("song") : rootName);
    std::vector<char> buf(1 << 16);
    uint64_t done = 0;
    for (const Entry& e : entries) {
        // Unpacking takes the first 30% of the progress bar, measured in declared bytes; the max
        // avoids dividing by zero when every entry is empty.
        if (o.progress) o.progress(0.3f * float(done) / float(std::max<uint64_t>(total, 1)), "unpacking");
        fs::path out = root / e.path;
        fs::create_directories(out.parent_path(), ec);
        zip_file_t* zf = zip_fopen_index(z.z, e.index, 0);
        std::ofstream f(out, std::ios::binary | std::ios::trunc);
        if (!zf || !f) {
            if (zf) zip_fclose(zf);
            r.reason = "cannot unpack " + e.path;
            return r;
        }
        uint64_t written = 0;
        bool ok = true;
        for (;;) {
            zip_int64_t n = zip_fread(zf, buf.data(), buf.size());
            if (n < 0) ok = false;
            if (n <= 0) break;
            written += uint64_t(n);
            // The chunk that goes past the declared size is not written, and the entry fails.
            if (written > e.size) {
                ok = false;
                break;
            }
            f.write(buf.data(), std::streamsize(n));
        }
        zip_fclose(zf);
        f.close();
        // Checking !f after close also catches write errors, including a file that could not be
        // created because its folder was not made.
        if (!ok || !f) {
            r.reason = "cannot unpack " + e.path + " (the .zip is damaged)";
            return r;
        }
        done += e.size;
    }

    std::vector<fs::path> folders;
    FindSongFolders(root, folders);
    if (folders.empty()) {
        r.reason = "the .zip holds no song folder (no notes.mid or notes.chart)";
        return r;
    }
    std::string failed;
    int imported = 0;
    for (size_t i = 0; i < folders.size(); ++i) {
        ImportOptions one = o;
        // A name given for the import is kept only when the archive holds a single song.
        if (folders.size() > 1) one.name.clear();
        // Song i of n maps its own 0–1 progress to 0.3 + 0.7·(i+f)/n, so the second of four songs
        // at half-way shows 0.5625.
        one.progress = [&](float f, const std::string& what) {
            if (o.progress) o.progress(0.3f + 0.7f * (float(i) + f) / float(folders.size()), what);
        };
        ImportResult each = Import(folders[i].string(), songsFolder, one);
        const std::string label = folders[i].filename().string();
        if (each.ok) {
            ++imported;
            // The first song that imports gives the result its name and folder.
            if (r.name.empty()) r.name = each.name, r.folder = each.folder;
            r.notes += (r.notes.empty() ? "" : "\n") + each.name + ": " + each.notes;
        } else {
            failed += (failed.empty() ? "" : "; ") + label + ": " + each.reason;
        }
    }
    r.ok = imported > 0;
    if (!r.ok) {
        r.reason = failed;
    } else if (!failed.empty()) {
        r.notes += "\nnot imported: " + failed;
    }
    // The notes name each imported folder; a single song keeps the old form.
    if (imported == 1 && failed.empty()) r.notes = r.notes.substr(r.name.size() + 2);
    return r;
}

}  // namespace songimport
