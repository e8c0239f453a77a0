// The languages the game speaks: which one the player gets, its string table
// (read over the English one, so a line the translation lacks reads in
// English), and the one place a change of language goes through.
//
// A screen that keeps drawn text (a caption baked into a texture, a measured
// layout) listens with lang::Listen, or compares lang::Epoch() with the value
// it drew with; lang::Change calls every listener after the new table and the
// language's pictures are in place.
#pragma once
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace lang {

struct Language {
    const char* code;  // "en", "de", "fr", "es", "pt-BR", "ru"
    const char* name;  // the language's own name for itself, shown in the options
    const char* file;  // the string table under media/
};

// English first, then the translations in the order the options cycle through.
const std::vector<Language>& All();
// The language with this code (case and '_' / '-' do not matter), or null.
const Language* Find(const std::string& code);

// Our code for a locale name such as "de_DE.UTF-8", "pt_BR", "ru", "fr_CA@euro"
// or "es-419"; "" when it names none of our languages. Portuguese of any region
// gets the Brazilian table: closer than English for a reader in Lisbon.
std::string FromLocaleName(const std::string& locale);

// The language the environment asks for. The locale is the first of LC_ALL,
// LC_MESSAGES, LANG that is set and not empty; when it is "C" or "POSIX" the
// player asked for no translation and gets English. Otherwise LANGUAGE, a
// colon-separated list of preferences, is tried first, entry by entry, then
// the locale itself. English when nothing matches. `env` reads one variable
// (null when unset); tests pass their own.
std::string FromEnvironment(const std::function<const char*(const char*)>& env);
std::string FromEnvironment();

// The language for a settings value: a known code, or (empty or unknown) the
// environment's choice.
std::string Resolve(const std::string& setting);

// The code of the language now loaded ("en" before any Load).
const std::string& Current();

// Fills the string table: English from `mediaDir`/StringE.dat, then the
// language's own file over it. Entries the translation leaves out, leaves
// empty or leaves as a placeholder keep their English text. An unknown code
// or a missing translation file gives English.
void Load(const std::string& code, const std::string& mediaDir = "media");

// Counts the changes of language since start; a screen that cached words
// draws them again when it differs from the value it drew with.
uint32_t Epoch();

// Called after every change of language, in the order they were added.
// Returns a handle for Unlisten.
int Listen(std::function<void()> onChange);
void Unlisten(int handle);

// Loads `code` (as Load), swaps the loaded pictures that have words in them
// for the language's own (TResManager::ReloadLanguagePictures), bumps the
// epoch, sets the window title and tells every listener. Does nothing when
// `code` is the language already loaded or its table is missing.
void Change(const std::string& code);

}  // namespace lang
