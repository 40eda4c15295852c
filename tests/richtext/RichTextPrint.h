#pragma once
// A document (or its paragraphs `from` to `to`) printed as the program prints rich text, on the recording printer.
#include <QTextDocument>

#include "platform/Printer.h"
#include "richtext/RichTextPrinting.h"

namespace testing {

inline platform::PrintedJob printRichText(const QTextDocument& doc, int from = 0, int to = -1)
{
    platform::PrintRecording::install();
    richtext::DrawRichText(richtext::LayoutRichText(&doc, from, to));
    platform::Printer::instance().EndDoc();
    const auto jobs = platform::PrintRecording::take();
    return jobs.isEmpty() ? platform::PrintedJob{} : jobs.front();
}

}  // namespace testing
