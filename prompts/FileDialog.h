// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>
#include <QStringList>

namespace outside {

class UiPort;

// An open or save dialog, shown through a UiPort. Filter is in the platform's form:
// pairs of description and patterns separated by "|", e.g. "Sync (*.Sync)|*.Sync|All (*.*)|*.*".
class FileDialog {
public:
    QString Filter;
    QString InitialFileName;
    QString DialogTitle;
    QString FileName;
    // An open dialog that takes several files at once; FileNames then holds every chosen file, and
    // FileName the first.
    bool AllowMultiSelect = false;
    QStringList FileNames;

    bool ShowOpen(UiPort& ui);
    bool ShowSave(UiPort& ui);
};

} // namespace outside
