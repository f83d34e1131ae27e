// vrml_check - reads VRML 2.0 files with Coin3D and checks their names.
//
//   vrml_check file.wrl...
//   vrml_check --count NodeType file.wrl...
//   vrml_check --resources file.wrl...
//
// For each file: Coin must read the whole file without a read error (a
// missing picture file aside), and a
// scan of the text must find every DEF name defined once (outside PROTO
// definitions) and every ROUTE naming two nodes defined before it. Every
// Inline must name a file that exists, its url read as a browser reads it
// (relative to the world's folder, %XX escapes decoded), and that file is
// checked in turn. Problems go to standard error; the exit status is 0 only
// when every file passes.
// With --resources, every url of a picture (ImageTexture, Background) that
// names a file here must name one that exists, read as an Inline's.
// With --count, each file's number of nodes of that VRML type (as Coin
// names it without its "VRML" prefix: Shape, IndexedFaceSet, Transform)
// reached in the scene graph goes to standard output, one per line.
#include <Inventor/SoDB.h>
#include <Inventor/SoInput.h>
#include <Inventor/SoPath.h>
#include <Inventor/VRMLnodes/SoVRMLInline.h>

#include <Inventor/actions/SoSearchAction.h>
#include <Inventor/errors/SoReadError.h>
#include <Inventor/nodes/SoSeparator.h>

#include <cctype>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace {

int g_readErrors = 0;

// Picture files are only named by a world (another program converts them
// beside it); a missing one is no fault of the file read.
void OnReadError(const SoError* error, void*) {
    std::string text = error->getDebugString().getString();
    if (text.find("Could not read texture file") != std::string::npos) return;
    ++g_readErrors;
    std::fprintf(stderr, "coin: %s\n", text.c_str());
}

// Tokens of a VRML text: comments dropped, strings kept whole, braces and
// brackets as tokens of their own.
std::vector<std::string> Tokens(const std::string& text) {
    std::vector<std::string> out;
    std::size_t i = 0;
    while (i < text.size()) {
        char c = text[i];
        if (c == '#') {
            while (i < text.size() && text[i] != '\n') ++i;
        } else if (std::isspace(static_cast<unsigned char>(c)) || c == ',') {
            ++i;
        } else if (c == '"') {
            std::size_t j = i + 1;
            while (j < text.size() && text[j] != '"') j += text[j] == '\\' ? 2 : 1;
            out.push_back(text.substr(i, j + 1 - i));
            i = j + 1;
        } else if (c == '{' || c == '}' || c == '[' || c == ']') {
            out.emplace_back(1, c);
            ++i;
        } else {
            std::size_t j = i;
            while (j < text.size() && !std::isspace(static_cast<unsigned char>(text[j])) && text[j] != ',' &&
                   text[j] != '{' && text[j] != '}' && text[j] != '[' && text[j] != ']' && text[j] != '"' &&
                   text[j] != '#')
                ++j;
            out.push_back(text.substr(i, j - i));
            i = j;
        }
    }
    return out;
}

// Skips a bracketed block that starts at tokens[i] ('{' or '['); the index
// after it.
std::size_t SkipBlock(const std::vector<std::string>& t, std::size_t i) {
    int depth = 0;
    for (; i < t.size(); ++i) {
        if (t[i] == "{" || t[i] == "[") ++depth;
        if (t[i] == "}" || t[i] == "]") {
            if (--depth == 0) return i + 1;
        }
    }
    return i;
}

int ScanNames(const char* path, const std::string& text) {
    std::vector<std::string> t = Tokens(text);
    std::set<std::string> defs;
    int problems = 0;
    for (std::size_t i = 0; i < t.size();) {
        if (t[i] == "PROTO" && i + 2 < t.size()) {
            i = SkipBlock(t, i + 2);  // the interface
            if (i < t.size()) i = SkipBlock(t, i);  // the body
            continue;
        }
        if (t[i] == "DEF" && i + 1 < t.size()) {
            if (!defs.insert(t[i + 1]).second) {
                std::fprintf(stderr, "%s: DEF %s defined twice\n", path, t[i + 1].c_str());
                ++problems;
            }
            i += 2;
            continue;
        }
        if (t[i] == "ROUTE" && i + 3 < t.size()) {
            for (const std::string& end : {t[i + 1], t[i + 3]}) {
                std::string node = end.substr(0, end.find('.'));
                if (end.find('.') == std::string::npos || !defs.count(node)) {
                    std::fprintf(stderr, "%s: ROUTE %s TO %s names an undefined node %s\n", path, t[i + 1].c_str(),
                                 t[i + 3].c_str(), node.c_str());
                    ++problems;
                }
            }
            i += 4;
            continue;
        }
        ++i;
    }
    return problems;
}

// Instances of the node type in the graph (a node used twice counts twice).
int CountNodes(SoNode* root, const std::string& type) {
    SoType t = SoType::fromName(SbName(("VRML" + type).c_str()));
    if (t == SoType::badType()) return -1;
    SoSearchAction search;
    search.setType(t);
    search.setInterest(SoSearchAction::ALL);
    search.setSearchingAll(TRUE);
    search.apply(root);
    return search.getPaths().getLength();
}

// A url's path with its %XX escapes decoded; false for a url that is no
// path of a file here (a scheme other than "file:").
bool UrlFilePath(std::string url, std::string& path) {
    if (url.rfind("file://", 0) == 0) {
        url.erase(0, 7);
    } else {
        std::size_t colon = url.find(':');
        if (colon != std::string::npos && url.find('/') > colon) return false;
    }
    url = url.substr(0, url.find('#'));
    path.clear();
    for (std::size_t i = 0; i < url.size(); ++i) {
        if (url[i] == '%' && i + 2 < url.size() && std::isxdigit(static_cast<unsigned char>(url[i + 1])) &&
            std::isxdigit(static_cast<unsigned char>(url[i + 2]))) {
            path += static_cast<char>(std::stoi(url.substr(i + 1, 2), nullptr, 16));
            i += 2;
        } else {
            path += url[i];
        }
    }
    return true;
}

std::set<std::string> g_checked;  // files checked, inlines included
bool g_resources = false;         // --resources
int CheckFile(const char* path, const std::string& countType);

// A string token's text: quotes off, escapes resolved.
std::string StringText(const std::string& token) {
    std::string out;
    for (std::size_t i = 1; i + 1 < token.size(); ++i) out += token[i] == '\\' ? token[++i] : token[i];
    return out;
}

// The url fields of pictures in a world's text that name a file here but
// none that exists (the "url" of an ImageTexture, the six "...Url" fields
// of a Background), read as an Inline's url; the number of problems.
int CheckResources(const char* path, const std::string& text) {
    const std::vector<std::string> t = Tokens(text);
    const std::filesystem::path folder = std::filesystem::path(path).parent_path();
    int problems = 0;
    for (std::size_t i = 0; i + 1 < t.size(); ++i) {
        const bool texture = t[i] == "ImageTexture", background = t[i] == "Background";
        if ((!texture && !background) || t[i + 1] != "{") continue;
        const std::size_t end = SkipBlock(t, i + 1);
        int depth = 0;
        for (std::size_t j = i + 1; j < end; ++j) {
            if (t[j] == "{" || t[j] == "[") ++depth;
            if (t[j] == "}" || t[j] == "]") --depth;
            const std::string& name = t[j];
            const bool field = depth == 1 && (texture ? name == "url"
                                                      : name.size() > 3 && name.compare(name.size() - 3, 3, "Url") == 0);
            if (!field || j + 1 >= end) continue;
            std::vector<std::string> urls;
            std::size_t k = j + 1;
            if (t[k] == "[") {
                for (++k; k < end && t[k] != "]"; ++k)
                    if (t[k].front() == '"') urls.push_back(StringText(t[k]));
            } else if (t[k].front() == '"') {
                urls.push_back(StringText(t[k]));
            }
            bool local = false, found = false;
            for (const std::string& url : urls) {
                std::string file;
                if (!UrlFilePath(url, file)) continue;
                local = true;
                const std::filesystem::path p = file.rfind('/', 0) == 0 ? std::filesystem::path(file) : folder / file;
                found = found || std::filesystem::is_regular_file(p);
            }
            if (local && !found) {
                std::fprintf(stderr, "%s: %s url \"%s\" names no file\n", path, t[i].c_str(), urls.front().c_str());
                ++problems;
            }
        }
        i = end - 1;
    }
    return problems;
}

// The files the Inline nodes of a graph name, checked in turn; the number of
// problems.
int CheckInlines(const char* path, SoNode* root) {
    SoSearchAction search;
    search.setType(SoVRMLInline::getClassTypeId());
    search.setInterest(SoSearchAction::ALL);
    search.setSearchingAll(TRUE);
    search.apply(root);
    const std::filesystem::path folder = std::filesystem::path(path).parent_path();
    int problems = 0;
    for (int i = 0; i < search.getPaths().getLength(); ++i) {
        const auto* node = static_cast<const SoVRMLInline*>(search.getPaths()[i]->getTail());
        std::string found;
        bool local = false;
        for (int k = 0; k < node->url.getNum() && found.empty(); ++k) {
            std::string file;
            if (!UrlFilePath(node->url[k].getString(), file)) continue;
            local = true;
            const std::filesystem::path p = file.rfind('/', 0) == 0 ? std::filesystem::path(file) : folder / file;
            if (std::filesystem::is_regular_file(p)) found = p.lexically_normal().string();
        }
        if (local && found.empty()) {
            std::fprintf(stderr, "%s: Inline url \"%s\" names no file\n", path,
                         node->url.getNum() ? node->url[0].getString() : "");
            ++problems;
        } else if (!found.empty() && g_checked.insert(found).second && CheckFile(found.c_str(), "") != 0) {
            ++problems;
        }
    }
    return problems;
}

int CheckFile(const char* path, const std::string& countType) {
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        std::fprintf(stderr, "%s: cannot open\n", path);
        return 1;
    }
    std::stringstream ss;
    ss << in.rdbuf();
    int problems = ScanNames(path, ss.str());

    g_readErrors = 0;
    SoInput input;
    if (!input.openFile(path)) {
        std::fprintf(stderr, "%s: Coin cannot open it\n", path);
        return problems + 1;
    }
    if (!input.isFileVRML2()) {
        std::fprintf(stderr, "%s: not a VRML 2.0 file\n", path);
        ++problems;
    }
    SoSeparator* root = SoDB::readAll(&input);
    if (!root) {
        std::fprintf(stderr, "%s: Coin could not read it\n", path);
        ++problems;
    } else {
        root->ref();
        if (!countType.empty()) std::printf("%d\n", CountNodes(root, countType));
        problems += g_readErrors;
        g_readErrors = 0;
        problems += CheckInlines(path, root);
        if (g_resources) problems += CheckResources(path, ss.str());
        root->unref();
    }
    return problems + g_readErrors;
}

}  // namespace

int main(int argc, char** argv) {
    int first = 1;
    std::string countType;
    if (argc > 2 && std::string(argv[1]) == "--count") {
        countType = argv[2];
        first = 3;
    } else if (argc > 1 && std::string(argv[1]) == "--resources") {
        g_resources = true;
        first = 2;
    }
    if (argc <= first) {
        std::fprintf(stderr, "usage: vrml_check [--count NodeType | --resources] file.wrl...\n");
        return 2;
    }
    SoDB::init();
    SoReadError::setHandlerCallback(OnReadError, nullptr);
    // Coin would open an Inline's url as a plain file name (no escapes
    // decoded; a '%' in a name it cannot find even breaks its message): the
    // inlines are followed here instead.
    SoVRMLInline::setReadAsSoFile(FALSE);
    int failed = 0;
    for (int i = first; i < argc; ++i)
        if (CheckFile(argv[i], countType) != 0) ++failed;
    return failed == 0 ? 0 : 1;
}
