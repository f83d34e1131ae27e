// Memory the main program keeps over rounds of a user's day in one process:
// open the sample house, switch to four views and back to one, walk-through
// on and off, File > New. Run it as the program runs on a desktop:
//   xvfb-run -a -s "-screen 0 1280x1024x24" env QT_QPA_PLATFORM=xcb build/bench/bench_app_rounds
// or offscreen:
//   QT_QPA_PLATFORM=offscreen build/bench/bench_app_rounds
// Options after the benchmark flags: the number of rounds (default 200),
// "trace" to print the heap every tenth round, "inprocess" to run the one
// case that --benchmark_filter selects in this process (for heaptrack or
// massif; otherwise each case runs in a child process of its own), "keep"
// to run in this process and end it right after the rounds, before the
// window is closed, so that heaptrack lists what the rounds left in use:
//   heaptrack -o /tmp/w50 build/bench/bench_app_rounds --benchmark_filter=/walk/ 50 keep
//   heaptrack -o /tmp/w100 build/bench/bench_app_rounds --benchmark_filter=/walk/ 100 keep
//   heaptrack_print -f /tmp/w100.zst -d /tmp/w50.zst -l 1 -p 0 -a 0 -T 0
//
// Each case repeats some of the steps (open, views, walk, new) with a
// first-start settings store in a private folder. After every round the
// deferred deletes are run, malloc_trim gives back what is free and the
// heap in use (mallinfo2().uordblks) is read. Figures:
//   round_KB       heap kept per round: the least-squares slope over the
//                  second half of the rounds, when caches have filled
//   step_KB        the median change from one round to the next over the
//                  second half (a store that doubles now and then moves the
//                  slope, not the median)
//   first_half_KB  the same over the first half (a cache still filling
//                  shows here and not in round_KB)
//   objects        QObjects the application holds after the last round
//                  minus after the first
//   heap_MB        heap in use after the last round
// The sample house is opened where it is installed and never saved.
#include <benchmark/benchmark.h>
#include <malloc.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QApplication>
#include <QDialog>
#include <QLabel>
#include <QPushButton>
#include <QTest>
#include <QWidget>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "core/control_set.h"
#include "core/set_store.h"
#include "mainwindow/mai_file.h"
#include "mainwindow/main_window.h"
#include "mainwindow/openning_form.h"
#include "platform/message_box.h"
#include "platform/modal_forms.h"
#include "bench_temp.h"
#include "vxeng_api.h"

namespace {

constexpr int kMaxRounds = 1000;

// Which steps a round takes.
enum Steps : unsigned { kOpen = 1, kViews = 2, kWalk = 4, kNew = 8 };

struct Result {
    int32_t ok = 0;
    int32_t rounds = 0;
    int32_t panel = 0;  // New showed the start panel
    int64_t objectsFirst = 0, objectsLast = 0;
    // Heap in use after the open step and after the round's last step.
    double afterOpen[kMaxRounds] = {};
    double afterRound[kMaxRounds] = {};
};

std::string g_folder;
bool g_trace = false;
bool g_inProcess = false;
bool g_keep = false;
int g_rounds = 200;

// Answers every question ("save before...?") No and keeps only a count, so
// that the bench itself keeps nothing per box.
class AnswerNo : public Plt::MessageBoxService {
public:
    AnswerNo() { Plt::SetMessages(this); }
    ~AnswerNo() override { Plt::SetMessages(nullptr); }
    Plt::MsgAnswer show(QWidget*, const Plt::MessageRequest& request) override {
        ++asked;
        if (g_trace) std::fprintf(stderr, "box: %s\n", qPrintable(request.text));
        return request.buttons == Plt::MsgButtons::Ok ? Plt::MsgAnswer::Ok : Plt::MsgAnswer::No;
    }
    int asked = 0;
};

// Every QObject the application holds: the top-level widgets and their
// children, and the application object's children.
int64_t CountObjects() {
    int64_t n = 0;
    for (QWidget* w : QApplication::topLevelWidgets()) n += 1 + w->findChildren<QObject*>().size();
    n += qApp->findChildren<QObject*>().size();
    return n;
}

double HeapInUse() {
    for (int i = 0; i < 3; ++i) {
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QCoreApplication::processEvents();
    }
    malloc_trim(0);
    return double(mallinfo2().uordblks);
}

void Settle() {
    QCoreApplication::processEvents();
    QTest::qWait(20);
}

bool Run(const char* command, int index) { return Ui().commands().run(QString::fromLatin1(command), index); }

Result Measure(unsigned steps) {
    Result result;
    const std::string settings = g_folder + "/settings" + std::to_string(getpid());
    std::filesystem::create_directories(settings + "/data");
    setenv("VXENG_USER_SETTINGS", settings.c_str(), 1);
    setenv("XDG_DATA_HOME", (settings + "/data").c_str(), 1);
    int argc = 1;
    char name[] = "domora2";
    char* argv[] = {name, nullptr};
    QApplication app(argc, argv);
    AnswerNo answers;  // nothing is saved
    Plt::ScriptedModalForms forms;  // the first start's start panel is closed
    OpnStart start = Opn_Start({});
    if (!start.window) return result;
    if (!QTest::qWaitForWindowExposed(start.window.get())) return result;
    Settle();
    const QString house = QString::fromUtf8(VX_SAMPLE_HOUSE);
    const int rounds = std::min(g_rounds, kMaxRounds);
    for (int r = 0; r < rounds; ++r) {
        if (steps & kOpen) {
            Mai_OpenFileByPath(house, 0);
            Settle();
        }
        result.afterOpen[r] = HeapInUse();
        if (steps & kViews) {
            if (!Run("SplitAMenu", 1)) return result;  // four views
            Settle();
            if (!Run("SplitBMenu", 0)) return result;  // the perspective view alone
            Settle();
        }
        if (steps & kWalk) {
            if (!Run("StartWalkThrough", -1)) return result;
            Settle();
            if (!Run("StopWalkThrough", -1)) return result;
            Settle();
        }
        if (steps & kViews) {
            if (!Run("SplitAMenu", 1)) return result;
            Settle();
        }
        if (steps & kNew) {
            // With the start panel on, New shows it: "新規作成" and OK.
            const bool panel = setstore::Key("Environment").number("WizardMenuShow", 0) == 1;
            const int shown = forms.shown();
            if (panel)
                forms.push([](QDialog& d) {
                    if (auto* empty = d.findChild<QLabel*>(QStringLiteral("MakeLabel_2")))
                        QTest::mouseClick(empty, Qt::LeftButton);
                    if (auto* ok = d.findChild<QPushButton*>(QStringLiteral("MakeOkCmd"))) ok->click();
                });
            if (!Run("InitMenu", -1)) return result;
            if (forms.shown() != shown + (panel ? 1 : 0)) return result;
            if (r == 0) result.panel = panel ? 1 : 0;
            Settle();
            if (Vxi_GetChildPartsNum(0) != 0) return result;  // New left the scene
        }
        if ((steps & kOpen) && !(steps & kNew) && Vxi_GetChildPartsNum(0) <= 0) return result;  // nothing opened
        result.afterRound[r] = HeapInUse();
        if (r == 0) result.objectsFirst = CountObjects();
        if (g_trace && (r % 10 == 0 || r == rounds - 1))
            std::fprintf(stderr, "round %4d  after open %10.0f  after round %10.0f  objects %lld\n", r,
                         result.afterOpen[r], result.afterRound[r], static_cast<long long>(CountObjects()));
    }
    result.objectsLast = CountObjects();
    result.rounds = rounds;
    result.ok = 1;
    // Ended here, what the rounds kept is still held: heaptrack counts it
    // as leaked, so a run of N rounds against one of 2N names the sites.
    if (g_keep) {
        std::error_code ignored;
        std::filesystem::remove_all(g_folder, ignored);
        std::fflush(nullptr);
        _exit(0);
    }
    return result;
}

// Runs one measurement in a child process; its result through a pipe.
Result InChild(unsigned steps) {
    if (g_inProcess) return Measure(steps);
    int fds[2];
    auto* r = new Result;
    if (pipe(fds) != 0) return *r;
    const pid_t pid = fork();
    if (pid == 0) {
        ::close(fds[0]);
        auto* out = new Result(Measure(steps));
        const char* p = reinterpret_cast<const char*>(out);
        size_t left = sizeof *out;
        while (left > 0) {
            const ssize_t n = ::write(fds[1], p, left);
            if (n <= 0) _exit(1);
            p += n;
            left -= size_t(n);
        }
        _exit(0);
    }
    ::close(fds[1]);
    if (pid > 0) {
        char* p = reinterpret_cast<char*>(r);
        size_t got = 0;
        while (got < sizeof *r) {
            const ssize_t n = ::read(fds[0], p + got, sizeof *r - got);
            if (n <= 0) break;
            got += size_t(n);
        }
        if (got != sizeof *r) *r = Result{};
        int status = 0;
        waitpid(pid, &status, 0);
    }
    ::close(fds[0]);
    Result out = *r;
    delete r;
    return out;
}

// Least-squares slope of y over its index, from `first` on.
double Slope(const double* y, int first, int end) {
    const int n = end - first;
    if (n < 2) return 0;
    double sx = 0, sy = 0, sxx = 0, sxy = 0;
    for (int i = first; i < end; ++i) {
        sx += i;
        sy += y[i];
        sxx += double(i) * i;
        sxy += double(i) * y[i];
    }
    return (n * sxy - sx * sy) / (n * sxx - sx * sx);
}

void BM_AppRounds(benchmark::State& state) {
    const unsigned steps = static_cast<unsigned>(state.range(0));
    Result r;
    for (auto _ : state) {
        r = InChild(steps);
        if (!r.ok) {
            state.SkipWithError("the main window did not run its rounds");
            return;
        }
        state.SetIterationTime(1);
    }
    const int half = r.rounds / 2;
    state.counters["round_KB"] = Slope(r.afterRound, half, r.rounds) / 1024.0;
    state.counters["first_half_KB"] = Slope(r.afterRound, 1, half) / 1024.0;
    std::vector<double> changes;
    for (int i = std::max(half, 1); i < r.rounds; ++i) changes.push_back(r.afterRound[i] - r.afterRound[i - 1]);
    std::sort(changes.begin(), changes.end());
    state.counters["step_KB"] = changes.empty() ? 0.0 : changes[changes.size() / 2] / 1024.0;
    state.counters["objects"] = double(r.objectsLast - r.objectsFirst);
    state.counters["start_panel"] = r.panel;
    state.counters["heap_MB"] = r.afterRound[r.rounds - 1] / 1048576.0;
}

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "trace") == 0) g_trace = true;
        else if (std::strcmp(argv[i], "inprocess") == 0) g_inProcess = true;
        else if (std::strcmp(argv[i], "keep") == 0) g_inProcess = g_keep = true;
        else if (const int n = std::atoi(argv[i]); n > 1) g_rounds = std::min(n, kMaxRounds);
    }
    g_folder = bench::Scratch();
    struct Case {
        const char* name;
        unsigned steps;
    };
    const Case cases[] = {{"open+views+walk+new", kOpen | kViews | kWalk | kNew},
                          {"open+new", kOpen | kNew},
                          {"open", kOpen},
                          {"new", kNew},
                          {"views", kViews},
                          {"walk", kWalk}};
    for (const Case& c : cases)
        benchmark::RegisterBenchmark((std::string("BM_AppRounds/") + c.name).c_str(), BM_AppRounds)
            ->Arg(c.steps)
            ->Iterations(1)
            ->UseManualTime()
            ->Unit(benchmark::kSecond);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
