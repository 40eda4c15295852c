#pragma once
// The icons of the formatting toolbar's keys, drawn by the program itself.
#include <QIcon>
#include <QString>

namespace richtext {

// The icon of the key with that key text ("grassetto" ... "numerato"); a null icon for any other text.
QIcon formattingIcon(const QString& key);

}  // namespace richtext
