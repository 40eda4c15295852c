// The RTF reader (letter templates, card notes, imported RTF files). Whatever the bytes, reading must neither
// crash nor hang, and what was read must survive writing and reading again; the plain-text positions must map
// back and forth.
#include <QByteArray>
#include <QTextDocument>

#include <cstdint>
#include <cstdio>
#include <cstdlib>

#include "FuzzSupport.h"
#include "richtext/Rtf.h"
#include "richtext/RtfDescribe.h"

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv)
{
    fuzzing::start(argc, argv);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const QByteArray bytes = QByteArray::fromRawData(reinterpret_cast<const char*>(data), qsizetype(size));
    QTextDocument doc;
    richtext::readRtf(bytes, &doc);

    const QByteArray written = richtext::writeRtf(&doc);
    QTextDocument again;
    if (!richtext::readRtf(written, &again)) {
        std::fprintf(stderr, "the written document does not read\n");
        std::abort();
    }
    const QString before = testing::describe(&doc);
    const QString after = testing::describe(&again);
    if (before != after) {
        std::fprintf(stderr, "read:\n%s\nwritten and read again:\n%s\n", qPrintable(before), qPrintable(after));
        std::abort();
    }

    const int end = doc.characterCount() - 1;
    const richtext::PlainPositions positions(&doc);
    for (int pos = 0; pos <= end; pos += 1 + end / 64) {
        if (positions.toDocument(positions.toPlain(pos)) != pos) {
            std::fprintf(stderr, "position %d does not map back\n", pos);
            std::abort();
        }
    }
    return 0;
}
