// Text conversions between the player's 16-bit text and byte strings.
#pragma once
#include <string>
#include <typeinfo>

namespace plat {

std::u16string Utf8To16(const std::string& s);
std::string Utf16To8(const std::u16string& s);
std::string ToLower(std::string s);          // ASCII only
std::u16string ToLower16(std::u16string s);  // ASCII only

// Unqualified class name of a polymorphic object, as the type information records it.
std::string DemangledTypeName(const std::type_info& ti);
template <class T>
std::string TypeNameOf(const T& obj) {
    return DemangledTypeName(typeid(obj));
}

}  // namespace plat
