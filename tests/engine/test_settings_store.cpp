#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/cp932.h"
#include "platform/keytree.h"
#include "platform/vxstr.h"
#include "base/boundary.h"
#include "base/install_dir.h"
#include "base/settings_store.h"
#include "support/settings_env.h"
#include "vxeng_api.h"
#include "../common/owner_permissions.h"

using namespace vx;

namespace {

// A caller's string variable that frees what the engine handed back.
struct CallerString {
    char* s = nullptr;
    ~CallerString() { Vxi_FreeString(s); }
    std::string str() const { return s ? std::string(s, VxStrLen(s)) : std::string(); }
};

int32_t ReadLong(const char* key, const char* name, int32_t fallback) {
    int32_t h = Vxi_RegOpenKey(key);
    int32_t v = fallback;
    Vxi_RegGetValueLong(h, name, &v);
    Vxi_RegCloseKey(h);
    return v;
}

void WriteLong(const char* key, const char* name, int32_t value) {
    int32_t h = Vxi_RegOpenKey(key);
    Vxi_RegSetValueLong(h, name, value);
    Vxi_RegCloseKey(h);
}

}  // namespace

TEST(SettingsStore, ProductCodesSelectTheirRows) {
    ScopedSettings env;
    struct Case {
        int32_t code;
        int32_t answer;
        int32_t row;
    };
    const Case cases[] = {{6702, 0, 1}, {6604, 0, 0}, {6801, 0, 2}, {6903, 0, 3},
                          {7019, 0, 4}, {7115, 0, 5}, {1234, 1, 0}, {-1, 1, 0}};
    for (const Case& c : cases) {
        g_lastErrorCode = -99;
        EXPECT_EQ(Vxi_RegSetProductCode(c.code), c.answer) << c.code;
        EXPECT_EQ(RegGetProductRow(), c.row) << c.code;
        EXPECT_EQ(g_lastErrorCode, 0);
    }
    Vxi_RegSetProductCode(6702);
    CallerString path;
    EXPECT_EQ(Vxi_RegGetSubKey(&path.s), 0);
    EXPECT_EQ(path.str(), "SoftWare\\Orvane\\Domora2");
    EXPECT_STREQ(RegCurrentProduct().version, "2.00");

    const int32_t roots[][2] = {{5, 1}, {-3, 0}, {1, 1}, {0, 0}};
    for (auto r : roots) {
        EXPECT_EQ(Vxi_RegSetDefaultRoot(r[0]), 0);
        EXPECT_EQ(RegGetRoot(), r[1]) << r[0];
    }
}

TEST(SettingsStore, MissingValueIsReadThenWrittenWithItsDefault) {
    ScopedSettings env;
    int32_t h = Vxi_RegOpenKey("Environment");
    ASSERT_NE(h, 0);
    int32_t v = 77;
    EXPECT_EQ(Vxi_RegGetValueLong(h, "GridMode", &v), keytree::kStatusNotFound);
    EXPECT_EQ(v, 77);  // untouched when nothing was read
    EXPECT_EQ(Vxi_RegCheckValue(h, "GridMode"), 1);
    CallerString text;
    text.s = VxStrAlloc("old", 3);
    EXPECT_EQ(Vxi_RegGetValueString(h, "Folder", &text.s), keytree::kStatusNotFound);
    EXPECT_EQ(text.str(), "");  // a missing text comes back empty

    EXPECT_EQ(Vxi_RegSetValueLong(h, "GridMode", -1), 0);
    EXPECT_EQ(Vxi_RegCheckValue(h, "GridMode"), 0);
    EXPECT_EQ(Vxi_RegGetValueLong(h, "GridMode", &v), 0);
    EXPECT_EQ(v, -1);
    // A text value does not read as a number.
    EXPECT_EQ(Vxi_RegSetValueString(h, "Folder", "abc"), 0);
    v = 5;
    EXPECT_EQ(Vxi_RegGetValueLong(h, "Folder", &v), keytree::kStatusInvalidData);
    EXPECT_EQ(v, 5);
    EXPECT_EQ(Vxi_RegDeleteValue(h, "Folder"), 0);
    EXPECT_EQ(Vxi_RegDeleteValue(h, "Folder"), 1);
    EXPECT_EQ(Vxi_RegCloseKey(h), 0);
    EXPECT_EQ(Vxi_RegCloseKey(h), keytree::kStatusInvalidHandle);
    EXPECT_EQ(Vxi_RegCloseKey(0), keytree::kStatusInvalidHandle);
    EXPECT_EQ(Vxi_RegCheckValue(0, "GridMode"), 1);
    EXPECT_EQ(keytree::OpenHandleCount(), 0u);
}

TEST(SettingsStore, NamesDifferingInCaseReachTheSameEntryAndKeepTheirSpelling) {
    ScopedSettings env;
    WriteLong("Environment", "OpenFIle", 3);
    EXPECT_EQ(ReadLong("ENVIRONMENT", "OpenFile", 0), 3);
    WriteLong("environment", "openfile", 4);
    EXPECT_EQ(ReadLong("Environment", "OPENFILE", 0), 4);

    int32_t h = Vxi_RegOpenKey(nullptr);
    CallerString name, data;
    ASSERT_EQ(Vxi_RegEnumKeyString(h, 0, &name.s), 0);
    EXPECT_EQ(name.str(), "Environment");
    EXPECT_EQ(Vxi_RegEnumKeyString(h, 1, &name.s), 1);  // past the end: unchanged
    EXPECT_EQ(name.str(), "Environment");
    Vxi_RegCloseKey(h);
    h = Vxi_RegOpenKey("Environment");
    ASSERT_EQ(Vxi_RegEnumValueString(h, 0, &name.s, &data.s), 0);
    EXPECT_EQ(name.str(), "OpenFIle");
    EXPECT_EQ(data.str(), "4");
    Vxi_RegCloseKey(h);

    // Only ASCII letters fold: the trail byte 0x61 of "ヂ" is no 'a', and the
    // trail byte 0x5C of "表" is no separator.
    std::string ja = Sjis("ヂ"), jb = Sjis("ア"), key = Sjis("表示\\設定");
    ASSERT_EQ(ja, "\x83\x61");
    WriteLong(key.c_str(), ja.c_str(), 1);
    WriteLong(key.c_str(), jb.c_str(), 2);
    EXPECT_EQ(ReadLong(key.c_str(), ja.c_str(), 0), 1);
    EXPECT_EQ(ReadLong(key.c_str(), jb.c_str(), 0), 2);
    EXPECT_EQ(Vxi_RegCheckKey(Sjis("表示").c_str()), 0);
    EXPECT_EQ(Vxi_RegCheckKey(Sjis("表").c_str()), 1);
}

TEST(SettingsStore, EnumerationOrderIsStable) {
    ScopedSettings env;
    for (const char* k : {"b\\x", "C\\x", "a\\x"}) WriteLong(k, "v", 1);
    int32_t h = Vxi_RegOpenKey(nullptr);
    for (const char* v : {"zeta", "Alpha", "mid"}) Vxi_RegSetValueString(h, v, v);
    std::vector<std::string> keys, values;
    CallerString name, data;
    for (int32_t i = 0; Vxi_RegEnumKeyString(h, i, &name.s) == 0; ++i) keys.push_back(name.str());
    for (int32_t i = 0; Vxi_RegEnumValueString(h, i, &name.s, &data.s) == 0; ++i) values.push_back(name.str());
    EXPECT_EQ(keys, (std::vector<std::string>{"a", "b", "C"}));         // sorted, case folded
    EXPECT_EQ(values, (std::vector<std::string>{"zeta", "Alpha", "mid"}));  // as first written
    EXPECT_EQ(Vxi_RegEnumKeyString(h, -1, &name.s), 1);
    Vxi_RegCloseKey(h);

    // A key with sub-keys is not deleted; a leaf key is, with its values.
    EXPECT_EQ(Vxi_RegDeleteKey("b"), 1);
    EXPECT_EQ(Vxi_RegDeleteKey("b\\x"), 0);
    EXPECT_EQ(Vxi_RegDeleteKey("b\\x"), 1);
    EXPECT_EQ(Vxi_RegDeleteKey("b"), 0);
    EXPECT_EQ(Vxi_RegCheckKey("b"), 1);
}

TEST(SettingsStore, LongTextsAreCutAt255BytesNeverInsideACharacter) {
    ScopedSettings env;
    int32_t h = Vxi_RegOpenKey("Text");
    std::string ascii(300, 'x');
    std::string ja;
    for (int i = 0; i < 150; ++i) ja += Sjis("あ");
    Vxi_RegSetValueString(h, "ascii", ascii.c_str());
    Vxi_RegSetValueString(h, "ja", ja.c_str());
    CallerString text;
    EXPECT_EQ(Vxi_RegGetValueString(h, "ascii", &text.s), 0);
    EXPECT_EQ(text.str(), ascii.substr(0, 255));
    EXPECT_EQ(Vxi_RegGetValueString(h, "ja", &text.s), 0);
    EXPECT_EQ(text.str(), ja.substr(0, 254));
    // The full text stays stored.
    std::string stored;
    uint32_t type = 0;
    EXPECT_EQ(keytree::GetValue(uint32_t(h), "ja", &type, &stored), 0);
    EXPECT_EQ(stored, ja);
    Vxi_RegCloseKey(h);
}

TEST(SettingsStore, ToolbarLayoutsAreWrittenOnlyIntoANewKey) {
    ScopedSettings env;
    struct Case {
        int32_t (*write)();
        const char* key;
        const int32_t* layout;
        std::size_t count;
    };
    const Case cases[] = {{Vxi_RegSetDefaultToolbar, "Toolbar", kDefaultToolbarLayout, 32},
                          {Vxi_RegSetWalkToolbar, "Toolbar2", kWalkToolbarLayout, 31}};
    for (const Case& c : cases) {
        EXPECT_EQ(c.write(), 0);
        int32_t h = Vxi_RegOpenKey(c.key);
        std::string data;
        uint32_t type = 0;
        ASSERT_EQ(keytree::GetValue(uint32_t(h), "True", &type, &data), 0);
        EXPECT_EQ(type, keytree::kTypeBinary);
        ASSERT_EQ(data.size(), c.count * 4);
        for (std::size_t i = 0; i < c.count; ++i)
            EXPECT_EQ(int32_t(keytree::DwordValue(data.substr(i * 4, 4))), c.layout[i]);
        // The user's own layout survives a second call.
        keytree::SetValue(uint32_t(h), "True", keytree::kTypeBinary, "mine");
        EXPECT_EQ(c.write(), 0);
        keytree::GetValue(uint32_t(h), "True", &type, &data);
        EXPECT_EQ(data, "mine");
        Vxi_RegCloseKey(h);
    }
    EXPECT_EQ(kDefaultToolbarLayout[31], 188);
    EXPECT_EQ(kWalkToolbarLayout[30], 186);
}

TEST(SettingsStore, MachineRootIsReadOnly) {
    ScopedSettings env;
    env.writeMachineStore("[SoftWare\\Orvane\\Domora2\\Directories]\n\"ProgramDir\"=sz:\"/opt/d2\"\n");
    Vxi_RegSetDefaultRoot(0);
    EXPECT_EQ(Vxi_RegCheckKey("Directories"), 0);
    EXPECT_EQ(Vxi_RegOpenKey("Missing"), 0);  // cannot be created here
    int32_t h = Vxi_RegOpenKey("Directories");
    ASSERT_NE(h, 0);
    CallerString text;
    EXPECT_EQ(Vxi_RegGetValueString(h, "ProgramDir", &text.s), 0);
    EXPECT_EQ(text.str(), "/opt/d2");
    EXPECT_EQ(Vxi_RegSetValueLong(h, "x", 1), keytree::kStatusAccessDenied);
    EXPECT_EQ(Vxi_RegSetValueString(h, "ProgramDir", "/tmp"), keytree::kStatusAccessDenied);
    EXPECT_EQ(Vxi_RegDeleteValue(h, "ProgramDir"), 1);
    EXPECT_EQ(Vxi_RegDeleteKey("Directories"), 1);
    EXPECT_EQ(Vxi_RegSetDefaultToolbar(), 0);
    Vxi_RegCloseKey(h);
    EXPECT_EQ(Vxi_RegCheckKey("Toolbar"), 1);
    // Nothing reached the user root either.
    EXPECT_FALSE(std::filesystem::exists(env.userDir + "/settings.txt"));

    // The user root handle reads and writes values of the root itself;
    // asking for it leaves the last-error word alone.
    g_lastErrorCode = -2;
    int32_t root = Vxi_RegGetKey();
    EXPECT_EQ(uint32_t(root), 0x80000001u);
    EXPECT_EQ(g_lastErrorCode, -2);
    EXPECT_EQ(Vxi_RegSetValueLong(root, "top", 9), 0);
    EXPECT_EQ(g_lastErrorCode, 0);
    int32_t v = 0;
    EXPECT_EQ(Vxi_RegGetValueLong(root, "top", &v), 0);
    EXPECT_EQ(v, 9);
}

namespace {

int WriteInChild(void*) {
    Vxi_RegSetProductCode(6702);
    Vxi_RegSetDefaultRoot(1);
    int32_t h = Vxi_RegOpenKey("Environment");
    int32_t st = Vxi_RegSetValueLong(h, "Unit", 2);
    st |= Vxi_RegSetValueString(h, "Name", Sjis("住宅").c_str());
    Vxi_RegCloseKey(h);
    return st;
}

int ReadInChild(void*) {
    Vxi_RegSetProductCode(6702);
    Vxi_RegSetDefaultRoot(1);
    return ReadLong("Environment", "Unit", -1) == 3 ? 0 : 1;
}

int WriteLoopInChild(void* arg) {
    Vxi_RegSetProductCode(6702);
    Vxi_RegSetDefaultRoot(1);
    const char* name = static_cast<const char*>(arg);
    int32_t h = Vxi_RegOpenKey("Loop");
    for (int32_t i = 1; i <= 200; ++i) Vxi_RegSetValueLong(h, name, i);
    Vxi_RegCloseKey(h);
    return 0;
}

}  // namespace

TEST(SettingsStore, ValuesWrittenByOneProcessAreReadByTheNext) {
    ScopedSettings env;
    EXPECT_EQ(ReadLong("Environment", "Unit", -1), -1);  // this process has read the store
    ASSERT_EQ(RunInChild(WriteInChild, nullptr), 0);
    EXPECT_EQ(ReadLong("Environment", "Unit", -1), 2);
    int32_t h = Vxi_RegOpenKey("Environment");
    CallerString text;
    EXPECT_EQ(Vxi_RegGetValueString(h, "Name", &text.s), 0);
    EXPECT_EQ(text.str(), Sjis("住宅"));
    Vxi_RegSetValueLong(h, "Unit", 3);
    Vxi_RegCloseKey(h);
    EXPECT_EQ(RunInChild(ReadInChild, nullptr), 0);
    // Japanese text is stored readable as UTF-8.
    EXPECT_NE(ReadFileBytes(env.userDir + "/settings.txt").find("\"Name\"=sz:\"住宅\""), std::string::npos);
}

TEST(SettingsStore, WritersOfTwoProcessesKeepEachOthersValues) {
    ScopedSettings env;
    pid_t a = fork();
    if (a == 0) _exit(WriteLoopInChild(const_cast<char*>("a")));
    pid_t b = fork();
    if (b == 0) _exit(WriteLoopInChild(const_cast<char*>("b")));
    int st = 0;
    waitpid(a, &st, 0);
    waitpid(b, &st, 0);
    EXPECT_EQ(ReadLong("Loop", "a", 0), 200);
    EXPECT_EQ(ReadLong("Loop", "b", 0), 200);
}

TEST(SettingsStore, InterruptedWritesLeaveTheOldStoreReadable) {
    ScopedSettings env;
    WriteLong("Environment", "Unit", 1);
    // A temporary file left behind by a writer that died before its rename.
    WriteFileBytes(env.userDir + "/settings.txt.tmpAbC123", "[SoftWare\\Orvane\\Domo");
    EXPECT_EQ(ReadLong("Environment", "Unit", -1), 1);

    // A writer killed at some moment of its work.
    for (int delayUs : {0, 300, 2000}) {
        pid_t pid = fork();
        if (pid == 0) _exit(WriteLoopInChild(const_cast<char*>("k")));
        usleep(delayUs);
        kill(pid, SIGKILL);
        int st = 0;
        waitpid(pid, &st, 0);
        int32_t v = ReadLong("Loop", "k", 0);
        EXPECT_GE(v, 0);
        EXPECT_LE(v, 200);
        EXPECT_EQ(ReadLong("Environment", "Unit", -1), 1);
    }
    EXPECT_FALSE(std::filesystem::exists(env.userDir + "/settings.txt.bad"));  // never damaged
    // The next write clears what dead writers left behind.
    WriteLong("Environment", "Unit", 5);
    EXPECT_FALSE(std::filesystem::exists(env.userDir + "/settings.txt.tmpAbC123"));
}

namespace {

std::vector<std::string> StoreTemporaries(const std::string& dir) {
    std::vector<std::string> found;
    for (const auto& e : std::filesystem::directory_iterator(dir))
        if (e.path().filename().string().rfind("settings.txt.tmp", 0) == 0) found.push_back(e.path().string());
    return found;
}

// Begins a batch, changes a value of a new key to a long text and ends the
// batch with the process's file size limit below the new store's size: the
// write is cut off by SIGXFSZ part way through.
int BigBatchInChild(void*) {
    const rlimit limit{2048, 2048}, noCore{0, 0};
    setrlimit(RLIMIT_FSIZE, &limit);
    setrlimit(RLIMIT_CORE, &noCore);
    Vxi_RegBeginBatch();
    int32_t h = Vxi_RegOpenKey("Big");
    const std::string text(250, 'x');
    for (int i = 0; i < 40; ++i) Vxi_RegSetValueString(h, ("Text" + std::to_string(i)).c_str(), text.c_str());
    Vxi_RegCloseKey(h);
    WriteLong("Environment", "Unit", 9);
    return Vxi_RegEndBatch() == 0 ? 0 : 1;
}

// Changes a value inside a batch and ends the process without ending it.
int BatchLeftOpenInChild(void*) {
    Vxi_RegBeginBatch();
    WriteLong("Environment", "Unit", 6);
    std::exit(0);
}

}  // namespace

TEST(SettingsStore, ABatchOfChangesIsReadAtOnceAndWrittenOnce) {
    ScopedSettings env;
    WriteLong("Environment", "Unit", 1);
    const std::string file = env.userDir + "/settings.txt";
    const std::string before = ReadFileBytes(file);
    const uint64_t writes = keytree::StoreWriteCount();

    EXPECT_EQ(Vxi_RegBeginBatch(), 0);
    WriteLong("Environment", "Unit", 2);
    EXPECT_EQ(Vxi_RegBeginBatch(), 0);  // batches nest
    for (int i = 0; i < 30; ++i) WriteLong("Palette", ("Pos" + std::to_string(i)).c_str(), i);
    int32_t h = Vxi_RegOpenKey("Environment");
    EXPECT_EQ(Vxi_RegSetValueString(h, "Name", "house"), 0);
    Vxi_RegCloseKey(h);
    EXPECT_EQ(Vxi_RegEndBatch(), 0);  // the inner end writes nothing
    EXPECT_EQ(Vxi_RegDeleteKey("Gone"), 1);
    Vxi_RegCloseKey(Vxi_RegOpenKey("Gone"));
    EXPECT_EQ(Vxi_RegDeleteKey("Gone"), 0);

    // This process reads its changes at once; the file is untouched.
    EXPECT_EQ(ReadLong("Environment", "Unit", -1), 2);
    EXPECT_EQ(ReadLong("Palette", "Pos29", -1), 29);
    EXPECT_EQ(Vxi_RegCheckKey("Gone"), 1);
    EXPECT_EQ(ReadFileBytes(file), before);
    EXPECT_EQ(keytree::StoreWriteCount(), writes);

    EXPECT_EQ(Vxi_RegEndBatch(), 0);
    EXPECT_EQ(keytree::StoreWriteCount(), writes + 1);
    const std::string after = ReadFileBytes(file);
    EXPECT_NE(after.find("\"Unit\"=dword:00000002"), std::string::npos);
    EXPECT_NE(after.find("\"Pos29\"=dword:0000001d"), std::string::npos);
    EXPECT_NE(after.find("\"Name\"=sz:\"house\""), std::string::npos);
    EXPECT_EQ(after.find("Gone"), std::string::npos);
    EXPECT_TRUE(StoreTemporaries(env.userDir).empty());
    // Outside a batch every change is written at once again.
    WriteLong("Environment", "Unit", 3);
    EXPECT_EQ(keytree::StoreWriteCount(), writes + 2);
    EXPECT_NE(ReadFileBytes(file).find("\"Unit\"=dword:00000003"), std::string::npos);
}

TEST(SettingsStore, ABatchKeepsWhatAnotherWriterSavedMeanwhile) {
    ScopedSettings env;
    WriteLong("Environment", "Unit", 1);
    Vxi_RegBeginBatch();
    WriteLong("Environment", "Grid", 4);
    // Another process replaces the file while the batch is open.
    const std::string file = env.userDir + "/settings.txt";
    std::string text = ReadFileBytes(file);
    const std::size_t at = text.find("\"Unit\"=dword:00000001");
    ASSERT_NE(at, std::string::npos);
    text.insert(at, "\"Other\"=dword:00000007\n");
    WriteFileBytes(file + ".other", text);
    ASSERT_EQ(std::rename((file + ".other").c_str(), file.c_str()), 0);
    // Read at once: the other writer's value and the batch's own.
    EXPECT_EQ(ReadLong("Environment", "Other", -1), 7);
    EXPECT_EQ(ReadLong("Environment", "Grid", -1), 4);
    EXPECT_EQ(Vxi_RegEndBatch(), 0);
    const std::string after = ReadFileBytes(file);
    EXPECT_NE(after.find("\"Other\"=dword:00000007"), std::string::npos);
    EXPECT_NE(after.find("\"Grid\"=dword:00000004"), std::string::npos);
}

TEST(SettingsStore, ACrashWhileABatchIsWrittenLeavesTheOldStore) {
    ScopedSettings env;
    WriteLong("Environment", "Unit", 1);
    const std::string file = env.userDir + "/settings.txt";
    const std::string before = ReadFileBytes(file);
    ASSERT_LT(before.size(), 2048u);
    pid_t pid = fork();
    if (pid == 0) _exit(BigBatchInChild(nullptr));
    int status = 0;
    ASSERT_EQ(waitpid(pid, &status, 0), pid);
    // The writer died in the middle of writing its new store.
    ASSERT_TRUE(WIFSIGNALED(status));
    EXPECT_EQ(WTERMSIG(status), SIGXFSZ);
    EXPECT_EQ(StoreTemporaries(env.userDir).size(), 1u);
    EXPECT_EQ(ReadFileBytes(file), before);
    EXPECT_EQ(ReadLong("Environment", "Unit", -1), 1);
    EXPECT_EQ(Vxi_RegCheckKey("Big"), 1);
    WriteLong("Environment", "Unit", 5);
    EXPECT_TRUE(StoreTemporaries(env.userDir).empty());

    // A batch left open when the process ends is written as it ends.
    EXPECT_EQ(RunInChild(BatchLeftOpenInChild, nullptr), 0);
    EXPECT_EQ(ReadLong("Environment", "Unit", -1), 6);
}

TEST(SettingsStore, DamagedStoreFilesReadWhatIsWholeAndNeverCrash) {
    ScopedSettings env;
    std::filesystem::create_directories(env.userDir);
    const std::string file = env.userDir + "/settings.txt";
    const std::string good = "[SoftWare\\Orvane\\Domora2\\Environment]\n\"Unit\"=dword:00000002\n";
    const std::string damaged[] = {
        std::string("\x00\xff\x13garbage\n[\n\"x\"=\n", 18),
        "\"orphan\"=dword:1\n[SoftWare\\\\Orvane]\n[SoftWare\\Orvane\\Domora2\\Environment\n",
        "[SoftWare\\Orvane\\Domora2\\Environment]\n\"a\"=dword:123456789\n\"b\"=sz:\"%G1\"\n\"c\"=hex:1,\n"
        "\"d\"=sz:\"open\n\"e\"=hex(zz):00\n\"f\"=what:1\n",
    };
    for (const std::string& junk : damaged) {
        WriteFileBytes(file, junk + good);
        EXPECT_EQ(ReadLong("Environment", "Unit", -1), 2);
        int32_t h = Vxi_RegOpenKey("Environment");
        CallerString name, data;
        EXPECT_EQ(Vxi_RegEnumValueString(h, 1, &name.s, &data.s), 1) << name.str();  // only "Unit"
        Vxi_RegCloseKey(h);
    }
    // Every prefix of a store reads without a crash.
    WriteLong("Environment", "Name", 5);
    const std::string whole = ReadFileBytes(file);
    for (std::size_t n = 0; n < whole.size(); ++n) {
        WriteFileBytes(file, whole.substr(0, n));
        ReadLong("Environment", "Unit", -1);
    }
    // Writing over a damaged file keeps its old contents aside, under the
    // name it tells (the prefixes kept theirs before).
    WriteFileBytes(file, damaged[1] + good);
    WriteLong("Environment", "Unit", 4);
    CallerString kept;
    EXPECT_EQ(Vxi_RegGetDamagedStore(nullptr, &kept.s), 1);
    EXPECT_EQ(ReadFileBytes(kept.str()), damaged[1] + good);
    EXPECT_EQ(ReadLong("Environment", "Unit", -1), 4);
}

// A damaged user store is told with its file, and once a write has
// replaced it with the name it is kept under; then it is forgotten. A file
// that cannot be read at all counts as damaged as a whole and is kept too.
TEST(SettingsStore, DamagedStoreIsToldOnceWithTheNameItIsKeptUnder) {
    ScopedSettings env;
    std::filesystem::create_directories(env.userDir);
    const std::string file = env.userDir + "/settings.txt";
    const std::string good = "[SoftWare\\Orvane\\Domora2\\Environment]\n\"Unit\"=dword:00000002\n";
    struct Case {
        const char* name;
        std::string bytes;
        bool readable;
        int32_t state;
    };
    const Case cases[] = {
        {"lines damaged", good + "\"b\"=sz:\"open\n", true, 1},
        {"nothing readable", std::string("\x89PNG\r\n\x1a\n\0\0", 10), true, 2},
        {"no permission to read", good, false, 2},
    };
    Vxi_RegGetDamagedStore(nullptr, nullptr);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::filesystem::remove(file + ".bad");
        WriteFileBytes(file, c.bytes);
        if (!c.readable) std::filesystem::permissions(file, std::filesystem::perms::owner_write);
        CallerString damaged, kept;
        {
            ScopedOwnerPermissions asOwner;
            EXPECT_EQ(Vxi_RegCheckKey("Environment"), c.state == 1 ? 0 : 1);  // read, nothing written
            EXPECT_EQ(Vxi_RegGetDamagedStore(&damaged.s, &kept.s), c.state);
            EXPECT_EQ(damaged.str(), file);
            EXPECT_EQ(kept.str(), "");
            WriteLong("Environment", "Grid", 3);
        }
        EXPECT_EQ(Vxi_RegGetDamagedStore(&damaged.s, &kept.s), c.state);
        EXPECT_EQ(damaged.str(), file);
        EXPECT_EQ(kept.str(), file + ".bad");
        EXPECT_EQ(Vxi_RegGetDamagedStore(&damaged.s, &kept.s), 0);
        std::filesystem::permissions(file + ".bad", std::filesystem::perms::owner_read);
        EXPECT_EQ(ReadFileBytes(file + ".bad"), c.bytes);
        EXPECT_EQ(ReadLong("Environment", "Grid", -1), 3);
        EXPECT_EQ(Vxi_RegGetDamagedStore(&damaged.s, &kept.s), 0);
    }
    // A whole store tells nothing.
    WriteFileBytes(file, good);
    EXPECT_EQ(ReadLong("Environment", "Unit", -1), 2);
    EXPECT_EQ(Vxi_RegGetDamagedStore(nullptr, nullptr), 0);
}

// Each damage keeps its file under a name of its own: a file kept before is
// never replaced, and the name told is the one the file went to. A name
// freed again is taken again; a folder in the store's place is kept as well.
TEST(SettingsStore, LaterDamageKeepsItsFileBesideTheEarlierOnes) {
    ScopedSettings env;
    std::filesystem::create_directories(env.userDir);
    const std::string file = env.userDir + "/settings.txt";
    const std::string good = "[SoftWare\\Orvane\\Domora2\\Environment]\n\"Unit\"=dword:00000002\n";
    struct Case {
        const char* name;
        std::string bytes;  // empty: a folder in the store's place
        const char* keptAs;
    };
    const Case cases[] = {
        {"first damage", good + "\"b\"=sz:\"open\n", ".bad"},
        {"second damage", std::string("\x89PNG\r\n\x1a\n\0\0", 10), ".bad.2"},
        {"a folder in its place", "", ".bad.3"},
        {"after the first kept file went", good + "\"c\"=hex:1,\n", ".bad"},
    };
    Vxi_RegGetDamagedStore(nullptr, nullptr);
    std::vector<std::pair<std::string, std::string>> keptBefore;  // name, bytes ("" a folder)
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        if (std::string(c.keptAs) == ".bad") {
            std::filesystem::remove(file + ".bad");
            std::erase_if(keptBefore, [&](const auto& k) { return k.first == file + ".bad"; });
        }
        std::filesystem::remove(file);
        if (c.bytes.empty())
            std::filesystem::create_directory(file);
        else
            WriteFileBytes(file, c.bytes);
        EXPECT_EQ(ReadLong("Environment", "Unit", -1), c.bytes.rfind(good, 0) == 0 ? 2 : -1);
        WriteLong("Environment", "Grid", 3);
        CallerString damaged, kept;
        EXPECT_GT(Vxi_RegGetDamagedStore(&damaged.s, &kept.s), 0);
        EXPECT_EQ(damaged.str(), file);
        EXPECT_EQ(kept.str(), file + c.keptAs);
        if (c.bytes.empty())
            EXPECT_TRUE(std::filesystem::is_directory(file + c.keptAs));
        else
            EXPECT_EQ(ReadFileBytes(file + c.keptAs), c.bytes);
        for (const auto& [name, bytes] : keptBefore) {
            if (bytes.empty())
                EXPECT_TRUE(std::filesystem::is_directory(name)) << name;
            else
                EXPECT_EQ(ReadFileBytes(name), bytes) << name;
        }
        keptBefore.emplace_back(file + c.keptAs, c.bytes);
        EXPECT_EQ(ReadLong("Environment", "Grid", -1), 3);
    }
}

TEST(SettingsStore, StoreTextRoundTripsAnyBytes) {
    ScopedSettings env;
    // Names and texts with every awkward byte: separators, quotes, escapes,
    // control bytes, a lone lead byte, a trail byte 0x5C.
    const std::string names[] = {"a\"b%c", std::string("t\tl\x01", 4), "x]y[z", Sjis("表"), "\x81", ""};
    int32_t h = Vxi_RegOpenKey(Sjis("キー]%[\"").c_str());
    ASSERT_NE(h, 0);
    for (const std::string& n : names) keytree::SetValue(uint32_t(h), n, keytree::kTypeString, n + "\r\n" + n);
    keytree::SetValue(uint32_t(h), "other", 7, std::string("\0\1", 2));
    Vxi_RegCloseKey(h);
    // Force a fresh read in another process.
    struct Arg {
        const std::string* names;
        std::size_t count;
    } arg{names, std::size(names)};
    int rc = RunInChild(
        [](void* p) -> int {
            auto* a = static_cast<Arg*>(p);
            int32_t k = Vxi_RegOpenKey(Sjis("キー]%[\"").c_str());
            for (std::size_t i = 0; i < a->count; ++i) {
                std::string data;
                uint32_t type = 0;
                if (keytree::GetValue(uint32_t(k), a->names[i], &type, &data) != 0) return 10 + int(i);
                if (type != keytree::kTypeString || data != a->names[i] + "\r\n" + a->names[i]) return 30 + int(i);
            }
            std::string data;
            uint32_t type = 0;
            if (keytree::GetValue(uint32_t(k), "other", &type, &data) != 0 || type != 7 ||
                data != std::string("\0\1", 2))
                return 2;
            return 0;
        },
        &arg);
    EXPECT_EQ(rc, 0);
    EXPECT_FALSE(std::filesystem::exists(env.userDir + "/settings.txt.bad"));
}

// An engine installed under a prefix reads the machine store of its own
// installation folder, never the one of the build it was made from; one
// beside it still comes first. Without ret_code.dat the folder is no
// installation.
TEST(SettingsStore, InstalledEngineUsesItsOwnInstallationFolder) {
    ScopedSettings env;
    namespace fs = std::filesystem;
    const std::string prefix = env.dir + "/prefix";
    const std::string lib = prefix + "/lib";
    const std::string share = prefix + "/share/domora2";
    fs::create_directories(lib);
    fs::create_directories(share);
    EXPECT_EQ(keytree::InstalledDataFolderFor(lib), "");
    const std::string built = keytree::MachineFileFor(lib);
    EXPECT_NE(built.find("/machine-settings/settings.txt"), std::string::npos);
    EXPECT_EQ(built.rfind(prefix, 0), std::string::npos);

    WriteFileBytes(share + "/ret_code.dat", "0 0 ok\n");
    EXPECT_EQ(keytree::InstalledDataFolderFor(lib), share);
    EXPECT_EQ(keytree::InstalledDataFolderFor(lib + "/"), share);
    EXPECT_EQ(keytree::MachineFileFor(lib), share + "/machine-settings/settings.txt");

    fs::create_directories(lib + "/machine-settings");
    WriteFileBytes(lib + "/machine-settings/settings.txt", "");
    EXPECT_EQ(keytree::MachineFileFor(lib), lib + "/machine-settings/settings.txt");

    // The program's private library folder below lib/ leads to the same
    // installation; another folder there does not.
    fs::create_directories(lib + "/domora2");
    fs::create_directories(lib + "/other");
    EXPECT_EQ(keytree::InstalledDataFolderFor(lib + "/domora2"), share);
    EXPECT_EQ(keytree::InstalledDataFolderFor(lib + "/domora2/"), share);
    EXPECT_EQ(keytree::MachineFileFor(lib + "/domora2"), share + "/machine-settings/settings.txt");
    EXPECT_EQ(keytree::InstalledDataFolderFor(lib + "/other"), "");
}

// An installation below a folder whose name CP932 cannot hold (a home
// folder "/home/zoë"): the stored form cannot name it, and the files of
// the installation (the message table, the VRML action scripts) are read
// from it as this system names it; a folder the settings name comes first.
TEST(SettingsStore, InstallationFolderCp932CannotHoldIsReadAsItIs) {
    ScopedSettings env;
    namespace fs = std::filesystem;
    const std::string prefix = env.dir + "/zo\xC3\xAB/.local";
    const std::string share = prefix + "/share/domora2";
    fs::create_directories(prefix + "/lib");
    fs::create_directories(share);
    WriteFileBytes(share + "/ret_code.dat", "0 0 ok\n");
    ASSERT_EQ(keytree::InstalledDataFolderFor(prefix + "/lib"), share);
    std::string stored;
    EXPECT_FALSE(FindInstallFolder(stored));
    EXPECT_EQ(InstallFolderNativeOr(share), share);
    EXPECT_EQ(InstallFolderNativeOr(""), "");
    env.setInstallFolder(env.dir + "/stored");
    EXPECT_EQ(InstallFolderNativeOr(share), env.dir + "/stored");
}
