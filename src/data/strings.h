// The table of every text the player reads, indexed by number and filled from
// media/StringE.dat (16-bit little-endian text: a byte-order mark, a header line,
// then lines "NNN<sep>text"). A translation replaces that one file.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "platform/stream.h"

extern int32_t StringTableSize;                  // 300
extern std::vector<std::u16string> StringTable;  // StringTableSize empty entries at start

// Fills the table from the file. Entries 1..highest that the file leaves out
// hold "!!!lang: " and their number; a missing file leaves only placeholders.
void LoadStringTable(const std::string& path = "media/StringE.dat");
// The same from the bytes of such a file.
void LoadStringTableFrom(const std::vector<uint8_t>& bytes);
// A translation read over the English table: every entry the translation
// leaves out, leaves empty or leaves as its placeholder keeps the English
// text, so the player never meets an empty caption or a "!!!lang" mark where
// English has words. Entry 0 (the header) is the translation's.
void LoadStringTableOver(const std::vector<uint8_t>& english, const std::vector<uint8_t>& translation);
// 16-bit units up to the end or a carriage return (13); the unit after the 13
// (the line feed) is dropped.
std::u16string ReadUnicodeLine(plat::Stream& stream);

// Entry n, or its placeholder when n lies outside the table; never out of bounds.
std::u16string GetString(int n);
// `text` with every "%s" (a label's counter) replaced by `value`.
std::u16string FillCounter(std::u16string text, const std::u16string& value);
std::u16string StringPlaceholder(int n);
