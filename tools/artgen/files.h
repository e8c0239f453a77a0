// Files around the pictures: reading them whole, embedding a picture in SVG
// text, and rasterising SVG with rsvg-convert.
#pragma once
#include <filesystem>
#include <string>

namespace art {

// The whole file; empty when it cannot be read (then *ok is false).
std::string ReadFile(const std::filesystem::path& p, bool* ok = nullptr);

// Base64 of bytes, for data: URIs.
std::string Base64(const std::string& bytes);

// A path quoted for the shell.
std::string ShellQuote(const std::filesystem::path& p);

// Writes svg to svgPath and rasterises it into png; false when that failed.
bool RenderSvg(const std::string& svg, const std::filesystem::path& svgPath, const std::filesystem::path& png);

}  // namespace art
