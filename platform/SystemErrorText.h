// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// The cause of a failed file or system operation as the person reads it: in Russian, from one table,
// never in the system's English words.

#include <QFileDevice>
#include <QString>

namespace outside {

// An errno value; empty for 0. A code the table does not know is named by its number.
QString SystemErrorText(int code);
// A QFile's failure, where Qt keeps only its kind; empty for NoError.
QString FileErrorText(QFileDevice::FileError error);

} // namespace outside
