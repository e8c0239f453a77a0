// The game's own XML reader: a tolerant byte-by-byte state machine that knows
// elements, attributes and text, and look-ups of attributes with defaults.
// It decodes no entities and checks nothing; a malformed file still gives a
// tree (or none), never an error.
//
// Ownership: XmlOpen returns the top element; it owns the whole tree. Every
// other sdXMLnode* / sdXMLattr* is a view into that tree and stays valid while
// the top element is alive. Keep the returned sdXMLnodeRef as long as you use
// any node of the document.
#pragma once
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "base/values.h"
#include "platform/stream.h"

class sdXMLnode;

class sdXMLattr {
public:
    std::string name;              // as written
    std::string Value;             // raw text
    sdXMLattr* sibattr = nullptr;  // next attribute of the same element
    sdXMLnode* parent = nullptr;
};

class sdXMLnode {
public:
    std::string Tag;    // as written (case kept)
    std::string Value;  // text between the start tag and the next "<"
    sdXMLattr* firstattr = nullptr;
    sdXMLattr* lastattr = nullptr;
    int32_t attrcount = 0;
    int32_t fileid = 0;  // clock when the document's parse began
    std::string endtag;  // "/name" for a separate end tag, the tag for <tag/>
    sdXMLnode* firstchild = nullptr;
    sdXMLnode* lastchild = nullptr;
    int32_t childcount = 0;
    sdXMLnode* NextNode = nullptr;
    sdXMLnode* PrevNode = nullptr;
    sdXMLnode* parent = nullptr;  // empty for a top-level element

    // "/" followed by each ancestor's tag and "/" (a top-level element has "/").
    // Built on request: storing it in every node costs depth x size on deep files.
    std::string path() const;

    sdXMLnode() = default;
    sdXMLnode(const sdXMLnode&) = delete;
    sdXMLnode& operator=(const sdXMLnode&) = delete;
    ~sdXMLnode();

    // Storage behind the chains above, in document order.
    std::vector<std::unique_ptr<sdXMLnode>> children;
    std::vector<std::unique_ptr<sdXMLattr>> attrs;
};

using sdXMLnodeRef = std::shared_ptr<sdXMLnode>;

// Whole number as data files write them: optional leading white space, an
// optional sign, then decimal digits ("$" hexadecimal, "%" binary), stopping at
// the first other character; no digits give 0. Wraps like 32-bit arithmetic.
int32_t StrToWhole(std::string_view s);
// Decimal number as the C library's atof reads it, rounded to float.
float StrToDecimal(const std::string& s);

// Parses a file (null when it is missing, unreadable or holds no element).
sdXMLnodeRef XmlOpen(const std::string& path);
// Parses a stream from its current position to its end (e.g. an archive entry).
sdXMLnodeRef XmlOpen(const plat::StreamRef& stream);
// Parses bytes in memory.
sdXMLnodeRef XmlParse(const uint8_t* data, size_t size);

// Tree building, used by the parser. A node made with no parent belongs to the
// caller (wrap it in an sdXMLnodeRef).
sdXMLnode* XmlAddChild(sdXMLnode* parent, const std::string& tag);
sdXMLattr* XmlAddAttribute(sdXMLnode* node, const std::string& name, const std::string& value);

// First attribute whose name equals `name`, both lower-cased; null if none.
sdXMLattr* XmlFindAttribute(const sdXMLnode* node, std::string_view name);
std::string XmlGetAttribute(const sdXMLnode* node, std::string_view name, const std::string& def = "");
int32_t XmlGetAttributeInt(const sdXMLnode* node, std::string_view name, int32_t def = 0);
float XmlGetAttributeFloat(const sdXMLnode* node, std::string_view name, float def = 0);
// "x y"; collapses the stored value's spaces first (the attribute is changed).
TVectorRef XmlGetAttributeVector(const sdXMLnode* node, std::string_view name, TVectorRef def = nullptr);
// "r g b a", whole numbers; the result uses a as its alpha.
TColorRef XmlGetAttributeColor(const sdXMLnode* node, std::string_view name, TColorRef def = nullptr);

// Follows a path of tag names, each followed by "/", starting with `node` and
// its following siblings; tags compared lower-cased. Null if nothing matches.
sdXMLnode* XmlFindPath(const sdXMLnode* node, std::string_view path);
// XmlFindPath(node, node's tag + "/" + path): a descendant of `node`.
sdXMLnode* XmlFindChild(const sdXMLnode* node, std::string_view path);
std::string XmlGetChildAttribute(const sdXMLnode* node, std::string_view path, std::string_view name,
                                 const std::string& def = "");
int32_t XmlGetChildAttributeInt(const sdXMLnode* node, std::string_view path, std::string_view name, int32_t def = 0);
float XmlGetChildAttributeFloat(const sdXMLnode* node, std::string_view path, std::string_view name, float def = 0);
inline sdXMLnode* XmlNextNode(const sdXMLnode* node) { return node ? node->NextNode : nullptr; }

// The same look-ups on a document handle, so callers holding the top element
// need not write .get().
inline sdXMLattr* XmlFindAttribute(const sdXMLnodeRef& n, std::string_view name) {
    return XmlFindAttribute(n.get(), name);
}
inline std::string XmlGetAttribute(const sdXMLnodeRef& n, std::string_view name, const std::string& def = "") {
    return XmlGetAttribute(n.get(), name, def);
}
inline int32_t XmlGetAttributeInt(const sdXMLnodeRef& n, std::string_view name, int32_t def = 0) {
    return XmlGetAttributeInt(n.get(), name, def);
}
inline float XmlGetAttributeFloat(const sdXMLnodeRef& n, std::string_view name, float def = 0) {
    return XmlGetAttributeFloat(n.get(), name, def);
}
inline sdXMLnode* XmlFindPath(const sdXMLnodeRef& n, std::string_view path) { return XmlFindPath(n.get(), path); }
inline sdXMLnode* XmlFindChild(const sdXMLnodeRef& n, std::string_view path) { return XmlFindChild(n.get(), path); }
