#include "render/tex_shade_list.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <set>
#include <string>
#include <string_view>

#include "base/file.h"
#include "base/file_owners.h"
#include "base/lha.h"
#include "base/search_path.h"
#include "platform/cp932.h"
#include "platform/open_file.h"
#include "platform/path.h"
#include "platform/temp_folder.h"
#include "base/state.h"
#include "render/bitmap.h"
#include "render/state_reset.h"
#include "render/texture_index.h"
#include "render/texture_seams.h"
#include "base/boundary.h"
#include "vxeng_api.h"

namespace vx {

bool EnsureFolder(const char* folder) {
    if (!folder || !*folder) return false;
    std::string native = NativePath(folder);
    struct stat st;
    if (::stat(native.c_str(), &st) == 0) return S_ISDIR(st.st_mode);
    return ::mkdir(native.c_str(), 0777) == 0;
}

bool IsFolder(const char* folder) {
    struct stat st;
    return folder && *folder && ::stat(NativePath(folder).c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

void RemoveEmptyFolder(const char* folder) {
    if (folder && *folder) ::rmdir(NativePath(folder).c_str());
}

namespace {

// The bytes of the picture `file` from its owners (the files that carry it)
// when it is gone from the disk (`error` why it could not be opened): true
// with them in `bytes`. A picture of its name elsewhere never stands in.
bool OwnedBytes(const char* file, int error, std::vector<uint8_t>& bytes) {
    if ((error != ENOENT && error != ENOTDIR) || !HasFileOwner(file)) return false;
    int unused = 0;
    return ReadOwnedFile(file, bytes, unused) == 0;
}

}  // namespace

std::string CopyIntoFolder(const char* file, const char* folder, std::string_view name, FailedCopy* failed) {
    auto fail = [file, failed](CopyFailure why, int error) {
        if (failed) *failed = {file ? file : "", why, error};
        return std::string();
    };
    if (!file || !*file || !folder) return fail(CopyFailure::Unreadable, ENOENT);
    const int in = OpenRegularForReading(NativePath(file));
    const int openError = errno;
    std::vector<uint8_t> owned;
    if (in < 0 && !OwnedBytes(file, openError, owned)) return fail(CopyFailure::Unreadable, openError);
    const std::string to = JoinStored(folder, name);
    Vxc_File out(to.c_str(), "wb");
    if (!out.isOpen()) {
        if (in >= 0) ::close(in);
        // A folder in the copy's place is refused before anything is made.
        struct stat st;
        const int error = Vxi_GetLastWriteError();
        return fail(CopyFailure::Unwritten,
                    error != 0 ? error : ::stat(out.nativePath().c_str(), &st) == 0 && S_ISDIR(st.st_mode) ? EISDIR : EIO);
    }
    if (in < 0) {
        // Gone from the disk: the bytes its owners have.
        if ((!owned.empty() && out.writeBytes(owned.data(), static_cast<int32_t>(owned.size())) != 0) ||
            out.close() != 0)
            return fail(CopyFailure::Unwritten, Vxi_GetLastWriteError());
        return out.nativePath();
    }
    char buf[65536];
    for (;;) {
        const ssize_t n = ::read(in, buf, sizeof buf);
        if (n == 0) break;
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) {
            const int error = errno;
            ::close(in);
            return fail(CopyFailure::Unreadable, error);
        }
        if (out.writeBytes(buf, static_cast<int32_t>(n)) != 0) {
            ::close(in);
            return fail(CopyFailure::Unwritten, Vxi_GetLastWriteError());
        }
    }
    ::close(in);
    if (out.close() != 0) return fail(CopyFailure::Unwritten, Vxi_GetLastWriteError());
    return out.nativePath();
}

std::string JoinStored(const char* folder, std::string_view base) {
    std::string s(folder);
    char sep = Cp932FindFirst(s, '\\') != std::string::npos || s.find('/') == std::string::npos ? '\\' : '/';
    if (!s.empty() && !IsPathSeparator(s.back())) s += sep;
    s += base;
    return s;
}

namespace {

LhaPackFn g_packer = nullptr;
// Largest archive of one texture read back.
constexpr std::size_t kMaxPackedBytes = std::size_t{1} << 30;

const char* ImageName(int32_t image) {
    const char* name = ImageSeam().fileName(image);
    return name ? name : "";
}

// A fresh private folder for one archive in the temporary folder (stored
// form); "" when none can be made, with errno telling why. Its name carries
// the process id ("vxpack-<pid>-XXXXXX"), so that the folder of a run killed
// while it packed can be told from one in use and swept.
std::string PackingFolder() {
    int error = 0;
    const std::string base = TemporaryFolder(&error);
    if (base.empty()) {
        errno = error != 0 ? error : ENOENT;
        return {};
    }
    std::string pattern = base + "/vxpack-" + std::to_string(::getpid()) + "-XXXXXX";
    if (!::mkdtemp(pattern.data())) {
        if (errno == 0) errno = EIO;
        return {};
    }
    // The rule takes only folders whose names the engine can keep.
    std::string stored;
    if (!Utf8ToCp932(pattern, stored)) {
        ::rmdir(pattern.c_str());
        errno = EILSEQ;
        return {};
    }
    return stored;
}

// Removes an archive made by packFile and its folder.
void RemoveArchive(const std::string& native) {
    std::remove(native.c_str());
    const std::size_t slash = native.rfind('/');
    if (slash != std::string::npos) ::rmdir(native.substr(0, slash).c_str());
}

int32_t WriteText(Vxc_File& f, const std::string& s) {
    int32_t rc = f.printText(s.c_str());
    return rc < 0 ? rc : 0;
}

void WriteLengthText(Vxc_File& f, std::string_view text) {
    f.writeInt32(static_cast<int32_t>(text.size()));
    f.writeBytes(text.data(), static_cast<int32_t>(text.size()));
}

// The LHA archive of one file as member `name` (its base name when empty):
// made in the temporary folder and read back (and removed), or, where no
// folder there can be had or its disk has no room for the archive, made in
// memory: the temporary folder never keeps a picture out of the file.
// False when the file cannot be packed, with the system's error number in
// `error` (0 when none told: a name without an extension gives no
// archive).
bool PackedBytes(const char* file, std::string_view name, std::string& bytes, int& error) {
    error = 0;
    if (!file || !*file) return false;
    std::string archive;
    errno = 0;
    if (const int32_t r = Vxc_TexShadeList::packFile(archive, file, name);
        r == Vxc_TexShadeList::kTemporaryFolderFailed) {
        const std::string member(name.empty() ? PathBaseName(file) : name);
        std::vector<uint8_t> packed;
        errno = 0;
        if (LhaPackFileBytes(packed, file, member.c_str()) != 0 || packed.size() > kMaxPackedBytes) {
            error = errno != 0 ? errno : EIO;
            return false;
        }
        bytes.assign(packed.begin(), packed.end());
        return true;
    } else if (r != 0) {
        error = errno;
        return false;
    }
    std::string native = NativePath(archive);
    errno = 0;
    bool ok = ReadRegularFile(native, bytes, kMaxPackedBytes) && !bytes.empty();
    if (!ok) error = errno != 0 ? errno : EIO;
    RemoveArchive(native);
    return ok;
}

// The LHA archive of the bytes `data` of a picture gone from the disk (its
// owners had them) as member `name`, made in memory. False for a name
// without an extension, which is never packed, or data too long for the
// archive.
bool PackedOwnedBytes(const std::vector<uint8_t>& data, std::string_view name, std::string& bytes) {
    if (Cp932FindLast(std::string(name), '.') == std::string::npos) return false;
    std::vector<uint8_t> packed;
    if (!LhaPackMember(packed, name, data.data(), data.size(), 0) || packed.size() > kMaxPackedBytes) return false;
    bytes.assign(packed.begin(), packed.end());
    return true;
}

}  // namespace

void SetLhaPacker(LhaPackFn fn) { g_packer = fn; }

}  // namespace vx

using namespace vx;

Vxc_TexShadeList& Vxc_TexShadeList::instance() {
    static Vxc_TexShadeList list;
    return list;
}

bool Vxc_TexShadeList::entryOf(int32_t texture, Entry& e) {
    const Vxc_Texture* t = Vxc_TextureIndex::texture(texture);
    if (!t || t->image < 0 || t->image >= ImageSeam().slotCount()) return false;
    e = {t->image, t->blackTransparent, t->shading, t->decal};
    return true;
}

int32_t Vxc_TexShadeList::find(int32_t texture) const {
    Entry e;
    if (!entryOf(texture, e)) return 0;
    for (std::size_t i = 0; i < m_entries.size(); ++i)
        if (m_entries[i] == e) return static_cast<int32_t>(i) + 1;
    return 0;
}

int32_t Vxc_TexShadeList::indexOf(int32_t texture) {
    Entry e;
    if (!entryOf(texture, e)) return -1;
    if (int32_t n = find(texture); n > 0) return n;
    try {
        m_entries.push_back(e);
    } catch (const std::bad_alloc&) {
        return SetLastErrorCode(VXE_NOMEM);
    }
    return static_cast<int32_t>(m_entries.size());
}

void Vxc_TexShadeList::clear() {
    m_entries.clear();
    m_copies = CopyNames(CopyNames::kWithoutExtensions);
    m_imageCopies.clear();
    m_backNamed = false;
    m_backCopy.clear();
    m_pending.clear();
}

void Vxc_TexShadeList::queueCopy(const char* file, const char* folder, const std::string& name) const {
    if (!file || !*file || !folder) return;
    for (const PendingCopy& c : m_pending)
        if (c.folder == folder && c.name == name) return;
    m_pending.push_back({file, folder, name});
}

void Vxc_TexShadeList::makeCopies() const {
    for (const PendingCopy& c : m_pending) {
        FailedCopy failed;
        if (CopyIntoFolder(c.file.c_str(), c.folder.c_str(), c.name, &failed).empty()) noteFailure(std::move(failed));
    }
    m_pending.clear();
}

void Vxc_TexShadeList::noteFailure(FailedCopy failure) const {
    for (const FailedCopy& f : m_failed)
        if (f.file == failure.file) return;
    m_failed.push_back(std::move(failure));
}

const std::string& Vxc_TexShadeList::claimCopy(const char* file) const {
    return m_copies.claim(CopySource(file, true), QuotableName(PathBaseName(file)));
}

void Vxc_TexShadeList::nameCopies(bool background) const {
    if (background) backCopyName();
    for (const Entry& e : m_entries) copyName(e.image);
}

const std::string& Vxc_TexShadeList::copyName(int32_t image) const {
    auto it = m_imageCopies.find(image);
    if (it != m_imageCopies.end()) return it->second;
    return m_imageCopies.emplace(image, claimCopy(ImageName(image))).first->second;
}

const std::string& Vxc_TexShadeList::backCopyName() const {
    if (!m_backNamed) {
        m_backNamed = true;
        char back[256] = {};
        GetActiveBackImageName(back);
        if (back[0]) m_backCopy = claimCopy(back);
    }
    return m_backCopy;
}

int32_t Vxc_TexShadeList::writeRayText(Vxc_File& f, const char* folder) const {
    if (m_entries.empty() || !EnsureFolder(folder)) return 0;
    nameCopies(false);
    std::string s = "#IMAGE " + std::to_string(m_entries.size()) + "\n";
    int32_t shaded = 0;
    for (const Entry& e : m_entries) {
        const std::string& name = copyName(e.image);
        queueCopy(ImageName(e.image), folder, name);
        s += '"';
        s += JoinStored(folder, name);
        s += "\" BMP T M ";
        s += e.decal == 1 ? "M S 0 0 1 255" : e.blackTransparent == 1 ? "B S 0 0 1 255" : "D F";
        s += '\n';
        if (e.shading == 1) ++shaded;
    }
    if (shaded > 0) {
        s += "#TEXSHADE " + std::to_string(shaded) + "\n";
        for (std::size_t i = 0; i < m_entries.size(); ++i)
            if (m_entries[i].shading == 1) s += std::to_string(i + 1) + "\n";
    }
    return WriteText(f, s);
}

int32_t Vxc_TexShadeList::writeRayBinary(Vxc_File& f) const {
    if (m_entries.empty()) return 0;
    f.writeBytes("#", 1);
    WriteLengthText(f, "IMAGE");
    f.writeInt32(static_cast<int32_t>(m_entries.size()));
    int32_t shaded = 0;
    nameCopies(false);
    for (const Entry& e : m_entries) {
        WriteLengthText(f, copyName(e.image));
        WriteLengthText(f, "BMP");
        f.writeBytes("TM", 2);
        if (e.decal == 1 || e.blackTransparent == 1) {
            f.writeBytes(e.decal == 1 ? "MS" : "BS", 2);
            const int32_t values[4] = {0, 0, 1, 255};
            f.writeInt32s(values, 4);
        } else {
            f.writeBytes("DF", 2);
        }
        if (e.shading == 1) ++shaded;
    }
    if (shaded > 0) {
        f.writeBytes("#", 1);
        WriteLengthText(f, "TEXSHADE");
        f.writeInt32(shaded);
        for (std::size_t i = 0; i < m_entries.size(); ++i)
            if (m_entries[i].shading == 1) f.writeInt32(static_cast<int32_t>(i) + 1);
    }
    return f.status();
}

int32_t Vxc_TexShadeList::writeRayBinaryFiles(Vxc_File& f) const {
    char back[256] = {};
    GetActiveBackImageName(back);
    nameCopies(back[0] != 0);
    // Packed first, so that the count names exactly the files that follow;
    // each copy once.
    struct Packed {
        std::string_view name;
        std::string bytes;
    };
    std::vector<Packed> packed;
    std::set<std::string_view, CopyKeyOrder> seen;
    m_lostHeld = false;
    // `held`: the scene holds the picture read, so the file must carry it.
    auto add = [this, &packed, &seen](const char* file, const std::string& name, bool held) {
        if (!file || !*file || !seen.insert(name).second) return;
        // A picture that cannot be read is told apart from one that cannot
        // be packed.
        const int in = OpenRegularForReading(NativePath(file));
        const int openError = errno;
        std::vector<uint8_t> owned;
        if (in < 0 && !OwnedBytes(file, openError, owned)) {
            noteFailure({file, CopyFailure::Unreadable, openError});
            m_lostHeld = m_lostHeld || held;
            return;
        }
        if (in >= 0) ::close(in);
        std::string bytes;
        int error = 0;
        if (in < 0 ? PackedOwnedBytes(owned, name, bytes) : PackedBytes(file, name, bytes, error)) {
            packed.push_back({name, std::move(bytes)});
            return;
        }
        noteFailure({file, CopyFailure::Unpacked, error});
        // A name without an extension is never packed (no error told): the
        // file goes without it whenever it is written.
        const bool noExtension = error == 0;
        m_lostHeld = m_lostHeld || (held && !noExtension);
    };
    for (const Entry& e : m_entries) add(ImageName(e.image), copyName(e.image), ImageSeam().isLoaded(e.image) != 0);
    if (back[0]) add(back, backCopyName(), !g_backImage.pixels(0).empty());
    f.writeInt32(static_cast<int32_t>(packed.size()));
    for (const Packed& p : packed) {
        WriteLengthText(f, p.name);
        WriteLengthText(f, p.bytes);
    }
    return f.status();
}

void Vxc_TexShadeList::writeXMaterials(const Vxc_File& f, const char* folder, std::vector<std::string>& blocks) const {
    blocks.clear();
    if (m_entries.empty() || !EnsureFolder(folder)) return;
    // Readers look for a texture from the folder of the file, so each is
    // named by the path of its copy from there ("house/wood.bmp"), as this
    // system spells it.
    const std::string& self = f.nativePath();
    const std::string beside = self.substr(0, self.rfind('/') + 1);
    nameCopies(false);
    for (std::size_t i = 0; i < m_entries.size(); ++i) {
        const std::string& name = copyName(m_entries[i].image);
        queueCopy(ImageName(m_entries[i].image), folder, name);
        // The path of the copy on this system: where the file of its name
        // leads when there is one (as the copy is written through it).
        std::string copy = NativePath(JoinStored(folder, name));
        if (char* real = ::realpath(copy.c_str(), nullptr)) {
            copy = real;
            std::free(real);
        }
        if (!beside.empty() && copy.compare(0, beside.size(), beside) == 0) copy.erase(0, beside.size());
        std::string& s = blocks.emplace_back("Material texture" + std::to_string(i) + " {\n");
        s += "0.8;0.8;0.8;1;;\n0;\n0.5;0.5;0.5;;\n0;0;0;;\nTextureFilename {\n\"";
        s += copy;
        s += "\";\n}\n}\n";
    }
}

int32_t Vxc_TexShadeList::packFile(std::string& archive, const char* file, std::string_view name) {
    archive.clear();
    if (!file || !g_packer) return -1;
    const std::string base(name.empty() ? PathBaseName(file) : name);
    std::size_t dot = Cp932FindLast(base, '.');
    if (dot == std::string::npos) {
        errno = 0;
        return -1;
    }
    std::string folder = PackingFolder();
    if (folder.empty()) return kTemporaryFolderFailed;  // errno tells why
    // Both names in stored form, as the packer opens them.
    std::string path = folder + "/" + base.substr(0, dot) + ".lzh";
    if (const int32_t r = g_packer(path.c_str(), file, base.c_str()); r != 0) {
        // A write the system refused is the archive's, in the temporary
        // folder; anything else is the picture's.
        const int error = r == VXE_SHORT_WRITE ? Vxi_GetLastWriteError() : 0;
        RemoveArchive(NativePath(path));
        errno = error != 0 ? error : EIO;
        return error != 0 ? kTemporaryFolderFailed : -1;
    }
    archive = path;
    return 0;
}
