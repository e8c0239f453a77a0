/*
 * Parses game data XML into a tree of sdXMLnode and sdXMLattr objects and answers attribute
 * look-ups on it. Parse walks the bytes once as a state machine. It creates nodes through
 * XmlAddChild and attributes through XmlAddAttribute; these link each item into its parent's
 * sibling chain, while the parent's children and attrs vectors hold ownership. Top-level nodes are
 * owned by the parse until it ends, and the last one begun goes to the caller as an sdXMLnodeRef
 * that keeps every other pointer valid. The look-ups fold only ASCII letters when comparing names,
 * and they fall back to the caller's default whenever a node or attribute is absent.
 */
#include "data/xml.h"

#include <cstdlib>

#include "platform/clock.h"
#include "platform/text.h"

// Each node is drained into a work list before it is destroyed, so its own destructor finds an
// empty children vector and does no further work. Stack depth stays constant however deep the tree
// is, and attributes still die with their node.
sdXMLnode::~sdXMLnode() {
    // Tear the tree down without recursion: a hostile file can nest elements
    // hundreds of thousands deep.
    std::vector<std::unique_ptr<sdXMLnode>> pending = std::move(children);
    while (!pending.empty()) {
        std::unique_ptr<sdXMLnode> n = std::move(pending.back());
        pending.pop_back();
        for (auto& c : n->children) pending.push_back(std::move(c));
        n->children.clear();
    }
}

std::string sdXMLnode::path() const {
    std::vector<const sdXMLnode*> chain;
    // Only ancestors are collected, so the node's own tag is not part of the result: for b inside
    // a inside the top-level root, path() is "/root/a/".
    for (const sdXMLnode* p = parent; p; p = p->parent) chain.push_back(p);
    std::string out = "/";
    for (auto it = chain.rbegin(); it != chain.rend(); ++it) {
        out += (*it)->Tag;
        out += '/';
    }
    return out;
}

// --- numbers ---

int32_t StrToWhole(std::string_view s) {
    size_t i = 0;
    while (i < s.size() && (s[i] == ' ' || (unsigned char)s[i] < 32)) ++i;
    bool neg = false;
    if (i < s.size() && (s[i] == '+' || s[i] == '-')) neg = s[i++] == '-';
    uint32_t base = 10;
    if (i < s.size() && s[i] == '$')
        base = 16, ++i;
    else if (i < s.size() && s[i] == '%')
        base = 2, ++i;
    uint32_t v = 0;  // unsigned so that overflow wraps instead of being undefined
    for (; i < s.size(); ++i) {
        char c = s[i];
        uint32_t d;
        if (c >= '0' && c <= '9')
            d = uint32_t(c - '0');
        else if (base == 16 && c >= 'a' && c <= 'f')
            d = uint32_t(c - 'a' + 10);
        else if (base == 16 && c >= 'A' && c <= 'F')
            d = uint32_t(c - 'A' + 10);
        else
            break;
        // A digit that is valid in decimal but not in the base ends the number: "%102" reads
        // binary 10, stops at the 2 and gives 2.
        if (d >= base) break;
        v = v * base + d;
    }
    // Negation is done on the unsigned value, so "-2147483648" comes out as the lowest int32_t
    // without signed overflow.
    if (neg) v = 0u - v;
    return int32_t(v);
}

// Text that strtod cannot read at all gives 0, and characters after the number are ignored.
float StrToDecimal(const std::string& s) { return float(std::strtod(s.c_str(), nullptr)); }

// --- building ---

sdXMLnode* XmlAddChild(sdXMLnode* parent, const std::string& tag) {
    auto owned = std::make_unique<sdXMLnode>();
    sdXMLnode* n = owned.get();
    n->Tag = tag;
    if (parent) {
        n->fileid = parent->fileid;
        n->parent = parent;
        // The new child goes after the parent's current last child, so the NextNode chain and the
        // children vector both keep document order.
        n->PrevNode = parent->lastchild;
        if (parent->lastchild)
            parent->lastchild->NextNode = n;
        else
            parent->firstchild = n;
        parent->lastchild = n;
        parent->childcount++;
        parent->children.push_back(std::move(owned));
    } else {
        owned.release();  // the caller takes ownership of a parentless node
    }
    return n;
}

sdXMLattr* XmlAddAttribute(sdXMLnode* node, const std::string& name, const std::string& value) {
    if (!node) return nullptr;
    auto owned = std::make_unique<sdXMLattr>();
    sdXMLattr* a = owned.get();
    a->name = name;
    a->Value = value;
    a->parent = node;
    // Attributes are appended in the same way: a repeated name is kept as a second entry, and
    // XmlFindAttribute only ever returns the first.
    if (node->lastattr)
        node->lastattr->sibattr = a;
    else
        node->firstattr = a;
    node->lastattr = a;
    node->attrcount++;
    node->attrs.push_back(std::move(owned));
    return a;
}

// --- parsing ---

namespace {

// Every top-level element begun is kept here until the parse ends; the last one
// is the result (the others die with the parse).
struct ParseState {
    std::vector<std::unique_ptr<sdXMLnode>> tops;
    int32_t fileid = 0;
};

sdXMLnodeRef Parse(const uint8_t* data, size_t size, int32_t fileid) {
    ParseState ps;
    // States: 0 outside any tag, 1 just after '<', 2 inside an end tag or after the '/' of <tag/>,
    // 3 reading a tag name, 4 between attributes, 5 attribute name, 6 unquoted value, 7 quoted
    // value, 20 element text.
    int state = 0;
    sdXMLnode* cur = nullptr;
    std::string attrName, attrValue;

    for (size_t i = 0; i < size; ++i) {
        unsigned char c = data[i];
        // Every control byte, newlines and tabs included, becomes a space. They therefore separate
        // names and attributes as spaces do, and they are stored as spaces in text and quoted
        // values.
        if (c < 32) c = 32;
        const char ch = char(c);
        switch (state) {
            case 0:
                if (c == '<') state = 1;
                break;
            case 1:
                // "<?" and "<!" are passed over by returning to state 0, which ignores everything
                // up to the next '<'.
                if (c == '?' || c == '!') {
                    state = 0;
                } else if (c == '/') {
                    // A closing tag with nothing open is read and dropped.
                    if (cur) cur->endtag.assign(1, '/');
                    state = 2;
                } else {
                    sdXMLnode* n;
                    // Inside an open element the new node becomes its child. With none open it
                    // starts another top-level element, kept in ps.tops so that it is freed if a
                    // later top element becomes the result.
                    if (cur) {
                        n = XmlAddChild(cur, "");
                    } else {
                        n = XmlAddChild(nullptr, "");
                        ps.tops.emplace_back(n);
                    }
                    // Top-level nodes have no parent to inherit an id from, so every node is
                    // stamped here with this parse's id.
                    n->fileid = fileid;
                    n->Tag.assign(1, ch);
                    cur = n;
                    state = 3;
                }
                break;
            case 2:
                if (c == '>') {
                    // Any '>' in state 2 closes the innermost open element, whatever name the end
                    // tag spells; that name is only recorded in endtag.
                    if (cur) cur = cur->parent;
                    state = 0;
                } else if (cur) {
                    cur->endtag += ch;
                }
                break;
            case 3:
                // In a tag name, a space opens the attribute list and '/' marks <tag/>: endtag
                // becomes the tag, and state 2 closes the element at '>'. A '>' starts the
                // element's text.
                if (c == ' ')
                    state = 4;
                else if (c == '/')
                    cur->endtag = cur->Tag, state = 2;
                else if (c == '>')
                    state = 20;
                else
                    cur->Tag += ch;
                break;
            case 4:
                // An attribute name must start with an ASCII letter; other bytes between
                // attributes, such as spaces or a stray quote, are skipped.
                if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'))
                    attrName.assign(1, ch), state = 5;
                else if (c == '>')
                    cur->Value.clear(), state = 20;
                else if (c == '/')
                    cur->endtag.assign(1, '/'), state = 2;
                break;
            case 5:
                // Every byte before '=' joins the name, spaces included.
                if (c == '=')
                    attrValue.clear(), state = 6;
                else
                    attrName += ch;
                break;
            case 6:
                // An opening quote switches to quoted reading. Without one, the value runs to the
                // next space, where it is stored and parsing returns to state 4.
                if (c == '"')
                    state = 7;
                else if (c > 32)
                    attrValue += ch;
                else
                    XmlAddAttribute(cur, attrName, attrValue), state = 4;
                break;
            case 7:
                // A quoted value may hold spaces, '<' and '>'; only the closing quote ends and
                // stores it.
                if (c == '"')
                    XmlAddAttribute(cur, attrName, attrValue), state = 4;
                else
                    attrValue += ch;
                break;
            case 20:
                // Element text stops at the next '<', so Value holds only the text before the
                // first child or end tag. Text after a child is dropped, because closing the child
                // returns to state 0, not 20.
                if (c == '<')
                    state = 1;
                else
                    cur->Value += ch;
                break;
        }
    }
    // When no element was begun, as with empty input, the result is null. Otherwise the last
    // top-level element is the result, and the earlier ones are freed with ps.
    if (ps.tops.empty()) return nullptr;
    return sdXMLnodeRef(ps.tops.back().release());
}

}  // namespace

// fileid is the clock in milliseconds when the parse began; two parses in the same millisecond
// share it.
sdXMLnodeRef XmlParse(const uint8_t* data, size_t size) { return Parse(data, size, int32_t(plat::Millisecs())); }

sdXMLnodeRef XmlOpen(const plat::StreamRef& stream) {
    // A null stream yields null before the clock is read.
    if (!stream) return nullptr;
    int32_t id = int32_t(plat::Millisecs());
    std::vector<uint8_t> bytes = stream->ReadAll();
    return Parse(bytes.data(), bytes.size(), id);
}

sdXMLnodeRef XmlOpen(const std::string& path) { return XmlOpen(plat::OpenFileRead(path)); }

// --- look-ups ---

namespace {

bool EqualsLower(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i) {
        char x = a[i], y = b[i];
        // Only ASCII letters are folded, so bytes above 127 must match exactly.
        if (x >= 'A' && x <= 'Z') x = char(x - 'A' + 'a');
        if (y >= 'A' && y <= 'Z') y = char(y - 'A' + 'a');
        if (x != y) return false;
    }
    return true;
}

// Attribute text holds one character per byte; widen and narrow byte for byte
// so the shared text helpers can work on it.
std::u16string Widen(const std::string& s) {
    // Each byte becomes one 16-bit unit of the same value (0-255), and Narrow keeps the low byte,
    // so a round trip returns the original bytes.
    std::u16string out(s.size(), u'\0');
    for (size_t i = 0; i < s.size(); ++i) out[i] = char16_t((unsigned char)s[i]);
    return out;
}

std::string Narrow(const std::u16string& s) {
    std::string out(s.size(), '\0');
    for (size_t i = 0; i < s.size(); ++i) out[i] = char(s[i] & 0xFF);
    return out;
}

}  // namespace

sdXMLattr* XmlFindAttribute(const sdXMLnode* node, std::string_view name) {
    if (!node) return nullptr;
    for (sdXMLattr* a = node->firstattr; a; a = a->sibattr)
        if (EqualsLower(a->name, name)) return a;
    return nullptr;
}

std::string XmlGetAttribute(const sdXMLnode* node, std::string_view name, const std::string& def) {
    sdXMLattr* a = XmlFindAttribute(node, name);
    // An attribute that is present but empty returns its empty value, not def.
    return a ? a->Value : def;
}

int32_t XmlGetAttributeInt(const sdXMLnode* node, std::string_view name, int32_t def) {
    sdXMLattr* a = XmlFindAttribute(node, name);
    // An attribute that is present but holds no digits gives 0, not def.
    return a ? StrToWhole(a->Value) : def;
}

float XmlGetAttributeFloat(const sdXMLnode* node, std::string_view name, float def) {
    sdXMLattr* a = XmlFindAttribute(node, name);
    return a ? StrToDecimal(a->Value) : def;
}

TVectorRef XmlGetAttributeVector(const sdXMLnode* node, std::string_view name, TVectorRef def) {
    sdXMLattr* a = XmlFindAttribute(node, name);
    if (!a) return def;
    // The collapsed text is written back into the attribute although node is const. For "3   4"
    // the attribute then holds "3 4", and fields 1 and 2 give the vector (3, 4).
    std::u16string v = CollapseSeparators(Widen(a->Value), u" ");
    a->Value = Narrow(v);
    return CreateVector(StrToDecimal(Narrow(GetField(1, v, u" "))), StrToDecimal(Narrow(GetField(2, v, u" "))));
}

TColorRef XmlGetAttributeColor(const sdXMLnode* node, std::string_view name, TColorRef def) {
    sdXMLattr* a = XmlFindAttribute(node, name);
    if (!a) return def;
    std::u16string v = CollapseSeparators(Widen(a->Value), u" ");
    a->Value = Narrow(v);
    int f[4];
    // Each field goes through StrToWhole, and the fourth becomes the alpha as a float: "255 0 0
    // 128" gives alpha 128.0.
    for (int i = 0; i < 4; ++i) f[i] = StrToWhole(Narrow(GetField(i + 1, v, u" ")));
    return MakeColorAlpha(f[0], f[1], f[2], float(f[3]));
}

sdXMLnode* XmlFindPath(const sdXMLnode* node, std::string_view path) {
    // A segment counts only when a '/' follows it: "a/b" finds a and then fails on "b", while
    // "a/b/" reaches b.
    size_t k = path.find('/');
    if (k == std::string_view::npos) return nullptr;
    std::string_view head = path.substr(0, k);
    std::string_view rest = path.substr(k + 1);
    // Each sibling with a matching tag is tried in turn, so if the first <a> has no <b> child the
    // search goes on to a later <a>. The depth of recursion equals the number of segments.
    for (const sdXMLnode* n = node; n; n = n->NextNode) {
        if (!EqualsLower(n->Tag, head)) continue;
        if (rest.empty()) return const_cast<sdXMLnode*>(n);
        if (n->firstchild)
            if (sdXMLnode* found = XmlFindPath(n->firstchild, rest)) return found;
    }
    return nullptr;
}

sdXMLnode* XmlFindChild(const sdXMLnode* node, std::string_view path) {
    if (!node) return nullptr;
    // The node's own tag is put in front so that XmlFindPath matches node itself first. A
    // following sibling with the same tag is also tried if node holds no match.
    std::string full = node->Tag;
    full += '/';
    full += path;
    return XmlFindPath(node, full);
}

std::string XmlGetChildAttribute(const sdXMLnode* node, std::string_view path, std::string_view name,
                                 const std::string& def) {
    // A missing child makes XmlFindChild return null, and XmlFindAttribute then yields null, so
    // def is returned.
    return XmlGetAttribute(XmlFindChild(node, path), name, def);
}

int32_t XmlGetChildAttributeInt(const sdXMLnode* node, std::string_view path, std::string_view name, int32_t def) {
    return XmlGetAttributeInt(XmlFindChild(node, path), name, def);
}

float XmlGetChildAttributeFloat(const sdXMLnode* node, std::string_view path, std::string_view name, float def) {
    return XmlGetAttributeFloat(XmlFindChild(node, path), name, def);
}
