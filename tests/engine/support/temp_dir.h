// A private temporary folder for one test, removed with everything in it.
#ifndef VX_TEST_TEMP_DIR_H
#define VX_TEST_TEMP_DIR_H

#include <string>
#include <string_view>

class TempDir {
public:
    TempDir();
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;

    // The folder, without a trailing '/'.
    const std::string& path() const { return m_path; }
    // path() + "/" + relative.
    std::string operator/(std::string_view relative) const;
    // Writes a file (making its folders); returns its full path.
    std::string write(std::string_view relative, std::string_view bytes) const;
    // Makes a folder and its parents; returns its full path.
    std::string mkdirs(std::string_view relative) const;

private:
    std::string m_path;
};

// The whole content of a file ("" when it cannot be read).
std::string ReadWholeFile(const std::string& path);
// Names of the entries of a folder, sorted.
std::string ListFolder(const std::string& path);

#endif
