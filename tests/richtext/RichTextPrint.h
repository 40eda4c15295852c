#pragma once
// A document (or its paragraphs `from` to `to`) printed as the program prints rich text, on the recording printer.
#include <QTextDocument>

#include "platform/Printer.h"
#include "richtext/RichTextPrinting.h"
#include "support/PrintedItems.h"

namespace testing {

inline platform::PrintedJob printRichText(const QTextDocument& doc, int from = 0, int to = -1)
{
    platform::PrintRecording::install();
    richtext::DrawRichText(richtext::LayoutRichText(&doc, from, to));
    platform::Printer::instance().EndDoc();
    const auto jobs = platform::PrintRecording::take();
    return jobs.isEmpty() ? platform::PrintedJob{} : jobs.front();
}

// The first text the job printed that holds `word`; one far off the page, named "<missing word>", when there is none.
inline platform::PrintedItem printedTextWith(const platform::PrintedJob& job, const QString& word)
{
    for (const platform::PrintedItem& i : printedItems(job, platform::PrintedItem::Text))
        if (i.text.contains(word))
            return i;
    return platform::PrintedItem{platform::PrintedItem::Text, -1, -1e6, -1e6, -1e6, -1e6,
                                 QStringLiteral("<missing ") + word + QStringLiteral(">"), {}, 0, 0,
                                 platform::DrawStyle::Solid, {}};
}

}  // namespace testing
