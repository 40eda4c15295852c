// A custom print form "brv001.lka" of any bytes: read, saved and read again, and printed under a page of items on
// the recording printer and into a PDF file, as the card window and as the item layout window print it. Whatever the
// bytes, nothing crashes or hangs, and a form read whole reads back the same once saved.
#include <QByteArrayView>

#include <memory>

#include "FuzzSupport.h"
#include "printforms/CardLayout.h"
#include "printforms/CustomForm.h"
#include "printforms/PageRenderer.h"
#include "printforms/PrintFormsWindows.h"

using namespace printforms;

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv)
{
    fuzzing::startOnArchive(argc, argv, &printforms::registerWindows);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const QByteArrayView bytes(reinterpret_cast<const char*>(data), qsizetype(size));
    const QString path = FormFileName(QStringLiteral("001"));
    fuzzing::writeFile(path, bytes);
    static auto form = std::make_unique<ElementTable>();
    form->clear();
    const FormFileStatus status = ReadCustomForm(path, *form);
    if (form->count < 0 || form->count > ElementTable::MaxElements)
        fuzzing::fail("the form's count lies outside 0 to 500");

    if (status == FormFileStatus::Ok) {
        if (!WriteCustomForm(path, *form))
            fuzzing::fail("the form cannot be saved");
        static auto again = std::make_unique<ElementTable>();
        again->clear();
        if (ReadCustomForm(path, *again) != FormFileStatus::Ok || CustomFormLines(*again) != CustomFormLines(*form))
            fuzzing::fail("the form saved reads back otherwise");
    }

    static ItemLayoutTable layout;
    static const bool unplaced = (layout.fill(UnplacedEntry()), true);
    (void)unplaced;
    layout[1][Position] = QStringLiteral("010020");
    ItemPage page;
    page.layout = &layout;
    page.texts[1] = QStringLiteral("Rossi Mario");
    page.form = form.get();
    page.copy = size % 2 ? FormCopy::CardWindow : FormCopy::LayoutWindow;
    PrintItemPage(page);
    // Once more into a PDF file, with the real fonts.
    fuzzing::printToPdf(true);
    PrintItemPage(page);
    fuzzing::printToPdf(false);

    // The form designer loads it.
    fuzzing::writeFile(path, bytes);
    fuzzing::openAndClose(QStringLiteral("zeflyy"));
    fuzzing::forgetOutput();
    return 0;
}
