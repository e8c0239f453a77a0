#include <gtest/gtest.h>

#include "data/xml.h"
#include "support.h"

namespace {

sdXMLnodeRef Parse(const std::string& text) {
    return XmlParse(reinterpret_cast<const uint8_t*>(text.data()), text.size());
}

// Attribute names and values of a node, "name=value" joined by "|".
std::string Attrs(const sdXMLnode* n) {
    std::string out;
    for (const sdXMLattr* a = n->firstattr; a; a = a->sibattr)
        out += (out.empty() ? "" : "|") + a->name + "=" + a->Value;
    return out;
}

TEST(XmlReader, StateMachineCases) {
    struct Case {
        const char* text;
        const char* tag;  // of the result
        const char* value;
        const char* attrs;
        int children;
        const char* endtag;
    } cases[] = {
        // quoted and unquoted attributes, text, a self-closing child, text after it lost
        {"<a x=\"1 2\" y=3 >hello <b/>lost</a>", "a", "hello ", "x=1 2|y=3", 1, "/a"},
        // prolog and comment skipped; the first top element wins only if it is the last one
        {"<?xml version=\"1.0\"?><!-- note --><r><i id=\"7\"/></r>", "r", "", "", 1, "/r"},
        // line breaks and tabs inside a tag separate attributes like spaces
        {"<a\nx=\"1\"\ty=\"2\"\r\n/>", "a", "", "x=1|y=2", 0, "/"},
        // a space before "=" belongs to the name; single quotes are plain characters
        {"<a x =\"1\" q='v' />", "a", "", "x =1|q='v'", 0, "/"},
        // a space right after "=" gives an empty value; ">" inside an unquoted value is kept
        {"<a x= y=v>t </a>", "a", "", "x=|y=v>t", 0, "/a"},
        // entities are not decoded
        {"<a v=\"&amp;\">&lt;</a>", "a", "&lt;", "v=&amp;", 0, "/a"},
        // attribute names must start with a letter
        {"<a 1x=\"2\" _y=\"3\" z=\"4\"/>", "a", "", "x=2|y=3|z=4", 0, "/"},
        // two top-level elements: the last one begun is the result
        {"<first/><second/>", "second", "", "", 0, "second"},
        // unclosed elements still form a tree
        {"<a><b><c>", "a", "", "", 1, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        sdXMLnodeRef r = Parse(c.text);
        ASSERT_TRUE(r);
        EXPECT_EQ(r->Tag, c.tag);
        EXPECT_EQ(r->Value, c.value);
        EXPECT_EQ(Attrs(r.get()), c.attrs);
        EXPECT_EQ(r->childcount, c.children);
        EXPECT_EQ(r->endtag, c.endtag);
        EXPECT_EQ(r->attrcount, [&] {
            int n = 0;
            for (auto* a = r->firstattr; a; a = a->sibattr) ++n;
            return n;
        }());
    }
}

TEST(XmlReader, NoElementGivesAnEmptyDocument) {
    for (const char* text : {"", "   plain text  ", "<?xml version=\"1.0\"?>", "<!-- only a comment -->", "</x></y>"}) {
        SCOPED_TRACE(text);
        EXPECT_EQ(Parse(text), nullptr);
    }
    EXPECT_EQ(XmlOpen(std::string("no/such/file.xml")), nullptr);
    EXPECT_EQ(XmlOpen(plat::StreamRef()), nullptr);
}

TEST(XmlReader, ClosingTagWithNothingOpenIsIgnored) {
    sdXMLnodeRef r = Parse("</stray><a><b/></a></extra></more><c/>");
    ASSERT_TRUE(r);
    EXPECT_EQ(r->Tag, "c");  // the last top element begun
    r = Parse("</stray><a k=\"v\"/>");
    ASSERT_TRUE(r);
    EXPECT_EQ(XmlGetAttribute(r, "k"), "v");
}

TEST(XmlReader, ChildrenLinksPathsAndClosingNames) {
    sdXMLnodeRef r =
        Parse("<Resources><scope id=\"a\"><image/><sound></whatever></scope><scope id=\"b\"/></Resources>");
    ASSERT_TRUE(r);
    EXPECT_EQ(r->path(), "/");
    ASSERT_EQ(r->childcount, 2);
    sdXMLnode* s1 = r->firstchild;
    sdXMLnode* s2 = r->lastchild;
    EXPECT_EQ(s1->NextNode, s2);
    EXPECT_EQ(s2->PrevNode, s1);
    EXPECT_EQ(s1->parent, r.get());
    EXPECT_EQ(s1->path(), "/Resources/");
    ASSERT_EQ(s1->childcount, 2);
    EXPECT_EQ(s1->lastchild->path(), "/Resources/scope/");
    // Any closing tag closes the current element, whatever its name.
    EXPECT_EQ(s1->lastchild->Tag, "sound");
    EXPECT_EQ(s1->lastchild->endtag, "/whatever");
    EXPECT_EQ(s1->firstchild->fileid, r->fileid);
}

TEST(XmlReader, AttributeLookupsAndDefaults) {
    sdXMLnodeRef r = Parse(
        "<r Name=\"Big\" n=\" -42x\" h=\"$1F\" b=\"%101\" f=\"2.5\" none=\"abc\" "
        "v=\"  10   20  \" c=\"255 128 0 1\"/>");
    ASSERT_TRUE(r);
    EXPECT_EQ(XmlGetAttribute(r, "NAME"), "Big");  // names compared lower-cased
    EXPECT_EQ(XmlGetAttribute(r, "missing"), "");
    EXPECT_EQ(XmlGetAttribute(r, "missing", "dflt"), "dflt");
    EXPECT_EQ(XmlGetAttributeInt(r, "n", 9), -42);
    EXPECT_EQ(XmlGetAttributeInt(r, "h"), 31);
    EXPECT_EQ(XmlGetAttributeInt(r, "b"), 5);
    EXPECT_EQ(XmlGetAttributeInt(r, "none", 9), 0);  // present but no digits
    EXPECT_EQ(XmlGetAttributeInt(r, "missing", 9), 9);
    EXPECT_FLOAT_EQ(XmlGetAttributeFloat(r, "f"), 2.5f);
    EXPECT_FLOAT_EQ(XmlGetAttributeFloat(r, "missing", 1.5f), 1.5f);

    TVectorRef v = XmlGetAttributeVector(r.get(), "v");
    ASSERT_TRUE(v);
    EXPECT_FLOAT_EQ(v->x, 10);
    EXPECT_FLOAT_EQ(v->y, 20);
    EXPECT_EQ(XmlGetAttribute(r, "v"), "10 20");  // the stored value is collapsed
    EXPECT_EQ(XmlGetAttributeVector(r.get(), "missing"), nullptr);

    TColorRef c = XmlGetAttributeColor(r.get(), "c");
    ASSERT_TRUE(c);
    EXPECT_EQ(c->r, 255);
    EXPECT_EQ(c->g, 128);
    EXPECT_EQ(c->b, 0);
    EXPECT_FLOAT_EQ(c->a, 1);
    EXPECT_EQ(c->UseAlpha, 1);

    // Look-ups on nothing give the defaults.
    EXPECT_EQ(XmlGetAttributeInt(static_cast<sdXMLnode*>(nullptr), "n", 3), 3);
    EXPECT_EQ(XmlFindAttribute(static_cast<sdXMLnode*>(nullptr), "n"), nullptr);
}

TEST(XmlReader, WholeNumberForms) {
    struct Case {
        const char* text;
        int32_t value;
    } cases[] = {
        {"12", 12},    {"  +7", 7}, {"-3abc", -3},     {"", 0},    {"x1", 0},  {"$ff", 255}, {"-$10", -16},
        {"%1101", 13}, {"%12", 1},  {"4294967297", 1}, {"1 2", 1}, {"\t5", 5}, {"$", 0},     {"2147483648", INT32_MIN}};
    for (const auto& c : cases) EXPECT_EQ(StrToWhole(c.text), c.value) << c.text;
}

TEST(XmlReader, PathSearch) {
    sdXMLnodeRef r = Parse(
        "<emitter><PosX v=\"1\"/><group><item id=\"a\"/></group><group><item id=\"b\"/><deep><x id=\"c\"/></deep>"
        "</group></emitter>");
    ASSERT_TRUE(r);
    EXPECT_EQ(XmlGetAttribute(XmlFindChild(r, "PosX/"), "v"), "1");
    EXPECT_EQ(XmlGetAttribute(XmlFindChild(r, "posx/"), "v"), "1");  // tags compared lower-cased
    EXPECT_EQ(XmlFindChild(r, "PosX"), nullptr);                     // no final "/"
    EXPECT_EQ(XmlGetAttribute(XmlFindChild(r, "group/item/"), "id"), "a");
    // The second group is tried when the first has no matching descendant.
    EXPECT_EQ(XmlGetAttribute(XmlFindChild(r, "group/deep/x/"), "id"), "c");
    EXPECT_EQ(XmlFindChild(r, "group/none/"), nullptr);
    EXPECT_EQ(XmlGetAttribute(XmlFindPath(r, "emitter/group/"), "id"), "");
    EXPECT_EQ(XmlGetChildAttribute(r.get(), "group/item/", "id"), "a");
    EXPECT_EQ(XmlGetChildAttribute(r.get(), "nothing/", "id", "d"), "d");
    EXPECT_EQ(XmlGetChildAttributeInt(r.get(), "PosX/", "v", 5), 1);
    EXPECT_EQ(XmlGetChildAttributeInt(r.get(), "PosX/", "w", 5), 5);
    EXPECT_FLOAT_EQ(XmlGetChildAttributeFloat(r.get(), "nothing/", "v", 2.5f), 2.5f);
    EXPECT_EQ(XmlFindChild(static_cast<sdXMLnode*>(nullptr), "a/"), nullptr);
}

TEST(XmlReader, OpensFilesAndStreams) {
    testsupport::TempDir dir;
    dir.Write("a.xml", "<?xml version=\"1.0\"?>\n<r>\n  <i id=\"x\"/>\n</r>\n");
    sdXMLnodeRef r = XmlOpen(dir.File("a.xml"));
    ASSERT_TRUE(r);
    EXPECT_EQ(XmlGetAttribute(r->firstchild, "ID"), "x");

    // A stream is read from its position to its end only.
    std::string text = "junk<q a=\"1\"/>";
    auto mem = std::make_shared<plat::MemoryStream>(std::vector<uint8_t>(text.begin(), text.end()));
    auto sub = std::make_shared<plat::SubStream>(mem, 4, 6);  // "<q a=\""
    sdXMLnodeRef q = XmlOpen(plat::StreamRef(sub));
    ASSERT_TRUE(q);
    EXPECT_EQ(q->Tag, "q");
    EXPECT_EQ(q->attrcount, 0);  // the value's closing quote lies beyond the stream's end
}

TEST(XmlReader, DeepNestingIsReadAndReleasedWithoutRecursion) {
    std::string text;
    const int depth = 200000;
    for (int i = 0; i < depth; ++i) text += "<a>";
    sdXMLnodeRef r = Parse(text);
    ASSERT_TRUE(r);
    int n = 0;
    const sdXMLnode* last = r.get();
    for (; last->firstchild; last = last->firstchild) ++n;
    EXPECT_EQ(n, depth - 1);
    EXPECT_EQ(last->path().size(), size_t(1 + 2 * (depth - 1)));
    r.reset();  // must not overflow the stack
}

}  // namespace
