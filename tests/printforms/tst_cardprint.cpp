// The printing of the shown card by the card window, on the recording printer: its question, the items at
// their places in their fonts, the custom form under them on plain paper, one sheet.
#include <QAbstractButton>
#include <QFileInfo>
#include <QLineEdit>
#include <QPointer>
#include <QRandomGenerator>
#include <QTest>
#include <QTimer>

#include "../store/StoreFixtures.h"
#include "PrintFormFixtures.h"
#include "cards/CardsWindows.h"
#include "cards/SortIndex.h"
#include "cards/zefnom.h"
#include "platform/Busy.h"
#include "platform/Printer.h"
#include "platform/WindowRegistry.h"
#include "printforms/CustomForm.h"
#include "printforms/PictureBox.h"
#include "support/CardAppend.h"
#include "support/PeerPrograms.h"
#include "support/TestSupport.h"
#include "support/WindowFixtures.h"

using namespace store;
using platform::Answer;
using platform::PrintedItem;
using platform::MessageScript::take;
using printformtest::printedTexts;

namespace {

// Prints the shown card through the real card window and examines what reached the printer. A test
// makes a TestDrive, fills archive 001, writes a layout file and perhaps a form file, opens the
// window and clicks its print label. The layout says where and in which font the card's items go,
// and its entry 99 says whether the form is drawn under them. Most checks read the job kept by the
// recording printer; the last two tests make a PDF file and take its pictures out again. The files
// have to be on the drive before the window opens, since the form is read at that moment.
const QString Lay = QStringLiteral("brv001.lay");
const QString Lka = QStringLiteral("brv001.lka");
// Twips in a millimetre: 1440 to the inch over 25.4 mm, about 56.69. A layout position of 70 mm is
// thus recorded as about 3968.5.
constexpr double Mm = 1440.0 / 25.4;

// Archive 001 with one card, "Rossi", and a second one deleted.
void openArchive()
{
    // The archive list can be opened only once its files exist, and the record calls below need
    // its channels. A QVERIFY that fails in here leaves just this helper: the calling test runs
    // on, already marked as failed.
    testing::makeDirectory({1, 2}, 3);
    QVERIFY(OpenArchiveList());
    // Both records are read, changed and written back whole, so the fields not named here keep
    // what makeDirectory gave them.
    auto def = platform::getRecord<ArchiveDefinition>(DirectoryChannel, 1);
    auto ext = platform::getRecord<ArchiveDefinitionExt>(DirectoryExtChannel, 1);
    def.Field[0].Label.set(QStringLiteral("Nome"));
    def.Field[0].Length = 30;
    // The blanks around the note, like those before "Via Roma 1" below, are there to show that
    // items print trimmed.
    ext.NoteLines[0].set(QStringLiteral("  Prima nota  "));
    platform::putRecord(DirectoryChannel, 1, def);
    platform::putRecord(DirectoryExtChannel, 1, ext);

    // Starting from a blank record leaves the third field empty, which layout entry 24 relies on
    // to print nothing.
    CardRecord card = CardRecord::blank();
    card.Field[0].set(QStringLiteral("Rossi"));
    card.Field[1].set(QStringLiteral("  Via Roma 1"));
    CardExtraRecord extra = CardExtraRecord::blank(CardExtraRecord::Written);
    extra.Field[0].set(QStringLiteral("K16"));
    extra.Email.set(QStringLiteral("rossi@posta.it"));
    QVERIFY(testing::AppendCard(card, extra));
    // The append comes first, so that the index is sorted with the new card in it before a window
    // opens.
    QVERIFY(cards::SortIndexIfDirty().ok);
}

// A layout whose entries are not placed but for those given (entry: the six lines, or only the position).
QByteArray layoutBytes(const QMap<int, QByteArrayList>& entries, const QByteArray& flag = "0")
{
    // Builds 100 entries of six lines, 600 in all: position, font size, font name, bold, italic,
    // colour. The position "000000" means not placed.
    QByteArray out;
    for (int n = 1; n <= 100; ++n) {
        QByteArrayList e = {"000000", "9", "Arial", "0", "0", " 0"};
        const QByteArrayList given = entries.value(n);
        // Only the leading lines given are replaced, the rest keep their defaults: {"070015"}
        // still prints in Arial 9. More than six lines would run past the end of `e`.
        for (int l = 0; l < given.size(); ++l)
            e[l] = given[l];
        // The first line of entry 99 holds the plain paper flag instead of a position. It is set
        // after the given lines, so `flag` wins over an entry 99 in the map.
        if (n == 99)
            e[0] = flag;
        out += e.join("\r\n") + "\r\n";
    }
    return out;
}

// A form of one line and one text, or the form file's bytes as the default form has them.
QByteArray formBytes(const QByteArray& count = " 2 ")
{
    // The count line is followed by 500 slots of eleven lines each, 5501 lines in all. A slot's
    // third line is its kind: 1 for a line, 3 for a text, 4 for a picture, 0 for an unused slot.
    // The count says how many slots are used, but the unused ones are written as well.
    QByteArray out = count + "\r\n";
    out += "\r\n\r\n 1 \r\n 10 \r\n 100 \r\n 200 \r\n 100 \r\n 0 \r\n 0 \r\n 0 \r\n 0 \r\n";
    out += "Modulo\r\nArial\r\n 3 \r\n 5 \r\n 5 \r\n 0 \r\n 0 \r\n 0 \r\n 14 \r\n 1 \r\n 0 \r\n";
    for (int i = 3; i <= 500; ++i)
        out += "\r\n\r\n 0 \r\n 0 \r\n 0 \r\n 0 \r\n 0 \r\n 0 \r\n 0 \r\n 0 \r\n 0 \r\n";
    return out;
}

// Writes `picture` as "logo.bmp" (or the file named, in its format) on the drive and a form whose only item
// is that picture at 10, 10 mm, printed by a layout that uses the form.
void writeLogoForm(testing::TestDrive& drive, const QImage& picture, const QString& file = QStringLiteral("logo.bmp"))
{
    // The drive's root folder plays the part of C:, so the form below can name the picture as
    // "C:\logo.bmp".
    QVERIFY(picture.save(drive.root() + QLatin1Char('/') + file));
    QByteArray form = formBytes(" 1 ");
    // Must stay byte for byte the first slot that formBytes writes, or indexOf no longer finds it.
    const QByteArray firstSlot = "\r\n\r\n 1 \r\n 10 \r\n 100 \r\n 200 \r\n 100 \r\n 0 \r\n 0 \r\n 0 \r\n 0 \r\n";
    // The replacement has eleven lines too, so the later slots keep their places. With a count of
    // 1 the "Modulo" text in the second slot is not printed.
    form.replace(form.indexOf(firstSlot), firstSlot.size(),
                 "C:\\" + file.toLatin1() + "\r\n\r\n 4 \r\n 10 \r\n 10 \r\n 0 \r\n 0 \r\n 0 \r\n 0 \r\n 0 \r\n 0 \r\n");
    drive.write(Lka, form);
    // No card item is placed, so whatever the job holds comes from the form.
    drive.write(Lay, layoutBytes({}, "1"));
}

zefnom* openCardWindow()
{
    // Messages from loading are forgotten, so that a test counting messages finds only those of
    // its own clicks.
    return testing::openActive<zefnom>(QStringLiteral("zefnom"), testing::LoadMessages::Forget);
}

// Clicks "Stampa", answering the question with `answer`; the job printed, if any.
platform::PrintedJob print(QWidget* w, Answer answer = Answer::Yes)
{
    // Installing starts the recording afresh, which is why a test may print twice and find the
    // newest job at index 0 both times.
    platform::PrintRecording::install();
    // The answer has to be waiting before the click, because the question is asked while the click
    // is being handled.
    platform::MessageScript::answer(answer);
    testing::clickButton(w, QStringLiteral("Label5"));
    // Without a job, value(0) gives an empty PrintedJob rather than failing. Tests that expect no
    // print therefore look at jobs() itself.
    return platform::PrintRecording::jobs().value(0);
}

}  // namespace

class TestCardPrint : public QObject {
    Q_OBJECT
private slots:
    // Runs once before the tests; openCardWindow asks for the window by its registered name.
    void initTestCase() { cards::registerWindows(); }

    void askedFirst()
    {
        testing::TestDrive drive;
        openArchive();
        // One item is placed so that there is something to print: the missing job is then due to
        // the answer No alone.
        drive.write(Lay, layoutBytes({{22, {"070015"}}}));
        zefnom* w = openCardWindow();
        QVERIFY(w);
        print(w, Answer::No);
        const auto shown = take();
        QCOMPARE(shown.size(), 1);
        QCOMPARE(shown[0].text, QStringLiteral("Iniziare la stampa?"));
        QCOMPARE(shown[0].title, QStringLiteral("Stampa scheda"));
        QCOMPARE(shown[0].icon, platform::Icon::Question);
        QCOMPARE(shown[0].buttons, platform::Buttons::YesNo);
        QVERIFY(platform::PrintRecording::jobs().isEmpty());
    }

    void itemsAtTheirPlaces_data()
    {
        QTest::addColumn<QByteArray>("position");
        QTest::addColumn<bool>("printed");
        // The first three characters are the millimetres across, the last three those down:
        // "070015" is 70 and 15. In the eight characters of the next row the middle "99" is passed
        // over, giving the same place.
        QTest::newRow("70/15") << QByteArray("070015") << true;
        QTest::newRow("8 characters") << QByteArray("07099015") << true;
        QTest::newRow("horizontal 0") << QByteArray("000015") << false;
        QTest::newRow("vertical 0") << QByteArray("070000") << false;
        // "0-5" in the first three characters counts as not placed, just like 0, and so does a
        // negative number down the page.
        QTest::newRow("horizontal 0-5") << QByteArray("0-5015") << false;
        QTest::newRow("vertical -12") << QByteArray("070-12") << false;
    }
    void itemsAtTheirPlaces()
    {
        QFETCH(QByteArray, position);
        QFETCH(bool, printed);
        testing::TestDrive drive;
        openArchive();
        // Entry 42, the e-mail address, is placed in every row. An unplaced name thus drops out
        // alone, and the job still has its one sheet.
        drive.write(Lay, layoutBytes({{22, {position}}, {42, {"020200"}}}));
        zefnom* w = openCardWindow();
        QVERIFY(w);
        const auto job = print(w);
        QCOMPARE(printedTexts(job),
                 printed ? QStringList({"Rossi", "rossi@posta.it"}) : QStringList({"rossi@posta.it"}));
        QCOMPARE(job.pages, 1);
        QVERIFY(job.ended);
        if (printed) {
            // The name is the first item because entry 22 comes before 42. QCOMPARE allows doubles
            // a tiny rounding difference.
            QCOMPARE(job.items[0].x1, 70 * Mm);
            QCOMPARE(job.items[0].y1, 15 * Mm);
        }
    }

    void everyItemsValueAndFont()
    {
        testing::TestDrive drive;
        openArchive();
        drive.write(QStringLiteral("brvsch.int"), " Studio Rossi \r\nVia Po 2\r\n");
        // Entries 1 and 2 print the two lines of brvsch.int, 17 the archive's number, 18 its first
        // note line, 23 and 24 the second and third card fields, and 37 the first extra field.
        drive.write(Lay, layoutBytes({{1, {"010010", "10.5", "Courier New", "", "0", " 255"}},
                                      {2, {"010020", "9", "Arial", "0", "1", "0"}},
                                      {17, {"010030"}},
                                      {18, {"010040"}},
                                      {23, {"010050", "12", "Arial", "0", "0", " 65280"}},
                                      {24, {"010060", "30"}},  // a blank field: nothing shows
                                      {37, {"010070"}}}));
        zefnom* w = openCardWindow();
        QVERIFY(w);
        const auto job = print(w);
        QCOMPARE(printedTexts(job),
                 QStringList({"Studio Rossi", "Via Po 2", "Archivio 001", "Prima nota", "Via Roma 1", "K16"}));
        const PrintedItem& first = job.items[0];
        QCOMPARE(first.font.size, 10.5);
        QCOMPARE(first.font.name, QStringLiteral("Courier New"));
        QVERIFY(first.font.bold);  // an empty bold line prints bold
        QVERIFY(!first.font.italic);
        QCOMPARE(first.colour, 255);
        const PrintedItem& second = job.items[1];
        QVERIFY(!second.font.bold);
        QVERIFY(second.font.italic);
        QCOMPARE(second.colour, 0);
        // Index 4 is entry 23, "Via Roma 1": four placed entries come before it. The blank in
        // front of the number in the layout does no harm.
        QCOMPARE(job.items[4].colour, 65280);
    }

    void plainPaperFlag_data()
    {
        QTest::addColumn<QByteArray>("flag");
        QTest::addColumn<bool>("form");
        // The flag is read as a number, so "01" switches the form on as "1" does, and six zeros
        // leave it off.
        QTest::newRow("1") << QByteArray("1") << true;
        QTest::newRow("01") << QByteArray("01") << true;
        QTest::newRow("0") << QByteArray("0") << false;
        QTest::newRow("000000") << QByteArray("000000") << false;
        // The line itself stays in the file, only empty, so the layout keeps its 600 lines and the
        // card still prints.
        QTest::newRow("empty") << QByteArray() << false;
    }
    void plainPaperFlag()
    {
        QFETCH(QByteArray, flag);
        QFETCH(bool, form);
        testing::TestDrive drive;
        openArchive();
        drive.write(Lay, layoutBytes({{22, {"070015", "12", "Arial", "0", "0", "0"}}}, flag));
        drive.write(Lka, formBytes());
        zefnom* w = openCardWindow();
        QVERIFY(w);
        const auto job = print(w);
        if (!form) {
            QCOMPARE(job.items.size(), 1);
            return;
        }
        // The form is drawn first and the card over it, so the items are the form's line, its
        // "Modulo" text and then the name.
        QCOMPARE(printedTexts(job), QStringList({"Modulo", "Rossi"}));
        QCOMPARE(job.items.size(), 3);
        const PrintedItem& line = job.items[0];
        QCOMPARE(line.kind, PrintedItem::Line);
        QCOMPARE(line.width, 2);
        // The slot's sixth line, 200 mm, is where the line ends across the sheet, about 11339
        // twips.
        QCOMPARE(line.x2, 200 * Mm);
        // The item sets its own font: nothing of the form's bold 14-point text carries over.
        const PrintedItem& item = job.items[2];
        // The layout asks for 12 points and not bold, while the form's text just before it was
        // printed in 14 points bold.
        QCOMPARE(item.font.size, 12.0);
        QVERIFY(!item.font.bold);
        QCOMPARE(job.pages, 1);
    }

    void unreadableFilesPrintNoForm_data()
    {
        QTest::addColumn<QByteArray>("layout");  // empty: no file
        QTest::addColumn<QByteArray>("form");
        QTest::addColumn<QStringList>("printed");
        // Flag and name are both set, so a row shows which of the two files its damage silences.
        const QByteArray placed = layoutBytes({{22, {"070015"}}}, "1");
        // The form's flag is in the layout, so without a layout neither the card nor the readable
        // form prints.
        QTest::newRow("no layout") << QByteArray() << formBytes() << QStringList();
        // The search starts before the final CR LF and finds the one ahead of it; the + 2 keeps
        // that one. Just the last line of entry 100 is lost, and 599 lines void the whole layout.
        QTest::newRow("599 lines") << placed.left(placed.lastIndexOf("\r\n", placed.size() - 3) + 2) << formBytes()
                                   << QStringList();
        QTest::newRow("no form") << placed << QByteArray() << QStringList({"Rossi"});
        // A form has 500 slots, so 501 is one too many. A count out of range drops the form, but
        // the card's own items still print.
        QTest::newRow("count 501") << placed << formBytes(" 501 ") << QStringList({"Rossi"});
        QTest::newRow("count -1") << placed << formBytes("-1 ") << QStringList({"Rossi"});
        // The first 120 bytes stop right after the last number of the second slot. Both used slots
        // are there and only unused ones are missing, so the form's text still prints.
        QTest::newRow("form ends early") << placed << formBytes().left(120) << QStringList({"Modulo", "Rossi"});
    }
    void unreadableFilesPrintNoForm()
    {
        QFETCH(QByteArray, layout);
        QFETCH(QByteArray, form);
        QFETCH(QStringList, printed);
        testing::TestDrive drive;
        openArchive();
        if (!layout.isEmpty())
            drive.write(Lay, layout);
        if (!form.isEmpty())
            drive.write(Lka, form);
        zefnom* w = openCardWindow();
        QVERIFY(w);
        const auto job = print(w);
        QCOMPARE(printedTexts(job), printed);
        // An empty list of texts could also come from a blank job, so this makes sure there is no
        // job at all.
        if (printed.isEmpty())
            QVERIFY(platform::PrintRecording::jobs().isEmpty());  // nothing drawn: no sheet
    }

    void theStoredCardPrintsNotTheTypedOne()
    {
        testing::TestDrive drive;
        openArchive();
        drive.write(Lay, layoutBytes({{22, {"070015"}}}));
        zefnom* w = openCardWindow();
        QVERIFY(w);
        testing::clickButton(w, QStringLiteral("b_mod"));
        auto* name = w->findChild<QLineEdit*>(QStringLiteral("Text2(0)"));
        // With the old name selected, the typed one replaces it instead of being added to it.
        name->selectAll();
        QTest::keyClicks(name, QStringLiteral("Bianchi"));
        // The window is still in editing here, and the print takes the card as stored; the name
        // typed counts only once b_conferma is clicked.
        QCOMPARE(printedTexts(print(w)), QStringList({"Rossi"}));
        testing::clickButton(w, QStringLiteral("b_conferma"));
        QCOMPARE(printedTexts(print(w)), QStringList({"Bianchi"}));
    }

    void aDeletedCardDoesNotPrint()
    {
        testing::TestDrive drive;
        openArchive();
        drive.write(Lay, layoutBytes({{22, {"070015"}}}));
        zefnom* w = openCardWindow();
        QVERIFY(w);
        platform::MessageScript::answer(Answer::Yes);
        testing::clickButton(w, QStringLiteral("b_eli"));
        // Takes away the messages of the deletion, so that the check below sees only what the
        // print click brings up.
        take();
        print(w);
        QVERIFY(take().isEmpty());  // not even asked
        QVERIFY(platform::PrintRecording::jobs().isEmpty());
    }

    // The form is read when the window opens: a form written meanwhile prints only after reopening.
    void sameFormUntilReopened()
    {
        testing::TestDrive drive;
        openArchive();
        drive.write(Lay, layoutBytes({{22, {"070015"}}}, "1"));
        drive.write(Lka, formBytes());
        // The QPointer turns null when the window is destroyed, which the wait after b_fine
        // depends on.
        QPointer<zefnom> w = openCardWindow();
        QVERIFY(w);
        const auto first = print(w);
        QByteArray changed = formBytes();
        changed.replace("Modulo", "Nuovo");
        drive.write(Lka, changed);
        const auto second = print(w);
        QCOMPARE(printedTexts(second), printedTexts(first));
        // The sizes are compared first so that the loop can index both jobs with the same `i`.
        QCOMPARE(second.items.size(), first.items.size());
        for (int i = 0; i < first.items.size(); ++i)
            QCOMPARE(QList<double>({second.items[i].x1, second.items[i].y1, second.items[i].x2}),
                     QList<double>({first.items[i].x1, first.items[i].y1, first.items[i].x2}));

        testing::clickButton(w, QStringLiteral("b_fine"));
        // The window may go only when events are processed, so this keeps them running until it is
        // gone; opening at once could meet the old window.
        QTRY_VERIFY(!w);
        w = openCardWindow();
        QVERIFY(w);
        QCOMPARE(printedTexts(print(w)), QStringList({"Nuovo", "Rossi"}));
    }

    // While a picture of the form is plotted, the picture shows in the middle of the window and no user
    // input reaches the program.
    void pictureShownWhileInputIsBlocked()
    {
        testing::TestDrive drive;
        openArchive();
        QImage picture(4, 4, QImage::Format_RGB32);
        picture.fill(Qt::red);
        writeLogoForm(drive, picture);
        zefnom* w = openCardWindow();
        QVERIFY(w);
        bool busy = false;
        bool shown = false;
        // The click in print() returns only when printing is over, so the look at the window is
        // queued beforehand and runs when events are processed. Were it not to run, both flags
        // would stay false and the test would fail.
        QTimer::singleShot(0, w, [&] {
            busy = platform::Busy::active();
            // The picture is 4 pixels wide, so in a window 800 wide its box stands at x = 398.
            for (auto* box : w->findChildren<printforms::PictureBox*>())
                shown = shown || (box->isVisible() && box->width() == 4 &&
                                  box->x() == (w->width() - 4) / 2);
        });
        const auto job = print(w);
        QVERIFY(busy);
        QVERIFY(shown);
        QCOMPARE(job.items.size(), 1);
        QCOMPARE(job.items[0].kind, PrintedItem::Picture);
        // Once the job is done the boxes must be hidden again, or the picture would stay over the
        // card.
        for (auto* box : w->findChildren<printforms::PictureBox*>())
            QVERIFY(box->isHidden());
    }

    // A form's logo goes into the PDF file pixel for pixel (stored losslessly): its hard edges get no fringes.
    void logoIsLosslessInPdf()
    {
        testing::TestDrive drive;
        openArchive();
        QImage logo(40, 20, QImage::Format_RGB32);
        logo.fill(Qt::white);
        // Stripes five pixels wide, blue and red in turn, inside a white border of three pixels:
        // sharp edges that a lossy encoding would blur.
        for (int y = 3; y < 17; ++y)
            for (int x = 3; x < 37; ++x)
                logo.setPixel(x, y, x % 10 < 5 ? qRgb(0, 0, 128) : qRgb(220, 0, 0));
        writeLogoForm(drive, logo);
        zefnom* w = openCardWindow();
        QVERIFY(w);
        // The PDF takes the place of the recording printer, so the test clicks by itself: print()
        // would install the recording again.
        testing::PdfJobs pdf;
        platform::MessageScript::answer(Answer::Yes);
        testing::clickButton(w, QStringLiteral("Label5"));
        const auto images = testing::pdfImages(pdf.path());
        QVERIFY(images);
        QCOMPARE(images->size(), 1);
        // "image" is what pdfimages lists for a plain raster; a picture stored as JPEG would be
        // listed as "jpeg".
        QCOMPARE(images->at(0).encoding, QStringLiteral("image"));
        QCOMPARE(images->at(0).image.convertToFormat(QImage::Format_RGB32), logo);
    }

    // A camera's photograph of 4000 x 3000 pixels on the form: at one pixel a screen pixel it runs far off the
    // sheet, and only what lands on the sheet goes into the PDF file, still pixel for pixel. One card's PDF
    // stays under 2 MB.
    void largePhotoKeepsThePdfSmall()
    {
        testing::TestDrive drive;
        openArchive();
        QImage photo(4000, 3000, QImage::Format_RGB32);
        // The fixed seed gives the same grain, and so the same photograph, on each run.
        QRandomGenerator grain(7);
        for (int y = 0; y < photo.height(); ++y) {
            auto* line = reinterpret_cast<QRgb*>(photo.scanLine(y));
            for (int x = 0; x < photo.width(); ++x) {
                // Gives -12 to 11. This noise compresses badly and makes the JPEG file large, as a
                // real photograph is.
                const int n = int(grain.bounded(24)) - 12;
                // The bounds are needed: in the bottom row green comes to 60 + 199 = 259 even
                // before the grain is added.
                line[x] = qRgb(qBound(0, 40 + x / 20 + n, 255), qBound(0, 60 + y / 15 + n, 255),
                               qBound(0, 220 - (x + y) / 40 + n, 255));
            }
        }
        writeLogoForm(drive, photo, QStringLiteral("foto.jpg"));
        // Makes sure the photograph itself is big, or the limit on the PDF below would prove
        // little.
        QVERIFY(QFileInfo(drive.root() + QStringLiteral("/foto.jpg")).size() > 1'000'000);
        zefnom* w = openCardWindow();
        QVERIFY(w);
        testing::PdfJobs pdf;
        platform::MessageScript::answer(Answer::Yes);
        testing::clickButton(w, QStringLiteral("Label5"));
        const qint64 bytes = QFileInfo(pdf.path()).size();
        // The size of a missing file is 0, so the lower bound also catches a PDF that was not
        // written.
        QVERIFY2(bytes > 0 && bytes < 2'000'000, qPrintable(QString::number(bytes)));
        const auto images = testing::pdfImages(pdf.path());
        QVERIFY2(images, "pdfimages (poppler-utils) is missing or failed: run scripts/setup");
        QCOMPARE(images->size(), 1);
        QCOMPARE(images->at(0).encoding, QStringLiteral("image"));
        // From 10 mm (566.868 twips) to the sheet's right edge (11906 twips) and bottom (16838 twips), 15
        // twips a pixel: the first 756 columns and 1085 rows, as the file holds them.
        const QImage decoded = QImage(drive.root() + QStringLiteral("/foto.jpg")).convertToFormat(QImage::Format_RGB32);
        // The comparison is with the file decoded again, not with `photo`, because saving as JPEG
        // has already altered the pixels. A pixel partly on the sheet is kept, so 755.9 columns
        // become 756 and 1084.7 rows become 1085.
        QCOMPARE(images->at(0).image.convertToFormat(QImage::Format_RGB32), decoded.copy(0, 0, 756, 1085));
    }
};

QTEST_MAIN(TestCardPrint)
#include "tst_cardprint.moc"
