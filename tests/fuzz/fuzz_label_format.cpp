// A label sheet format of any bytes, as the user's own labels "brivola.eta" and as archive 001's "brv001.eti": read,
// drawn as the format editor previews it and printed, the user's labels on the recording printer and card labels
// into a PDF file. Whatever the bytes, nothing crashes or hangs, and the sheet stays within its range.
#include <QByteArrayView>

#include <array>

#include "FuzzSupport.h"
#include "labels/LabelLayout.h"
#include "labels/LabelPrinting.h"
#include "labels/LabelSheetPrinter.h"
#include "labels/LabelsWindows.h"
#include "labels/SheetPreview.h"
#include "platform/Printer.h"

using namespace labels;

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv)
{
    fuzzing::startOnArchive(argc, argv, &labels::registerWindows);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const QByteArrayView bytes(reinterpret_cast<const char*>(data), qsizetype(size));
    fuzzing::writeFile(UserLabelLayoutPath(), bytes);
    const LabelLayout user = ReadLabelLayout(UserLabelLayoutPath(), UserItemCount);

    const SheetGeometry sheet = SheetGeometryOf(user);
    if (!(sheet.width >= 0 && sheet.width <= MaxMillimetres && sheet.height >= 0 && sheet.height <= MaxMillimetres) ||
        sheet.columns < 0 || sheet.columns > MaxSheetCount || sheet.rows < 0 || sheet.rows > MaxSheetCount ||
        !(sheet.labelWidth >= 0) || !(sheet.labelHeight >= 0))
        fuzzing::fail("the sheet lies outside its range");

    // The format editor's boxes and drawing.
    SheetBoxes boxes = {user.cell(SheetSizeRow, SheetWidth),   user.cell(SheetSizeRow, SheetHeight),
                        user.cell(SheetSizeRow, BorderLeft),   user.cell(SheetSizeRow, BorderRight),
                        user.cell(SheetSizeRow, BorderTop),    user.cell(SheetSizeRow, BorderBottom),
                        user.cell(SheetCountRow, SheetColumns), user.cell(SheetCountRow, SheetRows)};
    DrawLabelSheetPreview(boxes);

    // The fixed text of the first item stands for whatever the user types as the start label.
    const QString start = user.cell(FixedTextRow, 1);
    PrintUserLabelSheets(user, QStringLiteral("3"), start, true, platform::Orientation::Portrait);

    // The card labels on a PDF page, with the real fonts.
    fuzzing::printToPdf(true);
    fuzzing::writeFile(LabelLayoutPath(QStringLiteral("001")), bytes);
    const LabelLayout cards = ReadLabelLayout(LabelLayoutPath(QStringLiteral("001")), CardItemCount);
    LabelSheetPrinter job(cards, CardItemCount, start, false, platform::Orientation::Landscape,
                          QStringLiteral("Etichette schede"));
    std::array<QString, CardItemCount + 1> values;
    for (int k = 1; k <= CardItemCount; ++k)
        values[size_t(k)] = QStringLiteral("Valore %1").arg(k);
    for (int i = 0; i < 4; ++i)
        job.place(values.data());
    job.finish();
    fuzzing::printToPdf(false);

    // The format editor and the user's labels window load them.
    fuzzing::openAndClose(QStringLiteral("zefteti"));
    fuzzing::openAndClose(QStringLiteral("zefelea"));
    fuzzing::forgetOutput();
    return 0;
}
