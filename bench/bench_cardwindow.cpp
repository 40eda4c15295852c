// The card window's actions as a user meets them on a full archive of 32767 cards (Italian names as an office
// types them, one card in thirty deleted, the index in order), the window built offscreen in this fresh
// process and each action timed from the call to the window showing its result (its events processed):
// opening to the first card shown, the next and the previous card, a name search, "Inserimento" to
// "Conferma" done, "Elimina", the first scroll after an insert (the sort), "Riordina", and the card list
// window opened and filled. Every action of the card window is to take under 50 ms on every run; beside them
// their floors: one paint of the window for the single-card actions (what showing a card costs at least), the
// index sort and rebuild alone (as bench_cards measures them) for the sort actions, one read of the archive's
// record files for the list. Opening is timed once, the first time in the process, after a first small window
// has been shown as the main window is in the program; the other actions run a few times, their best against
// the floor and their worst against the 50 ms.
#include <benchmark/benchmark.h>

#include "BenchArchive.h"
#include "BenchFloorFile.h"
#include "BenchHarness.h"
#include "BenchTypedNames.h"

#include <QAbstractButton>
#include <QApplication>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QScrollBar>
#include <QString>
#include <QTableView>
#include <QVBoxLayout>
#include <QWidget>

#include <chrono>
#include <cstdio>
#include <functional>
#include <random>
#include <utility>

#include <fcntl.h>
#include <unistd.h>

#include "cards/CardsWindows.h"
#include "cards/SortIndex.h"
#include "platform/Form.h"
#include "platform/Messages.h"
#include "platform/RecordChannels.h"
#include "platform/WindowRegistry.h"
#include "reports/zefelen.h"
#include "store/ArchiveStore.h"
#include "store/CurrentArchive.h"
#include "store/Records.h"
#include "store/StoreWindows.h"

namespace {

using namespace store;

const QString kArchive = QStringLiteral("001");
constexpr int kCards = MaxCards;

constexpr const auto& kSurnames = bench::OfficeSurnames;
constexpr const auto& kGiven = bench::OfficeGivenNames;
constexpr const auto& kCities = bench::OfficeCities;

// The directory with archive 001 in slot 1 (name, address, city, telephone and a code in field 16), the
// archive's files with its cards, the index in order.
bool makeArchive()
{
    if (!OpenDirectory())
        return false;
    for (int n = 1; n <= MaxArchives; ++n) {
        ArchiveDefinition def = ArchiveDefinition::blank();
        ArchiveDefinitionExt ext = ArchiveDefinitionExt::blank();
        if (n == 1) {
            def.Name.set(QStringLiteral("Clienti"));
            def.Number.set(kArchive);
            const char* const labels[] = {"Nominativo", "Indirizzo", "CAP", "Città", "Telefono"};
            for (int k = 0; k < 5; ++k) {
                def.Field[k].Label.set(QString::fromUtf8(labels[k]));
                def.Field[k].Type = 1;
                def.Field[k].Length = std::int16_t(k == 0 ? 40 : 30);
            }
            ext.Field[0].Label.set(QStringLiteral("Codice"));
            ext.Field[0].Type = 1;
            ext.Field[0].Length = 10;
            ext.Description.set(QStringLiteral("Clienti e fornitori"));
        }
        if (!platform::putRecord(DirectoryChannel, n, def) || !platform::putRecord(DirectoryExtChannel, n, ext))
            return false;
    }
    if (!WriteDirectoryMarker())
        return false;

    std::mt19937 rng(20040307u);
    bench::CardFiles files;
    for (int r = 1; r <= kCards; ++r) {
        QString name = QString::fromUtf8(bench::pickName(kSurnames, rng, true)) + ' ' +
                       QString::fromUtf8(bench::pickName(kGiven, rng));
        name = bench::asTyped(name, rng);
        const bool deleted = rng() % 30 == 0;
        const int c = int(rng() % 8);
        bench::addTypedCard(files, r, name, deleted, c, kCities[c], int(r % 5));
    }
    cards::ShellSortIndex(files.index);
    ArchiveHeader header = bench::cardCountHeader(kCards);
    header.NeedsSort = 0;
    return bench::writeArchiveFiles(kArchive, files, header);
}

// Runs `action`, then the events it left (the window's repaint); milliseconds.
double timed(const std::function<void()>& action)
{
    const auto start = std::chrono::steady_clock::now();
    action();
    QCoreApplication::processEvents();
    const std::chrono::duration<double, std::milli> took = std::chrono::steady_clock::now() - start;
    return took.count();
}

// The best and the worst of timed runs, in milliseconds.
struct Timing {
    double best = -1;
    double worst = -1;
    void keep(double ms)
    {
        best = best < 0 || ms < best ? ms : best;
        worst = ms > worst ? ms : worst;
    }
};

// `runs` timed runs of `action`, each after an untimed `prepare`.
Timing timedRuns(int runs, const std::function<void()>& prepare, const std::function<void()>& action)
{
    Timing t;
    for (int run = 0; run < runs; ++run) {
        if (prepare)
            prepare();
        QCoreApplication::processEvents();
        t.keep(timed(action));
    }
    return t;
}

// `rounds` runs of the window's `action` and of its `floor` taken in turns, each after its own untimed
// preparation; the action's time takes in the events it left. The action's best and worst, the floor's best.
std::pair<Timing, double> inTurns(int rounds, const std::function<void()>& prepareAction,
                                  const std::function<void()>& action, const std::function<void()>& prepareFloor,
                                  const std::function<void()>& floor)
{
    Timing t;
    double bestFloor = -1;
    for (int round = 0; round < rounds; ++round) {
        if (prepareAction)
            prepareAction();
        QCoreApplication::processEvents();
        t.keep(timed(action));
        if (prepareFloor)
            prepareFloor();
        QCoreApplication::processEvents();
        const auto start = std::chrono::steady_clock::now();
        floor();
        const double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
        bestFloor = bestFloor < 0 || ms < bestFloor ? ms : bestFloor;
    }
    return {t, bestFloor};
}

struct Window {
    QWidget* w = nullptr;
    QScrollBar* scroll = nullptr;
    QLineEdit* nome = nullptr;
    QLineEdit* name = nullptr;  // Text2(0)
    QLineEdit* city = nullptr;  // Text2(3)

    QAbstractButton* button(const char* objectName) const
    {
        return w->findChild<QAbstractButton*>(QLatin1String(objectName));
    }
    // The label drawn over a picture, a button to the platform.
    void click(const char* objectName) const
    {
        if (QAbstractButton* b = button(objectName))
            b->click();
    }
};

// The card list window's rows as filled.
int listRows(QWidget* list)
{
    auto* grid = list->findChild<QTableView*>(QStringLiteral("elenco"));
    return grid && grid->model() ? grid->model()->rowCount() : -1;
}

int run()
{
    using bench::verdict;
    // Floors: one read of the record files, on descriptors of their own.
    bench::FloorFile index, cardFile, extraFile;
    if (!index.open(ArchiveFileName(kArchive, QStringLiteral(".srt")), size_t(kCards) * sizeof(SortIndexRecord)) ||
        !cardFile.open(ArchiveFileName(kArchive, QStringLiteral(".dat")), size_t(kCards) * sizeof(CardRecord)) ||
        !extraFile.open(ArchiveFileName(kArchive, QStringLiteral(".dte")), size_t(kCards) * sizeof(CardExtraRecord)))
        return bench::failedInDataFolder("cannot open the archive files");
    const double listFloorMs =
        bench::bestMs(10, 1, {}, [&](int) { return index.read() && cardFile.read() && extraFile.read(); });
    const double listedFilesMs = bench::bestMs(10, 1, {}, [&](int) { return index.read() && cardFile.read(); });

    // The archive current as at start-up, a first window shown and closed (in the program the main window
    // is up before the card window opens, and Qt has loaded its fonts and style), then the card window
    // opened the first time in this process.
    if (!OpenArchiveList())
        return bench::failedInDataFolder("cannot open the archive");
    {
        QWidget first;
        auto* layout = new QVBoxLayout(&first);
        layout->addWidget(new QLabel(QStringLiteral("Archivio")));
        layout->addWidget(new QLineEdit(QStringLiteral("001 Clienti")));
        first.show();
        QCoreApplication::processEvents();
    }
    QCoreApplication::processEvents();
    Window win;
    const double openMs = timed([&] { win.w = platform::WindowRegistry::show(QStringLiteral("zefnom")); });
    if (!win.w)
        return bench::failedInDataFolder("the card window did not open");
    win.scroll = win.w->findChild<QScrollBar*>(QStringLiteral("HScroll1"));
    win.nome = win.w->findChild<QLineEdit*>(QStringLiteral("nome"));
    win.name = win.w->findChild<QLineEdit*>(QStringLiteral("Text2(0)"));
    win.city = win.w->findChild<QLineEdit*>(QStringLiteral("Text2(3)"));
    if (!win.scroll || !win.nome || !win.name || !win.city || win.name->text().isEmpty()) {
        std::fprintf(stderr, "the card window shows no card\n");
        return 1;
    }
    platform::MessageScript::take();

    // The floor of a single-card action: what the window costs to paint itself whole with nothing read.
    const double paintMs = timedRuns(20, {}, [&] { win.w->repaint(); }).best;

    // Next and previous card: the scroll bar moved one step, as its arrow does.
    int position = kCards / 3;
    win.scroll->setValue(position);
    QCoreApplication::processEvents();
    const Timing next = timedRuns(20, {}, [&] { win.scroll->setValue(++position); });
    const Timing previous = timedRuns(20, {}, [&] { win.scroll->setValue(--position); });

    // A name search: typed into the search box, then "Cerca".
    const char* const typed[] = {"ros", "bianchi m", "ferr", "esposito", "d'a", "nicolò", "gall", "mar"};
    int k = 0;
    const Timing search = timedRuns(16, [&] { win.nome->setText(QString::fromUtf8(typed[k++ % 8])); },
                                   [&] { win.click("b_cerca"); });
    const bool searchFound = platform::MessageScript::take().isEmpty();

    // "Inserimento", the name and city typed, "Conferma": the new card takes a deleted card's record.
    int inserted = 0;
    auto insert = [&] {
        win.click("b_ins");
        win.name->setText(QStringLiteral("Nuovo Cliente %1").arg(++inserted));
        win.city->setText(QStringLiteral("PARMA"));
        win.click("b_conferma");
    };
    const Timing insertion = timedRuns(5, {}, insert);

    // The first scroll after an insert (the sort, then the card at the scroll bar's value), and the sort
    // alone on the same index put out of order by an insert, in turns, so that both meet the same load.
    const auto [firstScroll, sortMs] = inTurns(
        10, insert, [&] { win.scroll->setValue(win.scroll->value() == 1 ? 2 : 1); }, insert,
        [] { cards::SortIndexIfDirty(); });
    const bool insertsStored = platform::MessageScript::take().isEmpty();
    const bool sorted = platform::getRecord<ArchiveHeader>(HeaderChannel, 1).NeedsSort == 0;

    // "Elimina" answered Yes.
    const Timing deletion = timedRuns(5, [&] {
        win.scroll->setValue(kCards / 2 + k++);
        QCoreApplication::processEvents();
        platform::MessageScript::answer(platform::Answer::Yes);
    }, [&] { win.click("b_eli"); });
    const bool deleted = win.w->findChild<QWidget*>(QStringLiteral("Label2"))->isVisible();

    // "Riordina", to the message that it is done (answered at once), and the rebuild alone, in turns.
    const auto [riordina, rebuildMs] =
        inTurns(10, {}, [&] { win.click("b_srt"); }, {}, [] { cards::RebuildIndex(); });
    platform::MessageScript::take();
    win.w->close();
    QCoreApplication::processEvents();

    // The card list window opened and filled, closed again between runs.
    int rows = 0;
    const double listMs = timedRuns(10, [] {
        if (QWidget* open = platform::WindowRegistry::find(QStringLiteral("zefelen")))
            open->close();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);  // gone before the next one
        QCoreApplication::processEvents();
    }, [&] { rows = listRows(platform::WindowRegistry::show(QStringLiteral("zefelen"))); }).best;
    // "Aggiorna lista" on the list window left open: the cards read again and the grid filled and painted.
    QWidget* list = platform::WindowRegistry::find(QStringLiteral("zefelen"));
    auto* refresh = list ? list->findChild<QAbstractButton*>(QStringLiteral("command3d2(0)")) : nullptr;
    const double refillMs = refresh ? timedRuns(10, {}, [&] { refresh->click(); }).best : -1;
    const int refilledRows = list ? listRows(list) : -1;
    platform::MessageScript::take();

    const Timing opening{openMs, openMs};
    const Timing actions[] = {opening, next, previous, search, insertion, deletion, firstScroll, riordina};
    for (const Timing& t : actions)
        if (t.best < 0) {
            std::fprintf(stderr, "a run failed\n");
            return 1;
        }
    for (double t : {paintMs, sortMs, rebuildMs, listMs, refillMs, listFloorMs, listedFilesMs})
        if (t < 0) {
            std::fprintf(stderr, "a run failed\n");
            return 1;
        }
    if (!searchFound || !insertsStored || !sorted || !deleted || rows < kCards / 2 || refilledRows != rows) {
        std::fprintf(stderr,
                     "wrong result: search found %d, inserts stored %d, sorted %d, card deleted %d, list rows %d, "
                     "refilled %d\n",
                     searchFound, insertsStored, sorted, deleted, rows, refilledRows);
        return 1;
    }

    std::printf("\n%d cards, the card window offscreen; opening timed once, the rest a few runs each:\n", kCards);
    std::printf("  floor: the window painted whole, nothing read %6.2f ms\n", paintMs);
    std::printf("  floor: the sort alone                    %9.2f ms\n", sortMs);
    std::printf("  floor: the rebuild alone                 %9.2f ms\n", rebuildMs);
    std::printf("  floor: one read of the files (.srt .dat .dte) %6.2f ms\n", listFloorMs);
    std::printf("  (one read of the files the list reads, .srt .dat %6.2f ms)\n", listedFilesMs);
    // Every action of the card window under 50 ms on every run; `floor` and `goal` its ratio's floor and goal.
    auto action = [&](const char* what, const Timing& t, double floor, const char* floorName, double goal) {
        std::printf("  %-34s best %8.2f ms, worst %8.2f ms (goal under 50 ms on every run: %s)\n", what, t.best,
                    t.worst, t.worst < 50 ? "goal met" : "goal NOT met");
        if (floor > 0) {
            const double ratio = t.best / floor;
            std::printf("  %-34s %8.2fx %s (goal %.1fx: %s)\n", "", ratio, floorName, goal, verdict(ratio, goal));
        }
    };
    action("open to the first card shown", opening, 0, "", 0);
    action("next card", next, paintMs, "the paint", 2);
    action("previous card", previous, paintMs, "the paint", 2);
    action("name search", search, paintMs, "the paint", 2);
    action("Inserimento to Conferma done", insertion, paintMs, "the paint", 2);
    action("Elimina", deletion, paintMs, "the paint", 2);
    action("first scroll after an insert", firstScroll, sortMs, "the sort", 1.5);
    action("Riordina", riordina, rebuildMs, "the rebuild", 1.5);
    // The window opened: its making and first paint besides the fill. The fill: "Aggiorna lista", the read of
    // the cards with the grid filled and painted, against one read of the files it reads.
    const double listRatio = listMs / listFloorMs, listedRatio = listMs / listedFilesMs;
    const double refillRatio = refillMs / listedFilesMs;
    std::printf("  %-34s %9.2f ms  %8.2fx its floor (goal 3x: %s)\n", "list window opened and filled", listMs,
                listRatio, verdict(listRatio, 3));
    std::printf("  %-34s %8.2fx the files it reads (the window made and painted, no goal)\n", "", listedRatio);
    std::printf("  %-34s %9.2f ms  %8.2fx the files it reads (goal 2x: %s)\n", "list filled (Aggiorna lista)",
                refillMs, refillRatio, verdict(refillRatio, 2));
    return 0;
}

}  // namespace

int main(int argc, char** argv)
{
    bench::Session<QApplication> session(argc, argv, {.offscreen = true, .scriptedMessages = true});
    if (!session.ready())
        return 1;
    store::registerWindows();
    cards::registerWindows();
    reports::registerWindows();
    if (!makeArchive())
        return bench::failedInDataFolder("cannot create the archive");
    const int rc = run();
    platform::RecordChannels::closeAll();
    return rc;
}
