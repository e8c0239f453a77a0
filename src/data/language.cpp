/*
 * Handles language choice and switching: the fixed table of languages, the mapping from locale
 * names and environment variables to a code, string table loading, and the notice of a change.
 * Load sets loaded. Change calls Load, then increments epoch, sets the window title, reloads the
 * language pictures, drops layer caches and calls each listener registered through Listen, in
 * handle order.
 */
#include "data/language.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <map>

#include "data/resources.h"
#include "data/strings.h"
#include "platform/display.h"
#include "platform/gfx.h"
#include "platform/stream.h"
#include "platform/text.h"

namespace lang {

namespace {

std::string loaded = "en";
uint32_t epoch = 0;
// Handles start at 1 and only grow, so one is never given out twice.
int nextHandle = 1;
// Never destroyed: a screen that is a global may stop listening while the
// program's statics are being torn down.
std::map<int, std::function<void()>>& Listeners() {
    static auto* listeners = new std::map<int, std::function<void()>>;
    return *listeners;
}

std::string Lower(std::string s) {
    for (char& c : s) c = char(std::tolower(static_cast<unsigned char>(c)));
    return s;
}

}  // namespace

const std::vector<Language>& All() {
    static const std::vector<Language> all = {
        {"en", "English", "StringE.dat"},           {"de", "Deutsch", "String_de.dat"},
        {"fr", "Français", "String_fr.dat"},        {"es", "Español", "String_es.dat"},
        {"pt-BR", "Português", "String_pt-BR.dat"}, {"ru", "Русский", "String_ru.dat"},
    };
    return all;
}

const Language* Find(const std::string& code) {
    std::string want = Lower(code);
    // "PT_br" becomes "pt-br", which matches "pt-BR".
    std::replace(want.begin(), want.end(), '_', '-');
    for (const Language& l : All())
        if (Lower(l.code) == want) return &l;
    return nullptr;
}

std::string FromLocaleName(const std::string& locale) {
    // language[_territory][.codeset][@modifier]; BCP 47 style "pt-BR" too.
    std::string name = locale.substr(0, locale.find_first_of(".@"));
    const size_t cut = name.find_first_of("_-");
    const std::string language = Lower(name.substr(0, cut));
    // Any Portuguese region maps to pt-BR.
    if (language == "pt") return "pt-BR";
    for (const Language& l : All())
        if (language == l.code) return l.code;
    return "";
}

std::string FromEnvironment(const std::function<const char*(const char*)>& env) {
    auto value = [&](const char* var) {
        const char* v = env ? env(var) : nullptr;
        return std::string(v ? v : "");
    };
    std::string locale;
    for (const char* var : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
        locale = value(var);
        if (!locale.empty()) break;
    }
    const std::string plain = locale.substr(0, locale.find_first_of(".@"));
    // C or POSIX gives English before LANGUAGE is looked at.
    if (plain == "C" || plain == "POSIX") return "en";
    const std::string list = value("LANGUAGE");
    // at <= size lets the last entry run; for example, "sv:de" skips sv and returns "de".
    for (size_t at = 0; at <= list.size();) {
        size_t end = list.find(':', at);
        if (end == std::string::npos) end = list.size();
        const std::string found = FromLocaleName(list.substr(at, end - at));
        if (!found.empty()) return found;
        at = end + 1;
    }
    const std::string found = FromLocaleName(locale);
    return found.empty() ? "en" : found;
}

std::string FromEnvironment() {
    return FromEnvironment([](const char* var) -> const char* { return std::getenv(var); });
}

std::string Resolve(const std::string& setting) {
    if (const Language* l = Find(setting)) return l->code;
    return FromEnvironment();
}

const std::string& Current() { return loaded; }

void Load(const std::string& code, const std::string& mediaDir) {
    const Language* want = Find(code);
    // An unknown code falls back to the first entry, English.
    if (!want) want = &All().front();
    std::vector<uint8_t> english, translation;
    // A missing English file leaves the base table empty.
    if (!plat::ReadFileBytes(mediaDir + "/" + All().front().file, english)) english.clear();
    if (want != &All().front() && !plat::ReadFileBytes(mediaDir + "/" + want->file, translation)) {
        std::fprintf(stderr, "%s/%s is missing: the texts stay in English\n", mediaDir.c_str(), want->file);
        want = &All().front();
    }
    if (want == &All().front())
        LoadStringTableFrom(english);
    else
        LoadStringTableOver(english, translation);
    loaded = want->code;
}

uint32_t Epoch() { return epoch; }

int Listen(std::function<void()> onChange) {
    const int handle = nextHandle++;
    Listeners()[handle] = std::move(onChange);
    return handle;
}

void Unlisten(int handle) { Listeners().erase(handle); }

void Change(const std::string& code) {
    const Language* want = Find(code);
    // Does nothing for an unknown code or the language already loaded.
    if (!want || loaded == want->code) return;
    const std::string before = loaded;
    Load(want->code);
    if (loaded == before) return;  // the table was missing: still the same words
    ++epoch;
    // The title is read from the table just loaded.
    plat::SetWindowTitle(plat::Utf16To8(GetString(110)));
    if (ResManager) ResManager->ReloadLanguagePictures();
    // Screens that keep their still layers as one picture compose them again.
    plat::InvalidateLayerCaches();
    // A listener may add or remove listeners: call a copy.
    const auto listeners = Listeners();
    for (const auto& entry : listeners)
        if (entry.second) entry.second();
}

}  // namespace lang
