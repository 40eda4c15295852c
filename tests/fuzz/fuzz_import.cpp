// The card import: an import file of any bytes, read with any record layout and field map, as a test into
// "brivola.$$$" or into archive 001. Whatever the bytes, the import ends with an outcome, never stores more
// cards than the file has records, and the header's count says how many cards the archive holds.
#include <fuzzer/FuzzedDataProvider.h>

#include <QFileInfo>

#include "FuzzSupport.h"
#include "exchange/CardImport.h"
#include "platform/RecordChannels.h"
#include "store/ArchiveStore.h"

namespace {

QString importPath() { return fuzzing::dataFile(QStringLiteral("importa.txt")); }

}  // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv)
{
    fuzzing::startOnArchive(argc, argv);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    using exchange::ImportOutcome;
    FuzzedDataProvider in(data, size);
    exchange::ImportRequest request;
    request.path = importPath();
    request.lines = in.ConsumeBool();
    request.recordLength = in.ConsumeIntegralInRange(-2, exchange::MaxImportRecordLength + 2);
    request.skipFirst = in.ConsumeBool();
    request.category = in.ConsumeBool() ? in.ConsumeIntegralInRange(0, 99) : 0;
    request.test = in.ConsumeBool();
    request.shortTest = in.ConsumeBool();
    for (int k = 1; k <= exchange::CardValueCount; ++k) {
        request.map[size_t(k)].start = in.ConsumeIntegralInRange(0, 1200);
        request.map[size_t(k)].length = in.ConsumeIntegralInRange(0, 1200);
    }
    const std::vector<std::uint8_t> file = in.ConsumeRemainingBytes<std::uint8_t>();
    fuzzing::writeFile(importPath(), QByteArrayView(file.data(), qsizetype(file.size())));

    // Each input starts from an empty archive.
    store::ArchiveHeader header = store::ArchiveHeader::zero();
    platform::putRecord(store::HeaderChannel, 1, header);

    qsizetype records = 0;
    const ImportOutcome out = exchange::RunImport(request, [&records](QByteArrayView) { ++records; });
    if (request.test)
        platform::RecordChannels::close(store::ImportTestChannel);
    fuzzing::forgetOutput();

    if (out.result == ImportOutcome::Result::Done || out.result == ImportOutcome::Result::UnicodeFile) {
        if (out.built > records)
            fuzzing::fail("more cards built than the file has records");
        if (out.built < 0 || out.left < 0 || out.shortRecords < 0 || out.cutValues < 0)
            fuzzing::fail("a negative count in the outcome");
        if (!request.test) {
            header = platform::getRecord<store::ArchiveHeader>(store::HeaderChannel, 1);
            if (header.CardCount != out.built)
                fuzzing::fail("the header does not count the cards imported");
        }
    }
    return 0;
}
