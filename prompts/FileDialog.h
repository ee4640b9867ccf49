// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>

namespace outside {

// An open or save dialog, shown through the UiPort. Filter is in the platform's form:
// pairs of description and patterns separated by "|", e.g. "Sync (*.Sync)|*.Sync|All (*.*)|*.*".
class FileDialog {
public:
    QString Filter;
    QString InitialFileName;
    QString DialogTitle;
    QString FileName;

    bool ShowOpen();
    bool ShowSave();
};

} // namespace outside
