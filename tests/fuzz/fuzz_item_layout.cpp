// An item layout "brv001.lay" and an e-mail text "brv001.lxa" of any bytes: the layout read and a card page printed
// with it on the recording printer and into a PDF file (over the built-in form when its plain-paper flag asks for
// one), the e-mail text read, saved and read again. Whatever the bytes, nothing crashes or hangs, and the e-mail
// text saved unchanged reads back as it was.
#include <QByteArrayView>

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
    const QString layoutPath = LayoutFileName(QStringLiteral("001"));
    fuzzing::writeFile(layoutPath, bytes);
    if (const auto layout = ReadCardPrintLayout(layoutPath)) {
        static ElementTable form;
        BuildDefaultCustomForm(form);
        ItemPage page;
        page.layout = &*layout;
        for (int k = 1; k <= PrintItemCount; ++k) {
            page.texts[size_t(k)] = QStringLiteral("Voce %1").arg(k);
            positionOf((*layout)[k][Position]);
        }
        page.form = layout->plainPaper() ? &form : nullptr;
        page.copy = size % 2 ? FormCopy::CardWindow : FormCopy::LayoutWindow;
        PrintItemPage(page);
        // Once more into a PDF file, with the real fonts.
        fuzzing::printToPdf(true);
        PrintItemPage(page);
        fuzzing::printToPdf(false);
    }

    const QString mailPath = MailTextFileName(QStringLiteral("001"));
    fuzzing::writeFile(mailPath, bytes);
    if (const auto text = ReadMailText(mailPath)) {
        if (!WriteMailText(mailPath, *text))
            fuzzing::fail("the e-mail text cannot be saved");
        const auto again = ReadMailText(mailPath);
        if (!again || again->subject != text->subject || again->body != text->body)
            fuzzing::fail("the e-mail text saved unchanged reads back otherwise");
    }
    // The item layout window loads both.
    fuzzing::writeFile(mailPath, bytes);
    fuzzing::openAndClose(QStringLiteral("zeflay"));
    fuzzing::forgetOutput();
    return 0;
}
