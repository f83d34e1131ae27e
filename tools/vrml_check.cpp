// vrml_check - reads VRML 2.0 files with Coin3D and checks their names.
//
//   vrml_check file.wrl...
//   vrml_check --count NodeType file.wrl...
//
// For each file: Coin must read the whole file without a read error (a
// missing picture file aside), and a
// scan of the text must find every DEF name defined once (outside PROTO
// definitions) and every ROUTE naming two nodes defined before it. Problems
// go to standard error; the exit status is 0 only when every file passes.
// With --count, each file's number of nodes of that VRML type (as Coin
// names it without its "VRML" prefix: Shape, IndexedFaceSet, Transform)
// reached in the scene graph goes to standard output, one per line.
#include <Inventor/SoDB.h>
#include <Inventor/SoInput.h>
#include <Inventor/SoPath.h>
#include <Inventor/actions/SoSearchAction.h>
#include <Inventor/errors/SoReadError.h>
#include <Inventor/nodes/SoSeparator.h>

#include <cctype>
#include <cstdio>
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
    }
    if (argc <= first) {
        std::fprintf(stderr, "usage: vrml_check [--count NodeType] file.wrl...\n");
        return 2;
    }
    SoDB::init();
    SoReadError::setHandlerCallback(OnReadError, nullptr);
    int failed = 0;
    for (int i = first; i < argc; ++i)
        if (CheckFile(argv[i], countType) != 0) ++failed;
    return failed == 0 ? 0 : 1;
}
