// SPDX-License-Identifier: GPL-3.0-or-later
#include "program/CleanEnd.h"

#include "platform/TerminationSignals.h"
#include "ui/main/frmMain.h"
#include "ui/upload/frmUploadImages.h"

#include <QAbstractEventDispatcher>
#include <QApplication>
#include <QMessageBox>
#include <QThread>

CleanEnd::CleanEnd(frmMain& window, outside::TerminationSignals& terminationSignals)
    : m_window(window) {
    connect(&terminationSignals, &outside::TerminationSignals::Arrived, this, &CleanEnd::Request);
    if (terminationSignals.Received())
        Request();
}

void CleanEnd::Request() {
    if (m_requested)
        return;
    m_requested = true;
    // A transfer waits for the host in a loop of its own, so it is stopped here.
    StopRunningWork();
    // Each time an event loop is about to wait: work done meanwhile has settled.
    connect(QAbstractEventDispatcher::instance(), &QAbstractEventDispatcher::aboutToBlock, this,
            &CleanEnd::Step);
    QAbstractEventDispatcher::instance()->wakeUp();
}

bool CleanEnd::StopRunningWork() {
    if (m_window.InTransfer) {
        m_window.StopTransfer();
        return true;
    }
    // The upload window refuses to close during its run: the run stops first, as its stop button asks,
    // and the window closes at a later step.
    auto* upload = qobject_cast<frmUploadImages*>(QApplication::activeModalWidget());
    if (upload && upload->Tasks.Uploading) {
        upload->Tasks.Stop();
        return true;
    }
    return false;
}

void CleanEnd::Step() {
    if (StopRunningWork())
        return;
    if (QWidget* popup = QApplication::activePopupWidget()) {
        popup->close();
        return;
    }
    if (QWidget* modal = QApplication::activeModalWidget()) {
        // A box without an Esc button refuses to close; any other window has its say in closeEvent.
        if (auto* box = qobject_cast<QMessageBox*>(modal))
            box->reject();
        else
            modal->close();
        return;
    }
    // A command that runs its own loop is still on the stack below a nested one.
    if (QThread::currentThread()->loopLevel() > 1 || m_closing)
        return;
    // Not from inside the dispatcher: the closing sequence may itself wait for the Secret Service.
    m_closing = true;
    QMetaObject::invokeMethod(this, &CleanEnd::CloseWhenIdle, Qt::QueuedConnection);
}

void CleanEnd::CloseWhenIdle() {
    m_closing = false;
    if (m_window.InTransfer || QApplication::activeModalWidget() || QApplication::activePopupWidget() ||
        QThread::currentThread()->loopLevel() > 1)
        return;
    for (QWidget* other : QApplication::topLevelWidgets())
        if (other != &m_window && other->isVisible())
            other->close();
    if (!m_window.close())
        return;
    disconnect(QAbstractEventDispatcher::instance(), nullptr, this, nullptr);
    Q_EMIT Ended();
}
