// Names of the copies that an output puts into a folder beside itself (the
// pictures and sounds of a VRML world, the pictures of ray-trace and
// DirectX files): each file gets one name, and no name goes to two files.
#ifndef VX_BASE_COPY_NAMES_H
#define VX_BASE_COPY_NAMES_H

#include <map>
#include <set>
#include <string>
#include <string_view>

namespace vx {

// The order of the keys of the naming maps and sets: a type of our own
// keeps their code inside the library (a container of standard types alone
// would be exported from it).
struct CopyKeyOrder {
    template <class T>
    bool operator()(const T& a, const T& b) const {
        return a < b;
    }
};

// What identifies a file among the copies of one output: its device and
// inode where it is found, else its stored name. With `asGiven` the stored
// name is tried as it stands before the search paths resolve it.
std::string CopySource(const std::string& stored, bool asGiven);

// The name with the extension of its last component (from its last period
// on) replaced by `ext` (".jpg"); a name without one gets `ext` appended.
std::string ReplaceExtension(std::string_view name, std::string_view ext);

// The names of the copies in one folder. A file (as CopySource tells it)
// keeps the name it got first; another file gets the name it asks for, or,
// when a copy has that name already, the first of "stem_2.ext",
// "stem_3.ext"... (split at the last period) that no copy has. Names are
// compared without the case of ASCII letters and, for copies that all take
// one extension, without their extensions.
class CopyNames {
public:
    enum Compare { kWholeNames, kWithoutExtensions };
    explicit CopyNames(Compare compare) : m_compare(compare) {}

    // The name of the copy of `source` that would like to be `wanted`.
    const std::string& claim(const std::string& source, const std::string& wanted);

private:
    std::string compared(const std::string& name) const;

    Compare m_compare;
    std::map<std::string, std::string, CopyKeyOrder> m_bySource;  // the file -> its name
    std::set<std::string, CopyKeyOrder> m_taken;                   // names in their compared form
};

// The name with every character that a quoted name of the engine's text
// outputs cannot hold (the quotation mark, control characters) replaced by
// '_'; double-byte characters are kept.
std::string QuotableName(std::string_view cp932);

}  // namespace vx

#endif
