#pragma once

#include "settings/settingsrecord.h"

#include <QString>

namespace tockbell::test {

// The value saveloop stores for a key in set A or B. Long enough that the file spans a few
// pages, so that a torn or partly written file could not pass for a complete one.
inline QString saveloopValue(QChar set, const QString &key)
{
    return QString(set) + u'-' + key + u'-' + QString(240, set);
}

} // namespace tockbell::test
