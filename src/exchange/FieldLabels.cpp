/*
 * Decides which characters of a field label count and which directory record holds a field's
 * definition.
 */
#include "FieldLabels.h"

#include "platform/Cp1252.h"
#include "platform/Strings.h"

namespace exchange {

QString CleanFieldLabel(const QString& label)
{
    QString out;
    out.reserve(label.size());
    for (QChar c : label) {
        const int byte = cp1252::fromUnicode(c);
        if (byte >= 32 && byte != 255)
            out += c;
    }
    return out;
}

bool IsDefinedLabel(const QString& label) { return !platform::trimBlanks(CleanFieldLabel(label)).isEmpty(); }

const store::FieldDefinition& FieldDefinitionOf(const store::ArchiveDefinition& def,
                                                const store::ArchiveDefinitionExt& ext, int k)
{
    // Field 15 is def.Field[14] and field 16 is ext.Field[0]; k is not checked against 1 to 20.
    return k <= 15 ? def.Field[k - 1] : ext.Field[k - 16];
}

}  // namespace exchange
