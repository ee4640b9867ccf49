// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QObject>

class frmMain;

namespace outside {
class TerminationSignals;
} // namespace outside

// Ends the program the way closing the main window does (settings, list position, the base saved) when
// a termination signal arrives or Request is called: a running download or upload run is asked to stop,
// an open menu or message box is dismissed (the box answers as a closed one), dialogs and other windows
// are closed, and the main window is closed once the outermost event loop has nothing left to do, so
// that no command is half-way through.
class CleanEnd : public QObject {
    Q_OBJECT
public:
    // A signal that arrived before the window existed ends it at once.
    CleanEnd(frmMain& window, outside::TerminationSignals& terminationSignals);

    void Request();

Q_SIGNALS:
    // The main window has closed.
    void Ended();

private:
    // True while a download or an upload run is still running (it has been asked to stop).
    bool StopRunningWork();
    void Step();
    void CloseWhenIdle();

    frmMain& m_window;
    bool m_requested = false;
    bool m_closing = false;
};
