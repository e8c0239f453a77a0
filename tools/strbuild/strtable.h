// The string table builder behind ri-strbuild: readable UTF-8 source in,
// the game's 16-bit StringE.dat bytes out. Kept apart from the command line so
// tests and the fuzzer can feed it text directly.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

struct StringTableBuild {
    std::vector<uint8_t> bytes;       // the file, empty when there were errors
    std::vector<std::string> errors;  // "name:line: message", in source order
};

// Source: one entry per line, its number (1..999), white space, then the text;
// blank lines and lines starting with '#' are ignored; an optional UTF-8
// byte-order mark. The header becomes the file's first line, written as
// entry 0 (the game stores it there).
StringTableBuild BuildStringTable(const std::string& source, const std::string& sourceName, const std::string& header);
