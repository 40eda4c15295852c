#pragma once
// What a job on the recording printer printed, picked out by kind.
#include <QList>

#include "platform/Printer.h"

namespace testing {

// The items of that kind a job printed, on page `page` or on every page when it is negative.
inline QList<platform::PrintedItem> printedItems(const platform::PrintedJob& job, platform::PrintedItem::Kind kind,
                                                int page = -1)
{
    QList<platform::PrintedItem> out;
    for (const platform::PrintedItem& i : job.items)
        if (i.kind == kind && (page < 0 || i.page == page))
            out << i;
    return out;
}

}  // namespace testing
