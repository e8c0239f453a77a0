// Which language the player gets, and that a translation with gaps still
// shows words (the English ones) everywhere.
#include <gtest/gtest.h>

#include <map>

#include "data/language.h"
#include "data/strings.h"
#include "data_helpers.h"
#include "platform/text.h"

using datatest::Utf16Lines;

namespace {

TEST(Language, ChosenFromTheEnvironment) {
    struct Case {
        std::map<std::string, std::string> env;
        const char* want;
    } cases[] = {
        {{}, "en"},
        {{{"LANG", "de_DE.UTF-8"}}, "de"},
        {{{"LANG", "fr_CA.utf8@euro"}}, "fr"},
        {{{"LANG", "pt_PT.UTF-8"}}, "pt-BR"},  // the one Portuguese we have
        {{{"LANG", "pt_BR"}}, "pt-BR"},
        {{{"LANG", "es_MX.UTF-8"}}, "es"},
        {{{"LANG", "ru_UA.KOI8-U"}}, "ru"},
        {{{"LANG", "ja_JP.UTF-8"}}, "en"},  // none of ours
        {{{"LANG", "deu"}}, "en"},          // not a two-letter language
        // LC_ALL over LC_MESSAGES over LANG; an empty one counts as unset.
        {{{"LANG", "de_DE"}, {"LC_MESSAGES", "ru_RU"}}, "ru"},
        {{{"LANG", "de_DE"}, {"LC_MESSAGES", "ru_RU"}, {"LC_ALL", "es_ES"}}, "es"},
        {{{"LANG", "de_DE"}, {"LC_ALL", ""}}, "de"},
        // The first set locale decides even when it is not ours: no falling through to LANG.
        {{{"LANG", "de_DE"}, {"LC_MESSAGES", "ja_JP"}}, "en"},
        // LANGUAGE lists preferences; unknown entries are skipped.
        {{{"LANG", "de_DE"}, {"LANGUAGE", "ja:fr_FR:de"}}, "fr"},
        {{{"LANG", "de_DE"}, {"LANGUAGE", "ja::"}}, "de"},
        {{{"LANGUAGE", "ru"}}, "ru"},
        // An explicit C locale asks for no translation at all.
        {{{"LC_ALL", "C"}, {"LANGUAGE", "de"}}, "en"},
        {{{"LANG", "C.UTF-8"}, {"LANGUAGE", "fr"}}, "en"},
        {{{"LANG", "POSIX"}}, "en"},
    };
    for (const Case& c : cases) {
        const auto env = [&](const char* var) -> const char* {
            auto it = c.env.find(var);
            return it == c.env.end() ? nullptr : it->second.c_str();
        };
        std::string where;
        for (const auto& [k, v] : c.env) where += k + "=" + v + " ";
        EXPECT_EQ(lang::FromEnvironment(env), c.want) << where;
    }
}

TEST(Language, CodesFromTheSettingsFile) {
    EXPECT_EQ(lang::Find("pt_br")->code, std::string("pt-BR"));
    EXPECT_EQ(lang::Find("DE")->code, std::string("de"));
    EXPECT_EQ(lang::Find("xx"), nullptr);
    EXPECT_EQ(lang::Find(""), nullptr);
    // Every language has its own table file and a name to show.
    for (const lang::Language& l : lang::All()) {
        EXPECT_NE(std::string(l.name), "") << l.code;
        EXPECT_EQ(lang::Find(l.code), &l);
    }
}

class TranslationTest : public ::testing::Test {
protected:
    testsupport::TempDir dir;
    void SetUp() override {
        // English has 1, 2, 3 and 110; the translation leaves 2 out, leaves 3
        // empty and has 1 as a leftover placeholder; only 110 is translated.
        dir.Write("StringE.dat", Utf16Lines({u"  0 English", u"  1 Yes", u"  2 No", u"  3 Play", u"110 Riff Islands"}));
        dir.Write("String_de.dat", Utf16Lines({u"  0 Deutsch", u"  1 !!!lang: 1", u"  3", u"110 Riff-Inseln"}));
    }
    void TearDown() override {
        lang::Load("en", dir.path.string());
        StringTable.assign(size_t(StringTableSize), std::u16string());
    }
};

TEST_F(TranslationTest, AGapInATranslationReadsInEnglishNeverEmpty) {
    lang::Load("de", dir.path.string());
    EXPECT_EQ(lang::Current(), "de");
    EXPECT_EQ(GetString(110), u"Riff-Inseln");
    EXPECT_EQ(GetString(1), u"Yes");
    EXPECT_EQ(GetString(2), u"No");
    EXPECT_EQ(GetString(3), u"Play");
    EXPECT_EQ(GetString(0), u"Deutsch");
    // Entries neither table has stay visible as placeholders, not blanks.
    EXPECT_EQ(GetString(4), u"!!!lang: 4");
}

TEST_F(TranslationTest, AMissingTableOrAnUnknownCodeGivesEnglish) {
    for (const char* code : {"fr", "xx", ""}) {
        lang::Load(code, dir.path.string());
        EXPECT_EQ(lang::Current(), "en") << code;
        EXPECT_EQ(GetString(110), u"Riff Islands") << code;
    }
}

TEST(LanguageChange, TellsEveryListenerOnceTheNewTableIsIn) {
    testsupport::InTempDir dir;
    dir.Write("media/StringE.dat", Utf16Lines({u"English", u"110 Riff Islands"}));
    dir.Write("media/String_de.dat", Utf16Lines({u"Deutsch", u"110 Riff-Inseln"}));
    lang::Load("en");
    std::vector<std::string> heard;
    const uint32_t before = lang::Epoch();
    const int a = lang::Listen([&] { heard.push_back("a:" + plat::Utf16To8(GetString(110))); });
    const int b = lang::Listen([&] { heard.push_back("b:" + lang::Current()); });
    lang::Change("nonsense");  // not a language: nothing happens
    lang::Change("fr");        // no table on disk: English stays, nothing changed
    lang::Change("en");        // already loaded
    EXPECT_TRUE(heard.empty());
    EXPECT_EQ(lang::Epoch(), before);
    lang::Change("de");
    EXPECT_EQ(heard, (std::vector<std::string>{"a:Riff-Inseln", "b:de"}));
    EXPECT_EQ(lang::Epoch(), before + 1);
    lang::Unlisten(a);
    lang::Change("en");
    EXPECT_EQ(heard.back(), "b:en");
    EXPECT_EQ(heard.size(), 3u);
    lang::Unlisten(b);
    StringTable.assign(size_t(StringTableSize), std::u16string());
}

}  // namespace
