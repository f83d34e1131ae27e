/*
 * Gives each test a temporary folder of its own and small helpers for reading and listing files.
 * The constructor makes the folder, the paths handed out lie below it, and the destructor deletes
 * the tree.
 */
#include "support/temp_dir.h"

#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <stdexcept>
#include <stdlib.h>

namespace fs = std::filesystem;

TempDir::TempDir() {
    // mkdtemp overwrites the six X in place, so it needs a writable string, and m_path is taken
    // only afterwards.
    std::string tmpl = (fs::temp_directory_path() / "vxtest-XXXXXX").string();
    if (!::mkdtemp(tmpl.data())) throw std::runtime_error("mkdtemp failed");
    m_path = tmpl;
}

TempDir::~TempDir() {
    // With the error_code overload a failed removal does not throw out of the destructor.
    std::error_code ec;
    fs::remove_all(m_path, ec);
}

std::string TempDir::operator/(std::string_view relative) const { return m_path + "/" + std::string(relative); }

std::string TempDir::mkdirs(std::string_view relative) const {
    std::string p = *this / relative;
    fs::create_directories(p);
    return p;
}

std::string TempDir::write(std::string_view relative, std::string_view bytes) const {
    std::string p = *this / relative;
    fs::create_directories(fs::path(p).parent_path());
    std::ofstream out(p, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    return p;
}

std::string ReadWholeFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

std::string ListFolder(const std::string& path) {
    // Directory iteration has no fixed order; the set sorts the names.
    std::set<std::string> names;
    for (const auto& e : fs::directory_iterator(path)) names.insert(e.path().filename().string());
    std::string out;
    for (const auto& n : names) out += (out.empty() ? "" : " ") + n;
    return out;
}
