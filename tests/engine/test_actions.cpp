/*
 * Tests keyed actions: how they are evaluated over time, edited through the exports, toggled along
 * routes between parts, and saved and loaded. Playing time is simulated, not waited for: a test
 * sets g_engineClock and evaluates against a start time. Event sounds are not heard either,
 * because the fixture puts in a player that appends names to g_played, and the tests compare that
 * list to see which events fired and in what order. The sound files lie in the fixture's temporary
 * folder, which is put on the search path so that their names resolve.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "base/keyed_file.h"
#include "base/search_path.h"
#include "base/gl_layer.h"
#include "base/state.h"
#include "scene/action.h"
#include "base/boundary.h"
#include "scene/engine_clock.h"
#include "scene/model.h"
#include "scene/model_index.h"
#include "scene/parts.h"
#include "scene/parts_index.h"
#include "support/temp_dir.h"
#include "vxeng_api.h"

using namespace vx;

namespace {

void Quiet(const char*, const char*, void*) {}

// Base names of the event sounds played, in order.
std::vector<std::string> g_played;
// Only the base name is kept, because the temporary folder in front of it differs from run to run.
void RecordSound(const char* file) { g_played.emplace_back(PathBaseName(file)); }

Vxc_Offset AtX(float x) {
    Vxc_Offset o;
    o.position = {x, 0, 0};
    return o;
}

class Actions : public ::testing::Test {
protected:
    void SetUp() override {
        Vxi_SetMessageHandler(Quiet, nullptr);
        ASSERT_EQ(Vxi_Initialize(), 0);
        gl::InstallRecordingBackend();
        // Kept before it is replaced, so that TearDown can put the same player back.
        oldPlayer = g_eventSoundPlayer;
        g_eventSoundPlayer = RecordSound;
        g_played.clear();
        // path() has no trailing '/', so it is added here.
        SearchPathInsert(0, 0, (dir.path() + "/").c_str());
        g_engineClock = 0.0;
    }
    void TearDown() override {
        Vxi_Terminate();
        // The folder is deleted with the fixture, after this, so its path must not stay listed for
        // the next test.
        SearchPathClear(0);
        g_eventSoundPlayer = oldPlayer;
        gl::InstallRealBackend();
        Vxi_SetMessageHandler(nullptr, nullptr);
    }

    // Sound files "<prefix>0.wav" .. "<prefix>3.wav" for the four events,
    // every switch on.
    void GiveSounds(Vxc_Action& a, const std::string& prefix) {
        a.setSoundSwitch(1);
        for (int32_t e = 0; e < 4; ++e) {
            // The file has to exist for its name to resolve. Its content is only a stub, since the
            // recording player never opens it.
            std::string path = dir.write(prefix + std::to_string(e) + ".wav", "RIFF");
            a.setEventSwitch(e, 1);
            a.setSoundFile(e, path.c_str());
        }
    }
    // A model with an action of keys x 0 at 0 s and x 10 at 2 s; the parts
    // under `parent` that shows it.
    int32_t PartsWithAction(const std::string& sounds, int32_t parent = 0) {
        // The parts reaches its action through the model it shows: the action belongs to the
        // model, while the state and start time belong to the parts.
        int32_t m = Vxi_CreateModel();
        EXPECT_EQ(Vxi_CreateNewAction(m), 0);
        Vxc_Action& a = *ModelAt(m)->action();
        EXPECT_EQ(a.setKeyCount(2), 0);
        a.setKey(0, 0.0f, AtX(0));
        a.setKey(1, 2.0f, AtX(10));
        GiveSounds(a, sounds);
        int32_t p = Vxi_CreateChildParts(parent);
        EXPECT_EQ(Vxi_AddModel(p, m), 0);
        return p;
    }

    TempDir dir;
    EventSoundPlayer oldPlayer = nullptr;
};

// ---- evaluation -----------------------------------------------------------------------

struct EvalCase {
    // A repeat of 0 plays without end. The states are 0 stopped, 1 playing, 2 held at the last key
    // and 3 playing back to the first.
    int32_t type, repeat, state;
    double elapsed;
    // What evaluate answers: the state the parts is to take on, 0 when the action has ended.
    int32_t newState;
    float x;          // checked while the action runs or holds
    const char* sound;  // event sound played, "" none
};

TEST_F(Actions, EvaluationFollowsPlayTypeRepeatAndState) {
    // With these keys x is five times the seconds into the action. A pass of type 1 takes 2 s, so
    // repeat 2 still runs at 3.0 (1 s into the second pass, x 5) and ends at 4.0. Endless, 100.5
    // is 50 passes and 0.5 s, x 2.5. A pass of type 2 takes 4 s there and back, so 2.5 shows the
    // moment 4 - 2.5 = 1.5 s, x 7.5. Type 3 goes to state 2 at 2.0 and waits there; in state 3 the
    // time counts back, so 0.5 shows 1.5 s, x 7.5.
    const EvalCase cases[] = {
        // play type 1: forward, then back at the parts' own offset
        {1, 1, 1, 1.0, 1, 5.0f, ""},
        {1, 1, 1, -1.0, 1, 5.0f, ""},  // a clock before the start counts the same
        {1, 1, 1, 2.0, 0, 0, "e3.wav"},
        {1, 2, 1, 3.0, 1, 5.0f, ""},
        {1, 2, 1, 4.0, 0, 0, "e3.wav"},
        {1, 0, 1, 100.5, 1, 2.5f, ""},  // endless
        // play type 2: forward and back
        {2, 1, 1, 1.0, 1, 5.0f, ""},
        {2, 1, 1, 2.5, 1, 7.5f, ""},
        {2, 1, 1, 3.0, 1, 5.0f, ""},
        {2, 1, 1, 4.0, 0, 0, "e3.wav"},
        // play type 3: forward, hold, play back once
        {3, 1, 1, 1.0, 1, 5.0f, ""},
        {3, 1, 1, 2.0, 2, 10.0f, "e1.wav"},
        {3, 1, 2, 50.0, 2, 10.0f, ""},
        {3, 1, 3, 0.5, 3, 7.5f, ""},
        {3, 1, 3, 2.0, 0, 0, "e3.wav"},
        {3, 0, 1, 5.0, 1, 5.0f, ""},
    };
    Vxc_Action a;
    ASSERT_EQ(a.setKeyCount(2), 0);
    a.setKey(0, 0.0f, AtX(0));
    a.setKey(1, 2.0f, AtX(10));
    GiveSounds(a, "e");
    for (const EvalCase& c : cases) {
        SCOPED_TRACE(testing::Message() << "type " << c.type << " repeat " << c.repeat << " state " << c.state
                                        << " elapsed " << c.elapsed);
        g_played.clear();
        a.setType(c.type, static_cast<uint16_t>(c.repeat));
        // The action starts at 10, so an elapsed time of -1 sets the clock to 9, before the start.
        g_engineClock = 10.0 + c.elapsed;
        // -99 lies outside the keys' range of 0 to 10, so an offset that evaluate failed to write
        // would be noticed.
        Vxc_Offset o = AtX(-99);
        EXPECT_EQ(a.evaluate(10.0, c.state, o), c.newState);
        if (c.newState != 0) {
            EXPECT_FLOAT_EQ(o.position.x, c.x);
        }
        // An empty sound string gives a count of 0 and so an empty list; any other gives a list of
        // that one name.
        EXPECT_EQ(g_played, std::vector<std::string>(*c.sound ? 1 : 0, c.sound));
    }
}

TEST_F(Actions, NewActionStopsAtOnceWhenDrawn) {
    int32_t m = Vxi_CreateModel();
    ASSERT_EQ(Vxi_CreateNewAction(m), 0);
    int32_t p = Vxi_CreateChildParts(0);
    ASSERT_EQ(Vxi_AddModel(p, m), 0);
    EXPECT_EQ(Vxi_GetActionNum(m), 1);
    ASSERT_EQ(Vxi_QueAction(p), 0);
    EXPECT_EQ(Vxi_GetActionStatus(p), 1);
    // A new action has a single key and so nothing to play through. The first draw finds it
    // finished, sets the parts back to stopped and leaves no action offset behind.
    PartsAt(0)->draw(0);
    EXPECT_EQ(Vxi_GetActionStatus(p), 0);
    EXPECT_EQ(PartsAt(p)->actionOffset(), nullptr);
}

TEST_F(Actions, KeysAndOffsetsThroughTheExports) {
    int32_t m = Vxi_CreateModel();
    // The answer is 0 when the model has an action and 1 when it has none.
    EXPECT_EQ(Vxi_CheckAction(m), 1);
    EXPECT_EQ(Vxi_GetActionNum(m), VXE_NO_ACTION);
    EXPECT_EQ(Vxi_GetActionNum(99), VXE_BAD_INDEX);
    ASSERT_EQ(Vxi_CreateNewAction(m), 0);
    EXPECT_EQ(Vxi_CheckAction(m), 0);

    // A count of 0 (or one that does not fit 16 bits) is refused.
    EXPECT_EQ(Vxi_SetActionType(m, 1, 7), 0);
    EXPECT_EQ(Vxi_SetActionNum(m, 0), VXE_BAD_POSITION);
    EXPECT_EQ(Vxi_SetActionNum(m, 65536), VXE_BAD_POSITION);
    EXPECT_EQ(Vxi_GetActionNum(m), 1);
    ASSERT_EQ(Vxi_SetActionNum(m, 3), 0);
    int32_t type = 0;
    int16_t repeat = 0;
    // After the new key count the type is 3 and the repeat 1, no longer the 1 and 7 set above, so
    // the play type has to be set after the count.
    EXPECT_EQ(Vxi_GetActionType(m, &type, &repeat), 0);
    EXPECT_EQ(type, 3);
    EXPECT_EQ(repeat, 1);

    const float zero[3] = {0, 0, 0}, one[3] = {1, 1, 1}, far[3] = {30, 0, 0}, mid[3] = {10, 0, 0};
    const float t0 = 1, t1 = 2, t2 = 4;
    EXPECT_EQ(Vxi_SetActionOffset(m, 0, &t0, zero, zero, one), 0);
    EXPECT_EQ(Vxi_SetActionOffset(m, 1, &t1, mid, zero, one), 0);
    EXPECT_EQ(Vxi_SetActionOffset(m, 9, &t2, far, zero, one), 0);  // beyond the last: the last
    float t = 0, pos[3], rot[3], size[3];
    EXPECT_EQ(Vxi_GetActionOffset(m, 7, &t, pos, rot, size), 0);
    EXPECT_EQ(t, 4.0f);
    EXPECT_EQ(pos[0], 30.0f);

    // Times outside the keys take the nearest end: 0.0 gives the first key and 9.0 the last.
    // Between keys the position is linear: 1.5 is halfway from 0 to 10, and 3.0 is halfway through
    // the two seconds from 10 to 30.
    struct {
        double time;
        float x;
    } const byTime[] = {{0.0, 0.0f}, {1.5, 5.0f}, {3.0, 20.0f}, {4.0, 30.0f}, {9.0, 30.0f}};
    for (const auto& c : byTime) {
        EXPECT_EQ(Vxi_GetActionOffsetByTime(m, c.time, pos, rot, size), 0);
        EXPECT_FLOAT_EQ(pos[0], c.x) << c.time;
    }

    // Fewer keys keep the first ones.
    ASSERT_EQ(Vxi_SetActionNum(m, 2), 0);
    // Position 1 is now the last key and still holds its time of 2 s.
    EXPECT_EQ(Vxi_GetActionOffset(m, 1, &t, pos, rot, size), 0);
    EXPECT_EQ(t, 2.0f);

    EXPECT_EQ(Vxi_DeleteAction(m), 0);
    EXPECT_EQ(Vxi_CheckAction(m), 1);
    EXPECT_EQ(Vxi_DeleteAction(m), VXE_NO_ACTION);
}

TEST_F(Actions, SoundsResolveThroughTheSearchPaths) {
    int32_t m = Vxi_CreateModel();
    ASSERT_EQ(Vxi_CreateNewAction(m), 0);
    dir.write("door.wav", "RIFF");
    // The events are numbered 0 to 3, so 4 is the first bad one.
    EXPECT_EQ(Vxi_SetSound(m, 4, 1, "door.wav"), VXE_BAD_INDEX);
    EXPECT_EQ(Vxi_SetSound(m, 0, 1, "door.wav"), 0);
    // A Windows path to a file that does not exist; its base name has to be cut at the backslash.
    EXPECT_EQ(Vxi_SetSoundForC(m, 1, 1, "C:\\gone\\bell.wav"), 0);
    int32_t on = -1;
    char* name = nullptr;
    EXPECT_EQ(Vxi_GetSound(m, 0, &on, &name), 0);
    EXPECT_EQ(on, 1);
    EXPECT_EQ(std::string(name), dir.path() + "/door.wav");
    EXPECT_EQ(Vxi_GetSound(m, 1, &on, &name), 0);  // not found: off, its base name kept
    EXPECT_EQ(on, 0);
    EXPECT_EQ(std::string(name), "bell.wav");
    Vxi_FreeString(name);

    // Played only with the sound switch on.
    ModelAt(m)->playEventSound(0);
    EXPECT_TRUE(g_played.empty());
    // Any value other than 0 should count as on: 5 reads back as 1.
    EXPECT_EQ(Vxi_SetSoundSwitch(m, 5), 0);
    EXPECT_EQ(Vxi_GetSoundSwitch(m), 1);
    ModelAt(m)->playEventSound(0);
    // Event 1 stays silent although the model's sound switch is on, because its own switch went
    // off when the file was not found. Both must be on.
    ModelAt(m)->playEventSound(1);
    EXPECT_EQ(g_played, std::vector<std::string>{"door.wav"});
}

// ---- toggling on parts -------------------------------------------------------------------

TEST_F(Actions, TogglingWalksTheStatesAndRouteTargetsFirst) {
    int32_t a = PartsWithAction("a"), b = PartsWithAction("b"), c = PartsWithAction("c");
    ASSERT_EQ(Vxi_addActionRoute(a, b), 1);
    ASSERT_EQ(Vxi_addActionRoute(b, c), 1);
    g_engineClock = 7.0;
    ASSERT_EQ(Vxi_QueAction(a), 0);
    // With a -> b -> c the farthest target is toggled first and the parts that was asked for last.
    // Event 0 is the sound of starting.
    EXPECT_EQ(g_played, (std::vector<std::string>{"c0.wav", "b0.wav", "a0.wav"}));
    for (int32_t p : {a, b, c}) {
        EXPECT_EQ(Vxi_GetActionStatus(p), 1);
        EXPECT_EQ(PartsAt(p)->startTime(), 7.0);
    }
    // Playing -> stopped (event 3); held -> back (event 2).
    g_played.clear();
    PartsAt(b)->setActionState(kActionHeld);
    ASSERT_EQ(Vxi_QueAction(b), 0);
    // c is still playing and, as the target of b, is stopped first. a is not touched, since routes
    // are followed only from source to target.
    EXPECT_EQ(g_played, (std::vector<std::string>{"c3.wav", "b2.wav"}));
    EXPECT_EQ(Vxi_GetActionStatus(b), 3);
    EXPECT_EQ(Vxi_GetActionStatus(c), 0);

    // A loop of routes (as a damaged file could hold) toggles each once.
    PartsAt(c)->addRoute(a);
    g_played.clear();
    // The list was cleared before this call, so the three names expected below also show that
    // stopping plays no event sound. All three parts then start again from state 0.
    ASSERT_EQ(Vxi_StopAction(0), 0);
    ASSERT_EQ(Vxi_QueAction(a), 0);
    EXPECT_EQ(g_played, (std::vector<std::string>{"c0.wav", "b0.wav", "a0.wav"}));

    // Stopping the root stops every parts and lets drawing apply actions again.
    ASSERT_EQ(Vxi_NeglectActionOffset(b), 0);
    EXPECT_EQ(PartsAt(b)->actionOffsetSwitch(), 0);
    // c now has a route to a, yet a goes on playing: stopping does not follow routes.
    ASSERT_EQ(Vxi_StopAction(c), 0);
    EXPECT_EQ(Vxi_GetActionStatus(c), 0);
    EXPECT_EQ(Vxi_GetActionStatus(a), 1);
    ASSERT_EQ(Vxi_StopAction(0), 0);
    EXPECT_EQ(Vxi_GetActionStatus(a), 0);
    EXPECT_EQ(PartsAt(b)->actionOffsetSwitch(), 1);
    EXPECT_EQ(Vxi_GetActionStatus(0), -1);
    EXPECT_EQ(Vxi_QueAction(99), VXE_BAD_INDEX);
}

TEST_F(Actions, ContentFlagsRiseThroughTheAncestors) {
    int32_t child = Vxi_CreateChildParts(0);
    int32_t grandchild = PartsWithAction("g", child);
    int32_t other = Vxi_CreateChildParts(0);
    // In this test the second argument is 1 wherever the content has changed since the last call;
    // with 0 the words below the root are read afterwards.
    int32_t word = Vxi_CheckProfile(0, 1);
    EXPECT_EQ(word & kContentAction, kContentAction);
    EXPECT_EQ(Vxi_CheckProfile(child, 0), word);
    EXPECT_EQ(Vxi_CheckProfile(grandchild, 0), word);
    // Flags rise to the parents but do not spread to a sibling, so this parts has none.
    EXPECT_EQ(Vxi_CheckProfile(other, 0), 0);

    // An attribute: bit 2, and bit 1 once it has a text.
    int32_t m = Vxi_CreateModel(), at = Vxi_CreateAttribute();
    ASSERT_EQ(Vxi_AddModel(other, m), 0);
    ASSERT_EQ(Vxi_AddAttribute(m, at), 0);
    EXPECT_EQ(Vxi_CheckProfile(other, 1), kContentAttribute);
    ASSERT_EQ(Vxi_SetAttribute(at, "chair", 1), 0);
    EXPECT_EQ(Vxi_CheckProfile(other, 1), kContentAttribute | kContentAttributeText);
    ASSERT_EQ(Vxi_addActionRoute(other, child), 1);
    // The root gathers the action from one branch and the attribute, its text and the route from
    // the other.
    EXPECT_EQ(Vxi_CheckProfile(0, 1), kContentAction | kContentAttribute | kContentAttributeText | kContentRoutes);
}

TEST_F(Actions, ClockExports) {
    double t = -1;
    EXPECT_EQ(Vxi_SetDisplayTime(12.5), 0);
    EXPECT_EQ(Vxi_GetDisplayTime(&t), 0);
    EXPECT_EQ(t, 12.5);
    // The real clock gives no exact value to compare, so a reading taken beforehand serves as the
    // lower bound.
    double before = NowSeconds();
    EXPECT_EQ(Vxi_SetCurrentTime(), 0);
    EXPECT_EQ(Vxi_GetDisplayTime(&t), 0);
    EXPECT_GE(t, before);
    EXPECT_EQ(Vxi_GetCurrentTime(&t), 0);
    EXPECT_GE(t, before);
}

// ---- records ----------------------------------------------------------------------------------

class ActionRecords : public Actions {
protected:
    int32_t Save(const Vxc_Action* a, const std::string& path, int32_t version) {
        Vxc_KeyedFile f(path.c_str(), "wb", 10);
        f.setVersion(version);
        int32_t rc = version == 8 ? a->saveFileV8(f) : a->saveFile(f);
        // A write error may show only when the file is closed, so the result of close is the
        // answer once the record itself went through.
        return rc < 0 ? rc : f.close();
    }
    // The loaded action is handed over through `a`, and the caller deletes it. A result of 0 with
    // a null `a` means the record held no action. The default of -1 leaves unit conversion off.
    int32_t Load(const std::string& path, int32_t version, Vxc_Action*& a, int32_t convertFromUnit = -1) {
        Vxc_KeyedFile f(path.c_str(), "rb", 10);
        f.setVersion(version);
        // Conversion happens while the record is read, so both settings must be made before
        // loadFile.
        if (convertFromUnit >= 0) {
            f.setConvertUnits(1);
            f.setFileUnit(convertFromUnit);
        }
        return Vxc_Action::loadFile(f, a);
    }
};

TEST_F(ActionRecords, SaveLoadSaveIsByteExact) {
    Vxc_Action a;
    ASSERT_EQ(a.setKeyCount(3), 0);
    a.setKey(0, 0.0f, AtX(1));
    // This key has a rotation and a size of its own, so a field lost or swapped in the record
    // would show.
    Vxc_Offset turned = AtX(2);
    turned.rotation = {0, 0, 90};
    turned.size = {2, 2, 2};
    a.setKey(1, 1.5f, turned);
    a.setKey(2, 4.0f, AtX(-3));
    a.setType(2, 5);
    GiveSounds(a, "s");
    a.setSoundFile(2, nullptr);  // one event without a file
    for (int32_t version : {10, 8}) {
        SCOPED_TRACE(version);
        const std::string first = dir / "a.rec", second = dir / "b.rec";
        ASSERT_EQ(Save(&a, first, version), 0);
        Vxc_Action* back = nullptr;
        ASSERT_EQ(Load(first, version, back), 0);
        ASSERT_NE(back, nullptr);
        EXPECT_EQ(back->keyCount(), 3);
        EXPECT_EQ(back->playType(), 2);
        EXPECT_EQ(back->repeat(), 5);
        EXPECT_EQ(back->keys()[1].offset.rotation.z, 90.0f);
        EXPECT_EQ(back->soundFile(1), dir.path() + "/s1.wav");  // resolved again
        // GiveSounds had switched this event on, but without a file it comes back off.
        EXPECT_EQ(back->eventSwitch(2), 0);
        ASSERT_EQ(Save(back, second, version), 0);
        delete back;
        // A name is stored as a four-byte length, low byte first, and then its characters:
        // "s1.wav" is 6 and six letters. The search string needs its explicit length of 10, as it
        // would otherwise end at the first zero byte.
        std::string bytes = ReadWholeFile(first);
        EXPECT_EQ(bytes, ReadWholeFile(second));
        // Names in a search folder are stored by their base name.
        EXPECT_NE(bytes.find(std::string("\x06\0\0\0s1.wav", 10)), std::string::npos);
        EXPECT_EQ(bytes.find(dir.path()), std::string::npos);
    }
}

TEST_F(ActionRecords, WhatIsKeptOfSingleKeyActions) {
    // An action with a single key has no motion, so it is kept only when it has a sound file. A 0
    // in the last column leaves the size unchecked; the other entry is 4 bytes for the -1 and 16
    // for the two markers.
    struct {
        int32_t version;
        bool withFile;
        bool kept;
        std::size_t bytes;  // of the record
    } const cases[] = {{10, true, true, 0}, {10, false, false, 4 + 16}, {8, false, false, 0}, {8, true, true, 0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.version << " " << c.withFile);
        Vxc_Action a;
        if (c.withFile) GiveSounds(a, "k");
        ASSERT_EQ(Save(&a, dir / "k.rec", c.version), 0);
        if (c.bytes) {
            EXPECT_EQ(ReadWholeFile(dir / "k.rec").size(), c.bytes);  // -1 between two markers
        }
        // Starts as a pointer that is not null, so the test passes for a dropped action only if
        // loadFile itself sets it to null.
        Vxc_Action* back = reinterpret_cast<Vxc_Action*>(1);
        ASSERT_EQ(Load(dir / "k.rec", c.version, back), 0);
        EXPECT_EQ(back != nullptr, c.kept);
        delete back;
    }
}

TEST_F(ActionRecords, KeyTimesMustStartAtZeroOrLaterAndNotGoBack) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    // The first list starts before 0 and the second goes back from 2 to 1. The third has a NaN,
    // for which every ordered comparison is false, so a check that only looks for a smaller time
    // would let it pass.
    const std::vector<std::vector<float>> bad = {{-1.0f, 2.0f}, {0.0f, 2.0f, 1.0f}, {0.0f, nan}};
    for (const auto& times : bad) {
        Vxc_Action a;
        ASSERT_EQ(a.setKeyCount(static_cast<int32_t>(times.size())), 0);
        for (std::size_t i = 0; i < times.size(); ++i) a.setKey(static_cast<int32_t>(i), times[i], AtX(0));
        for (int32_t version : {10, 8}) {
            // Saving does not check the times, which lets the test make such records through the
            // class itself.
            ASSERT_EQ(Save(&a, dir / "t.rec", version), 0);
            Vxc_Action* back = nullptr;
            EXPECT_EQ(Load(dir / "t.rec", version, back), VXE_DAMAGED);
            // After a failed load the pointer is null, so the caller has nothing to delete.
            EXPECT_EQ(back, nullptr);
        }
    }
    // Equal times are fine; every prefix of a good record is refused cleanly.
    Vxc_Action a;
    ASSERT_EQ(a.setKeyCount(3), 0);
    a.setKey(1, 1.0f, AtX(1));
    a.setKey(2, 1.0f, AtX(2));
    ASSERT_EQ(Save(&a, dir / "t.rec", 10), 0);
    Vxc_Action* back = nullptr;
    ASSERT_EQ(Load(dir / "t.rec", 10, back), 0);
    ASSERT_NE(back, nullptr);
    delete back;
    const std::string whole = ReadWholeFile(dir / "t.rec");
    // The cuts start with an empty file and move on by 3 bytes; at least the last 9 bytes are
    // missing each time.
    for (std::size_t n = 0; n + 8 < whole.size(); n += 3) {  // every field cut
        dir.write("cut.rec", whole.substr(0, n));
        back = nullptr;
        EXPECT_LT(Load(dir / "cut.rec", 10, back), 0) << n;
        EXPECT_EQ(back, nullptr);
    }
}

TEST_F(ActionRecords, PositionsConvertToTheSceneUnit) {
    Vxc_Action a;
    ASSERT_EQ(a.setKeyCount(2), 0);
    Vxc_Offset o = AtX(2);
    o.size = {3, 3, 3};
    a.setKey(1, 1.0f, o);
    ASSERT_EQ(Save(&a, dir / "u.rec", 10), 0);
    EngineState.unit = 1;  // cm; the file is in m
    Vxc_Action* back = nullptr;
    ASSERT_EQ(Load(dir / "u.rec", 10, back, 2), 0);
    ASSERT_NE(back, nullptr);
    // 2 m become 200 cm. The size is a factor and not a length, so it stays 3.
    EXPECT_FLOAT_EQ(back->keys()[1].offset.position.x, 200.0f);
    EXPECT_FLOAT_EQ(back->keys()[1].offset.size.x, 3.0f);
    delete back;
}

}  // namespace
