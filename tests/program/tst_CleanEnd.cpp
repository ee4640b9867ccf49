// SPDX-License-Identifier: GPL-3.0-or-later
#include <QApplication>

#include "commands/CacheDownloads.h"
#include "linkbase/CLinks.h"
#include "platform/SettingsStore.h"
#include "platform/TerminationSignals.h"
#include "program/CleanEnd.h"
#include "program/Startup.h"
#include "state/ProgramState.h"
#include "state/modMain.h"
#include "tests/support/HostStandIn.h"
#include "tests/support/ScriptedUi.h"
#include "tests/support/TestFiles.h"
#include "tests/support/TestMain.h"
#include "ui/common/WidgetUiPort.h"
#include "ui/main/frmMain.h"
#include "ui/upload/frmUploadImages.h"

#include <QDialog>
#include <QDir>
#include <QFile>
#include <QMenu>
#include <QSignalSpy>
#include <QTimer>

#include <csignal>
#include <functional>
#include <memory>

using skellion::test::ScriptedUi;

namespace {

void MakeBase(ProgramState& state, int count) {
    state.BaseLinks = std::make_shared<CLinks>();
    for (int i = 0; i < count; ++i) {
        const QString key = QStringLiteral("history(%1).").arg(i);
        state.BaseLinks->AddEntry(key + QStringLiteral("image_link"),
                                  QStringLiteral("http://i.tarnlow.example/p/%1.jpg").arg(i));
        state.BaseLinks->AddEntry(key + QStringLiteral("image_name"), QStringLiteral("name%1.jpg").arg(i));
    }
}

int StoredTimeout() {
    return outside::SettingsStore()
        .ReadSetting(QStringLiteral("HTTP"), QStringLiteral("Timeout"), 1, -1)
        .toInt();
}

QByteArray SavedBase(ProgramState& state) {
    return skellion::test::ReadFile(state.LinksXmlPath);
}

// Opens something that runs its own event loop over the window, and checks how it was closed.
using Opener = std::function<void(QWidget&)>;

} // namespace

Q_DECLARE_METATYPE(Opener)

class tst_CleanEnd : public QObject {
    Q_OBJECT

    ProgramState state;

    std::unique_ptr<ScriptedUi> m_ui;

private Q_SLOTS:
    void initTestCase() {
        m_ui = std::make_unique<ScriptedUi>(state);
        QVERIFY(modMain::InitDataLocations(state));
    }

    void init() {
        outside::SettingsStore().RemoveSetting(QStringLiteral("HTTP"), QStringLiteral("Timeout"));
        QFile::remove(state.LinksXmlPath);
        MakeBase(state, 4);
        // Held only in memory until the window closes.
        state.RequestTimeout = 4321;
    }

    void signalClosesAnIdleWindow_data() {
        QTest::addColumn<int>("signal");
        QTest::newRow("SIGTERM") << SIGTERM;
        QTest::newRow("SIGHUP") << SIGHUP;
        QTest::newRow("SIGINT") << SIGINT;
    }

    void signalClosesAnIdleWindow() {
        QFETCH(int, signal);
        outside::TerminationSignals handled;
        frmMain window(state);
        CleanEnd end(window, handled);
        QSignalSpy ended(&end, &CleanEnd::Ended);
        window.show();
        window.SelectLine(2);
        QCOMPARE(::raise(signal), 0);
        QVERIFY(ended.wait());
        QVERIFY(!window.isVisible());
        QCOMPARE(StoredTimeout(), 4321);
        QCOMPARE(outside::SettingsStore()
                     .ReadSetting(QStringLiteral("List"), QStringLiteral("Last Selected"), 1, -1)
                     .toInt(),
                 2);
        QVERIFY(SavedBase(state).contains("name3.jpg"));
    }

    void signalBeforeTheWindowEndsItOnceMade() {
        outside::TerminationSignals handled;
        QSignalSpy arrived(&handled, &outside::TerminationSignals::Arrived);
        QCOMPARE(::raise(SIGTERM), 0);
        QVERIFY(arrived.wait());
        frmMain window(state);
        CleanEnd end(window, handled);
        QSignalSpy ended(&end, &CleanEnd::Ended);
        window.show();
        QVERIFY(ended.wait());
        QCOMPARE(StoredTimeout(), 4321);
    }

    void runningTransferStopsFirst() {
        outside::TerminationSignals handled;
        frmMain window(state);
        CleanEnd end(window, handled);
        QSignalSpy ended(&end, &CleanEnd::Ended);
        QSignalSpy arrived(&handled, &outside::TerminationSignals::Arrived);
        window.show();
        window.DownloadMode(true);
        QCOMPARE(::raise(SIGTERM), 0);
        QVERIFY(arrived.wait());
        QVERIFY(window.Downloads->StopRequested());
        QVERIFY(window.isVisible());
        QCOMPARE(StoredTimeout(), -1);
        QVERIFY(!QFile::exists(state.LinksXmlPath));

        // The download notices the stop and leaves the transfer state, as it does after Esc.
        window.DownloadMode(false);
        QVERIFY(ended.wait());
        QVERIFY(!window.isVisible());
        QCOMPARE(StoredTimeout(), 4321);
        QVERIFY(SavedBase(state).contains("name3.jpg"));
    }

    void openBoxesAreDismissed_data() {
        QTest::addColumn<Opener>("open");
        QTest::newRow("a Yes/No message box, answered No") << Opener([](QWidget&) {
            const outside::BoxAnswer answer = outside::WidgetUiPort().MessageBox(
                QStringLiteral("Продолжить?"), outside::mb::YesNo | outside::mb::Question);
            QCOMPARE(answer, outside::mb::No);
        });
        QTest::newRow("a dialog, rejected") << Opener([](QWidget& parent) {
            QDialog dialog(&parent);
            QCOMPARE(dialog.exec(), int(QDialog::Rejected));
        });
        QTest::newRow("a right-click menu, closed") << Opener([](QWidget& parent) {
            QMenu menu(&parent);
            menu.addAction(QStringLiteral("Открыть"));
            QCOMPARE(menu.exec(parent.mapToGlobal(QPoint(10, 10))), nullptr);
        });
    }

    void openBoxesAreDismissed() {
        QFETCH(Opener, open);
        outside::TerminationSignals handled;
        frmMain window(state);
        CleanEnd end(window, handled);
        QSignalSpy ended(&end, &CleanEnd::Ended);
        window.show();
        bool returned = false;
        QTimer::singleShot(0, &window, [&] {
            // Arrives while the box runs its own loop.
            QTimer::singleShot(0, [] { ::raise(SIGTERM); });
            open(window);
            returned = true;
        });
        QVERIFY(ended.wait());
        QVERIFY(returned);
        QVERIFY(!window.isVisible());
        QCOMPARE(StoredTimeout(), 4321);
    }

    void uploadWindowClosesAfterItsRunStops_data() {
        QTest::addColumn<bool>("running");
        QTest::newRow("the window open, no run") << false;
        QTest::newRow("a run waiting for the host") << true;
    }

    void uploadWindowClosesAfterItsRunStops() {
        QFETCH(bool, running);
        skellion::test::HostStandIn host;
        QVERIFY(host.Listen());
        // Far longer than the test waits: only a stop ends this run in time.
        skellion::test::HostStandIn::Answer silent = skellion::test::HostStandIn::Ok(
            "<links><image_link>http://i.tarnlow.example/1.png</image_link></links>");
        silent.delayMs = 60000;
        host.Enqueue("/index.php", silent);
        outside::SettingsStore().WriteSetting(QStringLiteral("Tarnlow"), QStringLiteral("MainHost"), 0,
                                              host.HostName());
        state.RequestTimeout = 120000;
        const QString picture = QDir(state.DataFolder).filePath(QStringLiteral("1.png"));
        QVERIFY(skellion::test::WriteFile(picture, "\x89PNG\r\n\x1a\n-picture-"));
        const QString taskList = frmUploadImages(state).Tasks.TaskListPath(state);
        QFile::remove(taskList);

        outside::TerminationSignals handled;
        frmMain window(state);
        CleanEnd end(window, handled);
        QSignalSpy ended(&end, &CleanEnd::Ended);
        window.show();
        bool uploadWindowReturned = false;
        QTimer::singleShot(0, &window, [&] {
            QTimer::singleShot(0, [&] {
                auto* upload = qobject_cast<frmUploadImages*>(QApplication::activeModalWidget());
                QVERIFY(upload);
                if (!running) {
                    QTimer::singleShot(0, [] { ::raise(SIGTERM); });
                    return;
                }
                // Once the host has the picture and keeps the run waiting for its answer.
                connect(&host, &skellion::test::HostStandIn::requestReceived, [] { ::raise(SIGTERM); });
                upload->RunUpload();
            });
            window.UploadImages({picture});
            uploadWindowReturned = true;
        });
        QVERIFY(ended.wait(20000));
        QVERIFY(uploadWindowReturned);
        QCOMPARE(host.RequestsFor("/index.php").isEmpty(), !running);
        // The upload window's own closing ran: its task list is kept for the next opening.
        QVERIFY(QFile::exists(taskList));
        QCOMPARE(StoredTimeout(), 120000);
        QFile::remove(taskList);
    }

    void requestWithoutSignal() {
        outside::TerminationSignals handled;
        frmMain window(state);
        CleanEnd end(window, handled);
        QSignalSpy ended(&end, &CleanEnd::Ended);
        window.show();
        end.Request();
        QVERIFY(ended.wait());
        QCOMPARE(StoredTimeout(), 4321);
        QVERIFY(!handled.Received());
    }
};

SKELLION_GUI_TEST_MAIN(tst_CleanEnd)
#include "tst_CleanEnd.moc"
