// The card window's actions as a user meets them on a full archive of 32767 cards (Italian names as an office
// types them, one card in thirty deleted, the index in order), the window built offscreen in this fresh
// process and each action timed from the call to the window showing its result (its events processed):
// opening to the first card shown, the next and the previous card, a name search, "Inserimento" to
// "Conferma" done, "Elimina", the first scroll after an insert (the sort), "Riordina", and the card list
// window opened and filled. Beside them their floors: one record read on a descriptor of its own for the
// single-card actions (from the page cache, and for comparison from the disk), the index sort and rebuild
// alone (as bench_cards measures them) for the sort actions, one read of the archive's record files for the
// list. Opening is timed once, the first time in the process, after a first small window has been shown as
// the main window is in the program; the other actions are the best of a few runs.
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

// The best of `runs` timed runs of `action`, each after an untimed `prepare`.
double bestOf(int runs, const std::function<void()>& prepare, const std::function<void()>& action)
{
    return bench::bestMs(runs, [&] {
        if (prepare)
            prepare();
        QCoreApplication::processEvents();
        return true;
    }, [&] {
        action();
        QCoreApplication::processEvents();
        return true;
    });
}

// The best of `rounds` runs of the window's `action` and of its `floor` taken in turns, each after its own
// untimed preparation; the action's time takes in the events it left.
std::pair<double, double> inTurns(int rounds, const std::function<void()>& prepareAction,
                                  const std::function<void()>& action, const std::function<void()>& prepareFloor,
                                  const std::function<void()>& floor)
{
    double best = -1, bestFloor = -1;
    auto keep = [](double& b, double ms) { b = b < 0 || ms < b ? ms : b; };
    for (int round = 0; round < rounds; ++round) {
        if (prepareAction)
            prepareAction();
        QCoreApplication::processEvents();
        keep(best, timed(action));
        if (prepareFloor)
            prepareFloor();
        QCoreApplication::processEvents();
        const auto start = std::chrono::steady_clock::now();
        floor();
        keep(bestFloor, std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count());
    }
    return {best, bestFloor};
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

// One record read from the disk rather than the page cache: a copy of the card file written and synced,
// then dropped from the cache before each read of one of its records; the best of a few, in milliseconds.
double diskRecordRead()
{
    const QString path = ArchiveFileName(QStringLiteral("999"), QStringLiteral(".dat"));
    if (!QFile::copy(ArchiveFileName(kArchive, QStringLiteral(".dat")), path))
        return -1;
    const int fd = bench::openFile(path, O_RDONLY);
    if (fd < 0 || ::fsync(fd) != 0)
        return -1;
    CardRecord card;
    int k = 0;
    const double ms = bench::bestMs(20, 1, [&] { return ::posix_fadvise(fd, 0, 0, POSIX_FADV_DONTNEED) == 0; },
                                    [&](int) {
                                        const off_t at = off_t((k++ * 7919 % kCards)) * off_t(sizeof card);
                                        return ::pread(fd, &card, sizeof card, at) == ssize_t(sizeof card);
                                    });
    ::close(fd);
    QFile::remove(path);
    return ms;
}

// The card list window's rows as filled.
int listRows(QWidget* list)
{
    auto* grid = list->findChild<QTableView*>(QStringLiteral("elenco"));
    return grid && grid->model() ? grid->model()->rowCount() : -1;
}

int run()
{
    using bench::verdict;
    // Floors: one record read, and one read of the record files, on descriptors of their own.
    bench::FloorFile record, index, cardFile, extraFile;
    if (!record.open(ArchiveFileName(kArchive, QStringLiteral(".dat")), sizeof(CardRecord)) ||
        !index.open(ArchiveFileName(kArchive, QStringLiteral(".srt")), size_t(kCards) * sizeof(SortIndexRecord)) ||
        !cardFile.open(ArchiveFileName(kArchive, QStringLiteral(".dat")), size_t(kCards) * sizeof(CardRecord)) ||
        !extraFile.open(ArchiveFileName(kArchive, QStringLiteral(".dte")), size_t(kCards) * sizeof(CardExtraRecord)))
        return bench::failedInDataFolder("cannot open the archive files");
    const double recordFloorMs = bench::bestMs(20, 200, {}, [&](int) { return record.read(); });
    const double diskRecordMs = diskRecordRead();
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

    // Beside the floor, what the window costs to paint itself whole with nothing read: most of what a
    // single-card action costs.
    const double paintMs = bestOf(20, {}, [&] { win.w->repaint(); });

    // Next and previous card: the scroll bar moved one step, as its arrow does.
    int position = kCards / 3;
    win.scroll->setValue(position);
    QCoreApplication::processEvents();
    const double nextMs = bestOf(20, {}, [&] { win.scroll->setValue(++position); });
    const double previousMs = bestOf(20, {}, [&] { win.scroll->setValue(--position); });

    // A name search: typed into the search box, then "Cerca".
    const char* const typed[] = {"ros", "bianchi m", "ferr", "esposito", "d'a", "nicolò", "gall", "mar"};
    int k = 0;
    const double searchMs = bestOf(16, [&] { win.nome->setText(QString::fromUtf8(typed[k++ % 8])); },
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
    const double insertMs = bestOf(5, {}, insert);

    // The first scroll after an insert (the sort, then the card at the scroll bar's value), and the sort
    // alone on the same index put out of order by an insert, in turns, so that both meet the same load.
    const auto [firstScrollMs, sortMs] = inTurns(
        10, insert, [&] { win.scroll->setValue(win.scroll->value() == 1 ? 2 : 1); }, insert,
        [] { cards::SortIndexIfDirty(); });
    const bool insertsStored = platform::MessageScript::take().isEmpty();
    const bool sorted = platform::getRecord<ArchiveHeader>(HeaderChannel, 1).NeedsSort == 0;

    // "Elimina" answered Yes.
    const double deleteMs = bestOf(5, [&] {
        win.scroll->setValue(kCards / 2 + k++);
        QCoreApplication::processEvents();
        platform::MessageScript::answer(platform::Answer::Yes);
    }, [&] { win.click("b_eli"); });
    const bool deleted = win.w->findChild<QWidget*>(QStringLiteral("Label2"))->isVisible();

    // "Riordina", to the message that it is done (answered at once), and the rebuild alone, in turns.
    const auto [riordinaMs, rebuildMs] =
        inTurns(10, {}, [&] { win.click("b_srt"); }, {}, [] { cards::RebuildIndex(); });
    platform::MessageScript::take();
    win.w->close();
    QCoreApplication::processEvents();

    // The card list window opened and filled, closed again between runs.
    int rows = 0;
    const double listMs = bestOf(10, [] {
        if (QWidget* open = platform::WindowRegistry::find(QStringLiteral("zefelen")))
            open->close();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);  // gone before the next one
        QCoreApplication::processEvents();
    }, [&] { rows = listRows(platform::WindowRegistry::show(QStringLiteral("zefelen"))); });
    platform::MessageScript::take();

    const double times[] = {paintMs,  openMs,    firstScrollMs, deleteMs,      riordinaMs,   sortMs,       rebuildMs,
                            listMs,   nextMs,    previousMs,    searchMs,      insertMs,     recordFloorMs,
                            listFloorMs, listedFilesMs, diskRecordMs};
    for (double t : times)
        if (t < 0) {
            std::fprintf(stderr, "a run failed\n");
            return 1;
        }
    if (!searchFound || !insertsStored || !sorted || !deleted || rows < kCards / 2) {
        std::fprintf(stderr,
                     "wrong result: search found %d, inserts stored %d, sorted %d, card deleted %d, list rows %d\n",
                     searchFound, insertsStored, sorted, deleted, rows);
        return 1;
    }

    std::printf("\n%d cards, the card window offscreen; opening timed once, the rest best of a few runs:\n", kCards);
    std::printf("  floor: one record read                   %9.4f ms\n", recordFloorMs);
    std::printf("  (one record read from the disk           %9.4f ms)\n", diskRecordMs);
    std::printf("  floor: one read of the files (.srt .dat .dte) %6.2f ms\n", listFloorMs);
    std::printf("  (one read of the files the list reads, .srt .dat %6.2f ms)\n", listedFilesMs);
    std::printf("  floor: the sort alone                    %9.2f ms\n", sortMs);
    std::printf("  floor: the rebuild alone                 %9.2f ms\n", rebuildMs);
    std::printf("  (the window painted whole, nothing read  %7.2f ms)\n", paintMs);
    auto single = [&](const char* what, double ms) {
        const double ratio = ms / recordFloorMs, diskRatio = ms / diskRecordMs;
        std::printf("  %-34s %9.2f ms (goal 50 ms: %s)\n", what, ms, ms < 50 ? "goal met" : "goal NOT met");
        std::printf("  %-34s %9.0fx one record read (goal 5x: %s), %.2fx one from the disk (%s), %.2fx the paint\n",
                    "", ratio, verdict(ratio, 5), diskRatio, verdict(diskRatio, 5), ms / paintMs);
    };
    single("open to the first card shown", openMs);
    single("next card", nextMs);
    single("previous card", previousMs);
    single("name search", searchMs);
    single("Inserimento to Conferma done", insertMs);
    single("Elimina", deleteMs);
    const double scrollRatio = firstScrollMs / sortMs, riordinaRatio = riordinaMs / rebuildMs;
    const double listRatio = listMs / listFloorMs;
    std::printf("  %-34s %9.2f ms  %8.2fx the sort (goal 1.5x: %s)\n", "first scroll after an insert", firstScrollMs,
                scrollRatio, verdict(scrollRatio, 1.5));
    std::printf("  %-34s %9.2f ms  %8.2fx the rebuild (goal 1.5x: %s)\n", "Riordina", riordinaMs, riordinaRatio,
                verdict(riordinaRatio, 1.5));
    std::printf("  %-34s %9.2f ms  %8.2fx its floor (goal 3x: %s), %5.2fx the files it reads\n",
                "list window opened and filled", listMs, listRatio, verdict(listRatio, 3), listMs / listedFilesMs);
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
