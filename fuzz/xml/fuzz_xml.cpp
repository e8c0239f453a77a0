// The XML reader on arbitrary bytes, with every look-up on what it builds.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "data/xml.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    sdXMLnodeRef root = XmlParse(data, size);
    if (!root) return 0;
    // Walk the tree without recursion; check the links as we go.
    std::vector<sdXMLnode*> todo{root.get()};
    std::string path;
    int visited = 0;
    while (!todo.empty()) {
        sdXMLnode* n = todo.back();
        todo.pop_back();
        // Only the first 64 nodes taken from the stack are asked for their path and add to the
        // search path, so a huge tree costs one walk plus bounded look-ups.
        if (++visited <= 64) {
            (void)n->path();
            // Each piece is at most 8 characters plus a slash, and pieces are added only while the
            // path is under 64, so it ends at most 72 characters long.
            if (path.size() < 64) path += n->Tag.substr(0, 8) + "/";
        }
        int attrs = 0;
        for (sdXMLattr* a = n->firstattr; a; a = a->sibattr, ++attrs) {
            if (a->parent != n) std::abort();
            // Every attribute is counted against attrcount, but only a node's first four go
            // through the typed getters.
            if (attrs < 4) {
                (void)XmlGetAttributeInt(n, a->name, 1);
                (void)XmlGetAttributeFloat(n, a->name, 1);
                (void)XmlGetAttributeColor(n, a->name);
                (void)XmlGetAttributeVector(n, a->name);
            }
        }
        if (attrs != n->attrcount) std::abort();
        int children = 0;
        for (sdXMLnode* c = n->firstchild; c; c = c->NextNode, ++children) {
            if (c->parent != n) std::abort();
            todo.push_back(c);
        }
        if (children != n->childcount) std::abort();
    }
    (void)XmlFindPath(root.get(), path);
    (void)XmlFindChild(root.get(), path);
    (void)XmlGetChildAttributeInt(root.get(), path, "id", 0);
    return 0;
}
