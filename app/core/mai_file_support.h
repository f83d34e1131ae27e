// Small helpers shared by the document commands.
#ifndef DOMORA2_CORE_MAI_FILE_SUPPORT_H
#define DOMORA2_CORE_MAI_FILE_SUPPORT_H

#include <QString>

namespace fil {

inline QString U(const char* utf8) { return QString::fromUtf8(utf8); }

// The hourglass pointer while it lives (or until release()).
class BusyCursor {
public:
    BusyCursor();
    ~BusyCursor();
    BusyCursor(const BusyCursor&) = delete;
    BusyCursor& operator=(const BusyCursor&) = delete;
    void release();
    void again();

private:
    bool on_ = false;
};

// The document's folder and then the work folder pushed at the head of the
// engine's first search-path row (the work folder ends up first, where the
// engine extracts what a file carries), removed again when this goes away.
// `extractInto` takes the work folder's place when given.
class SearchPathScope {
public:
    explicit SearchPathScope(const QString& folder, const QString& extractInto = QString());
    ~SearchPathScope();
    SearchPathScope(const SearchPathScope&) = delete;
    SearchPathScope& operator=(const SearchPathScope&) = delete;

private:
    int pushed_ = 0;
    bool intoWorkFolder_ = false;
};

// The folder part of a path, up to and including its last '/' (empty when
// it has none), and the name after it.
QString FolderOf(const QString& path);
QString NameOf(const QString& path);

// The size stated in the header of the bitmap a file begins with; 0 when it
// does not begin with one.
int32_t LeadingBitmapSize(const QString& path);
// True when a file begins as the data of a scene or parts file does behind
// its picture (as an auto-saved copy begins): with a header of 64 bytes of
// text without a control character.
bool BeginsWithSceneData(const QString& path);

// Reads a scene or parts file into a new parts under the root and takes it
// out again: a check that the file loads, which leaves the scene as it was
// (the engine takes back a failed read itself). What the file carries is
// unpacked into a folder of its own in the work folder, not over the files
// the open scene unpacked. The engine's code: 0 or more when it loaded.
int32_t TrialLoad(const QString& folder, const QString& path, int32_t dataOffset);

// Selects a parts item in the parts-layer list (when the list offers it).
void SelectPartsLayer(int32_t parts);

// Puts a path at the top of the recent list and refills the File menu.
void AddRecentFile(const QString& path);

inline constexpr char kLoading[] = "データ読み込み中．．．しばらくお待ち下さい";
inline constexpr char kLoadFailed[] = "読み込みに失敗しました";
inline constexpr char kLoadDone[] = "読み込みが終了しました";

}  // namespace fil

#endif
