/*
 * Gives every copied file one name within its output. CopySource turns a stored name into a key,
 * and CopyNames::claim returns the name that key got first or finds a free one. Names are compared
 * in a folded form but handed out in the spelling asked for.
 */
#include "base/copy_names.h"

#include <sys/stat.h>

#include "base/search_path.h"
#include "platform/cp932.h"
#include "platform/path.h"

namespace vx {

namespace {

// A name with its ASCII letters in lower case (the bytes of double-byte
// characters kept).
std::string LowerAscii(std::string out) {
    for (std::size_t i = 0; i < out.size(); ++i) {
        const unsigned char c = static_cast<unsigned char>(out[i]);
        // The second byte of a double-byte character can lie in the range of 'A' to 'Z', so it is
        // skipped, not folded.
        if (Cp932IsLead(c) && i + 1 < out.size())
            ++i;
        else if (c >= 'A' && c <= 'Z')
            out[i] = static_cast<char>(c - 'A' + 'a');
    }
    return out;
}

}  // namespace

std::string CopySource(const std::string& stored, bool asGiven) {
    struct stat st;
    std::string found = stored;
    // The "@" and "=" prefixes keep a file that was found from sharing a key with a bare name.
    if ((asGiven && ::stat(NativePath(stored).c_str(), &st) == 0) ||
        (ResolveFilePath(found) && ::stat(NativePath(found).c_str(), &st) == 0))
        return "@" + std::to_string(st.st_dev) + ":" + std::to_string(st.st_ino);
    return "=" + stored;
}

std::string ReplaceExtension(std::string_view name, std::string_view ext) {
    std::size_t start = name.size() - PathBaseName(name).size();
    // Only the last component is searched, so a period in a folder name does not count as an
    // extension.
    std::size_t dot = Cp932FindLast(name.substr(start), '.');
    std::string out(name.substr(0, dot == std::string_view::npos ? name.size() : start + dot));
    out += ext;
    return out;
}

std::string CopyNames::compared(const std::string& name) const {
    return LowerAscii(m_compare == kWithoutExtensions ? ReplaceExtension(name, "") : name);
}

const std::string& CopyNames::claim(const std::string& source, const std::string& wanted) {
    auto it = m_bySource.find(source);
    if (it != m_bySource.end()) return it->second;
    std::string name = wanted;
    if (m_taken.count(compared(name))) {
        const std::string stem = ReplaceExtension(wanted, "");
        const std::string extension = wanted.substr(stem.size());
        // If "pic.bmp" is taken, "pic_2.bmp" is tried next. Without extensions, "pic.jpg" collides
        // with "pic.bmp" too and becomes "pic_2.jpg".
        for (int n = 2; m_taken.count(compared(name)); ++n) name = stem + "_" + std::to_string(n) + extension;
    }
    m_taken.insert(compared(name));
    // Map entries do not move, so the returned reference outlasts later claims.
    return m_bySource.emplace(source, std::move(name)).first->second;
}

std::string QuotableName(std::string_view cp932) {
    std::string out(cp932);
    for (std::size_t i = 0; i < out.size(); ++i) {
        const unsigned char c = static_cast<unsigned char>(out[i]);
        if (Cp932IsLead(c) && i + 1 < out.size())
            ++i;
        else if (c < 0x20 || c == 0x7F || c == '"')
            out[i] = '_';
    }
    return out;
}

}  // namespace vx
