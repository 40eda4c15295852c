#pragma once
// What the benchmark programs share around what they measure: their start (the Qt application, Google
// Benchmark's own arguments, a fresh drive), the best of a few timed runs with its verdict, and the timed
// passes of a printing job against its floor with the summary line that compares them.
#include <benchmark/benchmark.h>

#include <QString>
#include <QTemporaryDir>

#include <chrono>
#include <cstdio>
#include <functional>
#include <optional>

#include "BenchDrive.h"
#include "platform/Messages.h"
#include "platform/Paths.h"

namespace bench {

// The application of a program that needs none.
struct NoApplication {
    NoApplication(int&, char**) {}
};

struct Setup {
    bool offscreen = false;         // the offscreen platform, unless QT_QPA_PLATFORM names another
    bool drive = true;              // a fresh drive with the program's folders, removed at the end
    bool scriptedMessages = false;  // message boxes answered through platform::MessageScript
};

namespace detail {
struct DefaultPlatform {
    explicit DefaultPlatform(bool offscreen)
    {
        if (offscreen && qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
            qputenv("QT_QPA_PLATFORM", "offscreen");
    }
};
}  // namespace detail

// A benchmark program's run, from the start of main() to its end: the platform chosen before the
// application `App` is made, Google Benchmark set up from the command line, and what `Setup` asks for.
template <typename App>
class Session : detail::DefaultPlatform {
public:
    Session(int& argc, char** argv, Setup setup = {}) : DefaultPlatform(setup.offscreen), m_app(argc, argv)
    {
        benchmark::Initialize(&argc, argv);
        if (benchmark::ReportUnrecognizedArguments(argc, argv))
            return;
        if (setup.drive && !setUpBenchDrive(m_root.emplace()))
            return;
        if (setup.scriptedMessages)
            platform::MessageScript::enable();
        m_ready = true;
    }
    ~Session() { benchmark::Shutdown(); }
    Session(const Session&) = delete;
    Session& operator=(const Session&) = delete;

    // False when the program is to end at once with 1: an argument Google Benchmark does not know, or no drive.
    bool ready() const { return m_ready; }
    // The drive's root folder.
    QString folder() const { return m_root ? m_root->path() : QString(); }

private:
    App m_app;
    std::optional<QTemporaryDir> m_root;
    bool m_ready = false;
};

// Says on stderr that `what` failed in the data folder; 1, the program's exit code.
inline int failedInDataFolder(const char* what)
{
    std::fprintf(stderr, "%s in %s\n", what, qPrintable(platform::Paths::dataFolder()));
    return 1;
}

// The best of `runs` timed runs of `work` (each run `repeat` calls of it, after an untimed `prepare`), in
// milliseconds for one call; negative when something fails.
inline double bestMs(int runs, int repeat, const std::function<bool()>& prepare, const std::function<bool(int)>& work)
{
    double best = -1;
    for (int run = 0; run < runs; ++run) {
        if (prepare && !prepare())
            return -1;
        const auto start = std::chrono::steady_clock::now();
        for (int k = 0; k < repeat; ++k)
            if (!work(k))
                return -1;
        const std::chrono::duration<double, std::milli> took = std::chrono::steady_clock::now() - start;
        const double each = took.count() / repeat;
        if (best < 0 || each < best)
            best = each;
    }
    return best;
}

inline double bestMs(int runs, const std::function<bool()>& prepare, const std::function<bool()>& work)
{
    return bestMs(runs, 1, prepare, [&work](int) { return work(); });
}

inline double bestMs(int runs, const std::function<bool()>& work) { return bestMs(runs, {}, work); }

inline const char* verdict(double ratio, double goal) { return ratio <= goal ? "goal met" : "goal NOT met"; }

// The best seconds of one full pass of a printing job and the pages it printed, for the summary line.
// A job and its floor (or peer) registered as `passes` single passes each, in turns, so that a change of the
// machine's load meets both alike; the best pass of each is what they keep. `floorManualTime`: the floor gives
// its own time (a peer program's), else the wall clock's.
inline void registerInTurns(int passes, const char* job, void (*jobPass)(benchmark::State&), const char* floor,
                            void (*floorPass)(benchmark::State&), bool floorManualTime = false)
{
    for (int pass = 0; pass < passes; ++pass) {
        benchmark::RegisterBenchmark(job, jobPass)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);
        auto* f = benchmark::RegisterBenchmark(floor, floorPass)->Unit(benchmark::kMillisecond)->Iterations(1);
        if (floorManualTime)
            f->UseManualTime();
        else
            f->UseRealTime();
    }
}

struct PassOutcome {
    double seconds = -1;
    int pages = 0;
};

// Timed passes of `pass` (the pages it printed, or -1 with the reason), the best kept in `outcome`; the
// counters "pages" and `rate`, per second the pages printed or, when `itemsPerPass` is given, the items.
inline void runPasses(benchmark::State& state, int (*pass)(QString*), PassOutcome& outcome, const char* rate,
                      int itemsPerPass = 0)
{
    int pages = 0;
    qint64 counted = 0;
    for (auto _ : state) {
        QString error;
        const auto start = std::chrono::steady_clock::now();
        pages = pass(&error);
        const std::chrono::duration<double> took = std::chrono::steady_clock::now() - start;
        if (pages < 0) {
            state.SkipWithError(qPrintable(error));
            return;
        }
        counted += itemsPerPass > 0 ? itemsPerPass : pages;
        if (outcome.seconds < 0 || took.count() < outcome.seconds)
            outcome.seconds = took.count();
        outcome.pages = pages;
    }
    state.counters["pages"] = pages;
    state.counters[rate] = benchmark::Counter(double(counted), benchmark::Counter::kIsRate);
}

// After the runs of a job (`name`) and of its floor: one line with both rates in `unit` per second (the best
// pass of each; pages, or `itemsPerPass` items) and the ratio of the job's rate to the floor's against its
// goal, with `withTimeRatio` the inverse ratio of their times too; a second line when the two printed a
// different number of pages. 1 when they did, else 0.
inline int printRates(const char* name, const char* unit, double goal, const PassOutcome& engine,
                      const PassOutcome& floor, int itemsPerPass = 0, bool withTimeRatio = false)
{
    if (engine.seconds <= 0 || floor.seconds <= 0)
        return 0;
    const double engineRate = (itemsPerPass > 0 ? itemsPerPass : engine.pages) / engine.seconds;
    const double floorRate = (itemsPerPass > 0 ? itemsPerPass : floor.pages) / floor.seconds;
    std::printf("%s: %.0f %s/s, floor: %.0f %s/s, %s/floor: %.2fx (goal %gx)", name, engineRate, unit, floorRate, unit,
                name, engineRate / floorRate, goal);
    if (withTimeRatio)
        std::printf(", %s/floor time ratio: %.2fx", name, floorRate / engineRate);
    std::printf("\n");
    if (engine.pages != floor.pages) {
        std::printf("page counts differ: %s %d, floor %d\n", name, engine.pages, floor.pages);
        return 1;
    }
    return 0;
}

}  // namespace bench
