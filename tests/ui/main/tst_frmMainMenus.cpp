// SPDX-License-Identifier: GPL-3.0-or-later
#include <QApplication>

#include "commands/PictureCommands.h"
#include "linkbase/CLinks.h"
#include "network/ProxySettings.h"
#include "platform/DesktopOpen.h"
#include "platform/SettingsStore.h"
#include "platform/SupportLibrary.h"
#include "program/Startup.h"
#include "state/ProgramState.h"
#include "state/modMain.h"
#include "tests/support/HangingUpHost.h"
#include "tests/support/ScriptedUi.h"
#include "tests/support/TestFiles.h"
#include "tests/support/TestMain.h"
#include "tests/support/TestProxy.h"
#include "ui/common/TextWindow.h"
#include "ui/main/frmMain.h"
#include "ui/settings/ProxyDialog.h"
#include "ui/settings/frmLogin.h"
#include "ui/settings/frmSettings.h"
#include "ui/upload/frmUploadImages.h"
#include "upload/UploadTasks.h"
#include "upload/modTarnlowUpload.h"

#include <QBuffer>
#include <QDesktopServices>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QLineEdit>
#include <QListView>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>
#include <QUrl>

#include <functional>
#include <memory>

using skellion::test::ListenAndHangUp;
using skellion::test::PutFile;
using skellion::test::ScriptedUi;
using skellion::test::TestProxy;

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

// Runs act on the modal window once it shows, inside its own event loop.
void WhenModalShows(const std::function<void(QWidget*)>& act) {
    // The zero timeout cannot fire until an event loop runs, so callers arm it first and then
    // trigger the action that blocks in the dialog. act is captured by value because the caller's
    // temporary is gone by then. It has to end the dialog, or the triggering call does not return.
    QTimer::singleShot(0, [act] {
        QWidget* modal = QApplication::activeModalWidget();
        // The single shot is spent at this point, so a dialog that came up later would wait with
        // nothing to close it. Aborting the run avoids that hang.
        if (!modal)
            qFatal("no modal window is shown");
        act(modal);
    });
}

// Sends the text one character at a time as press and release. The character travels in the
// event's text, so no key code has to match it.
void Type(QWidget* box, const QString& text) {
    for (const QChar c : text)
        QTest::sendKeyEvent(QTest::Click, box, Qt::Key_unknown, QString(c), Qt::NoModifier);
}

// Must equal the DESCRIPTION resource to the last character, final line break included, because
// the About test compares the two whole. A change to one needs the same change in the other.
const QString Description = QStringLiteral(
    "Skellion хранит на этом компьютере базу ссылок на все картинки, которые вы закачали на Tarnlow: "
    "прямые адреса, предпросмотры и готовые коды для сайтов и форумов, а также копии самих картинок и "
    "предпросмотров.\n\nФайл синхронизации (.Sync) несёт всю базу вместе с копиями картинок, чтобы "
    "перенести её на другой компьютер или объединить базы нескольких установок.\n");

} // namespace

class tst_frmMainMenus : public QObject {
    Q_OBJECT

    ProgramState state;

    std::unique_ptr<ScriptedUi> m_ui;
    // Paths passed to the replaced OpenWithDefaultApplication, in call order; nothing is launched.
    QStringList m_opened;

    std::unique_ptr<frmMain> Open() {
        auto w = std::make_unique<frmMain>(state);
        w->show();
        w->activateWindow();
        if (!QTest::qWaitForWindowActive(w.get()))
            qFatal("the window did not become active");
        return w;
    }

    static QString Stored(const QString& section, const QString& key) {
        return outside::SettingsStore().ReadSetting(section, key, 0, QStringLiteral("<none>")).toString();
    }

    // Triggers the proxy item and closes the dialog it shows; answers how many proxy dialogs showed.
    static int CloseProxyDialog(frmMain& w) {
        int shown = 0;
        WhenModalShows([&](QWidget* modal) {
            if (qobject_cast<outside::ProxyDialog*>(modal))
                ++shown;
            modal->close();
        });
        w.mnuSettings[0]->trigger();
        return shown;
    }

public Q_SLOTS:
    // The desktop's handler of local files while the test runs: it records what it was given.
    void Opened(const QUrl& url) { m_opened << url.toLocalFile(); }

private Q_SLOTS:
    void initTestCase() {
        m_ui = std::make_unique<ScriptedUi>(state);
        QVERIFY(modMain::InitDataLocations(state));
        QDesktopServices::setUrlHandler(QStringLiteral("file"), this, "Opened");
    }
    void cleanupTestCase() { QDesktopServices::unsetUrlHandler(QStringLiteral("file")); }

    void init() {
        m_ui->boxes.clear();
        m_opened.clear();
        state.RequestTimeout = 180000;
        state.AccountLogin.clear();
        state.AccountPassword.clear();
        MakeBase(state, 3);
    }

    void settingsItemsDisabledDuringATransfer_data() {
        QTest::addColumn<int>("entries");
        QTest::newRow("a base") << 3;
        QTest::newRow("an empty base") << 0;
    }
    void settingsItemsDisabledDuringATransfer() {
        QFETCH(int, entries);
        MakeBase(state, entries);
        const auto w = Open();
        QCOMPARE(w->mnuContextMain[2]->menuAction()->isEnabled(), true);
        QCOMPARE(w->mnuContextMain[3]->menuAction()->isEnabled(), true);
        QCOMPARE(CloseProxyDialog(*w), 1);

        w->DownloadMode(true);
        QVERIFY(!w->mnuContextMain[2]->menuAction()->isEnabled());
        QTest::keyClick(w->cmdAdd, Qt::Key_F10);
        QCOMPARE(w->menuBar()->activeAction(), nullptr);
        w->DownloadMode(false);
        QVERIFY(w->mnuContextMain[2]->menuAction()->isEnabled());
    }

    void uploadFromTheClipboard_data() {
        QTest::addColumn<bool>("picture");
        QTest::newRow("a picture on the clipboard") << true;
        QTest::newRow("no picture on the clipboard") << false;
    }
    void uploadFromTheClipboard() {
        QFETCH(bool, picture);
        QVERIFY(QDir().mkpath(state.TempFolder));
        const auto cleanUp = qScopeGuard([this] {
            m_ui->clipboardPicture.clear();
            QFile::remove(UploadTasks::TaskListPath(state));
        });
        QImage image(5, 3, QImage::Format_RGB32);
        image.fill(QColor(10, 200, 30));
        if (picture) {
            QBuffer buffer(&m_ui->clipboardPicture);
            QVERIFY(buffer.open(QIODevice::WriteOnly));
            QVERIFY(image.save(&buffer, "PNG"));
        }
        const QStringList before = QDir(state.TempFolder).entryList(QDir::Files);
        const auto w = Open();
        QStringList listed;
        int windows = 0;
        if (picture) {
            WhenModalShows([&](QWidget* modal) {
                if (auto* upload = qobject_cast<frmUploadImages*>(modal)) {
                    ++windows;
                    for (qint32 i = 0; i < upload->Tasks.Count(); ++i)
                        listed << upload->Tasks.At(i).FullName;
                }
                modal->close();
            });
        }
        QAction* item = w->mnuContextAdd[6];
        QCOMPARE(item->text(), QStringLiteral("Закачать из буфера обмена"));
        item->trigger();

        QStringList written = QDir(state.TempFolder).entryList(QDir::Files);
        for (const QString& name : before)
            written.removeOne(name);
        if (!picture) {
            QCOMPARE(m_ui->Texts(), QStringList{QStringLiteral("В буфере обмена нет картинки.")});
            QCOMPARE(m_ui->boxes.front().style, outside::mb::OkOnly | outside::mb::Information);
            QVERIFY(written.isEmpty());
            return;
        }
        QVERIFY(m_ui->boxes.isEmpty());
        QCOMPARE(windows, 1);
        QCOMPARE(written.size(), 1);
        QVERIFY2(written.front().startsWith(QStringLiteral("Снимок ")) && written.front().endsWith(u".png"),
                 qPrintable(written.front()));
        const QString path = QDir(state.TempFolder).filePath(written.front());
        QCOMPARE(listed, QStringList{path});
        QImage decoded;
        QVERIFY(decoded.load(path, "PNG"));
        QCOMPARE(decoded.convertToFormat(QImage::Format_RGB32), image);
    }

    void proxyClosedWithoutChangesIsStillStored() {
        outside::SettingsStore().RemoveSetting(QStringLiteral("HTTP Proxy"), QStringLiteral("Type"));
        state.HttpProxy = std::make_shared<outside::ProxySettings>();
        state.HttpProxy->Host = QStringLiteral("proxy.example");
        const auto w = Open();
        QCOMPARE(CloseProxyDialog(*w), 1);
        QCOMPARE(Stored(QStringLiteral("HTTP Proxy"), QStringLiteral("Type")), QStringLiteral("0"));
        QCOMPARE(Stored(QStringLiteral("HTTP Proxy"), QStringLiteral("Host")),
                 QStringLiteral("proxy.example"));
    }

    // "Проверить" asks the proxy for Tarnlow's main host in the scheme that Tarnlow's settings name.
    void proxyCheckSpeaksTheSchemeOfTarnlow() {
        // The host hangs up at once: what the proxy was asked is all that counts.
        QTcpServer host;
        QVERIFY(ListenAndHangUp(host));
        TestProxy proxy(TestProxy::Kind::Http);
        QVERIFY(proxy.Listen());
        const QString mainHost = QStringLiteral("www.tarnlow.invalid:%1").arg(host.serverPort());
        outside::SettingsStore settings;
        settings.Write(outside::settings::MainHost, mainHost);
        settings.Write(outside::settings::TarnlowScheme, QStringLiteral("https"));
        const std::shared_ptr<outside::ProxySettings> before = state.HttpProxy;
        state.HttpProxy = std::make_shared<outside::ProxySettings>();
        state.HttpProxy->Type = outside::ProxySettings::Kind::Http;
        state.HttpProxy->Host = QStringLiteral("127.0.0.1");
        state.HttpProxy->Port = proxy.Port();
        const auto restore = qScopeGuard([this, before] {
            outside::SettingsStore store;
            store.Remove(outside::settings::MainHost);
            store.Remove(outside::settings::TarnlowScheme);
            state.HttpProxy = before;
            if (before)
                before->Save(outside::settings::ProxySection.toString(), true);
        });
        const auto w = Open();
        WhenModalShows([](QWidget* modal) {
            if (auto* dialog = qobject_cast<outside::ProxyDialog*>(modal))
                dialog->cmdCheck->click();
            modal->close();
        });
        w->mnuSettings[0]->trigger();
        QCOMPARE(proxy.Targets(), QList<QByteArray>{"CONNECT " + mainHost.toLatin1()});
    }

    // Each use opens a fresh modal dialog; closing the program right after stores what was entered.
    void dialogsFromTheMenuAndClosingStores() {
        const auto w = Open();
        QPointer<QWidget> first;
        WhenModalShows([&first](QWidget* modal) {
            auto* dialog = qobject_cast<frmLogin*>(modal);
            QVERIFY(dialog);
            first = dialog;
            // The password stays empty: the keyring is shared with the tests that run alongside.
            dialog->txtUserName->setText(QStringLiteral("Анна"));
            dialog->cmdOk->click();
        });
        state.LoginCookie = QStringLiteral("sid=held");
        w->mnuSettings[1]->trigger();
        QVERIFY(first.isNull());
        QCOMPARE(state.AccountLogin, QStringLiteral("Анна"));
        QVERIFY(state.LoginCookie.isEmpty());

        WhenModalShows([](QWidget* modal) {
            auto* dialog = qobject_cast<frmSettings*>(modal);
            QVERIFY(dialog);
            QTest::keyClick(dialog->txtTimeout, Qt::Key_Delete);
            Type(dialog->txtTimeout, QStringLiteral("7000"));
            QTest::keyClick(dialog->txtTimeout, Qt::Key_Return);
        });
        w->mnuSettings[2]->trigger();
        QCOMPARE(state.RequestTimeout, 7000);

        QVERIFY(w->close());
        QCOMPARE(Stored(QStringLiteral("HTTP"), QStringLiteral("Timeout")), QStringLiteral("7000"));
        QCOMPARE(Stored(QStringLiteral("Autorization"), QStringLiteral("Login")), QStringLiteral("Анна"));
        QVERIFY(m_ui->boxes.isEmpty());
    }

    // F1 hands the help text to the desktop through xdg-open, which here knows no desktop and opens
    // what it opens with the person's BROWSER. When nothing opens it, the program shows the text itself.
    void readMe_data() {
        QTest::addColumn<QString>("place"); // below the program's folder; empty: nowhere
        QTest::addColumn<QString>("browser");
        QTest::addColumn<bool>("opened");
        const QString records = QStringLiteral("touch %s.opened");
        const QString none = QStringLiteral("skellion-test-no-such-browser");
        QTest::newRow("beside the program") << "ReadMe.TXT" << records << true;
        QTest::newRow("in the installed data folder") << "../share/skellion/ReadMe.TXT" << records << true;
        QTest::newRow("beside the program, nothing on the desktop opens it") << "ReadMe.TXT" << none << false;
        QTest::newRow("nowhere") << "" << records << false;
    }
    void readMe() {
        QFETCH(QString, place);
        QFETCH(QString, browser);
        QFETCH(bool, opened);
        for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "XDG_CURRENT_DESKTOP", "DESKTOP_SESSION",
                                 "KDE_FULL_SESSION", "GNOME_DESKTOP_SESSION_ID"})
            qunsetenv(name);
        qputenv("BROWSER", browser.toUtf8());
        const QString folder = QCoreApplication::applicationDirPath();
        const QString path = QDir::cleanPath(folder + QLatin1Char('/') + place);
        const QByteArray text = "СПРАВКА\n=======\nЧто это такое\n";
        if (!place.isEmpty())
            PutFile(path, text);
        const auto removeFiles = qScopeGuard([&] {
            if (!place.isEmpty()) {
                QFile::remove(path);
                QFile::remove(path + QStringLiteral(".opened"));
            }
        });
        const auto w = Open();
        QTest::keyClick(w->lstPictures, Qt::Key_F1);
        if (place.isEmpty()) {
            QCOMPARE(m_ui->Texts(), QStringList{QStringLiteral("Не удаётся открыть файл ReadMe.TXT")});
            QCOMPARE(m_ui->boxes[0].style, outside::BoxStyle(16));
            QVERIFY(!w->findChild<outside::DesktopOpen*>());
            return;
        }
        auto* open = w->findChild<outside::DesktopOpen*>();
        QVERIFY(open);
        QSignalSpy ended(open, &outside::DesktopOpen::Ended);
        QVERIFY(ended.wait(60000));
        QCOMPARE(ended.at(0).at(0).toBool(), opened);
        QVERIFY(m_ui->boxes.isEmpty());
        QCOMPARE(QFile::exists(path + QStringLiteral(".opened")), opened);
        QPointer<outside::TextWindow> shown = w->findChild<outside::TextWindow*>();
        QCOMPARE(bool(shown), !opened);
        if (opened)
            return;
        QVERIFY(shown->isVisible());
        QVERIFY(!shown->isModal());
        QCOMPARE(shown->windowTitle(), QStringLiteral("Справка"));
        QCOMPARE(shown->txtText->toPlainText(), QString::fromUtf8(text));
        QVERIFY(shown->txtText->isReadOnly());
        QTest::keyClick(shown->txtText, Qt::Key_Escape);
        QTRY_VERIFY(!shown);
    }

    void aboutShowsTheNameTheVersionAndTheDescription() {
        QCOMPARE(outside::qsLoadResTextA(QStringLiteral("DESCRIPTION"), QStringLiteral("TEXT_DATABLOCK")),
                 Description);
        const auto w = Open();
        QString title;
        QString text;
        // The key click below returns only after the modal loop ends, so the locals captured by
        // reference are alive here and filled by the time they are compared. They are copied out
        // because the box is closed.
        WhenModalShows([&](QWidget* modal) {
            auto* box = qobject_cast<QMessageBox*>(modal);
            QVERIFY(box);
            title = box->windowTitle();
            text = box->text();
            box->close();
        });
        QTest::keyClick(w->lstPictures, Qt::Key_F1, Qt::ShiftModifier);
        QCOMPARE(title, QStringLiteral("О программе Skellion"));
        QVERIFY(text.contains(QStringLiteral("<h3>Skellion</h3>")));
        QVERIFY(text.contains(QStringLiteral("Версия ") + QCoreApplication::applicationVersion()));
        QVERIFY(text.contains(QStringLiteral("Файл синхронизации (.Sync) несёт всю базу")));
    }

    // By default Qt deselects a selected row on a click or Space with Ctrl held, which would leave
    // the list with no line. Row 1 must survive both, while Ctrl+click on row 2 must still move
    // the selection and the link.
    void ctrlClickKeepsTheLineSelected() {
        const auto w = Open();
        w->SelectLine(1);
        const QString code = w->txtDirectLink->text();
        // visualRect() gives viewport coordinates, so the click goes to viewport() and not to the
        // list itself.
        const QPoint centre = w->lstPictures->visualRect(w->lstPictures->model()->index(1, 0)).center();
        QTest::mouseClick(w->lstPictures->viewport(), Qt::LeftButton, Qt::ControlModifier, centre);
        QCOMPARE(w->ListIndex(), 1);
        QCOMPARE(w->txtDirectLink->text(), code);
        w->lstPictures->setFocus();
        QTest::keyClick(w->lstPictures, Qt::Key_Space, Qt::ControlModifier);
        QCOMPARE(w->ListIndex(), 1);
        const QPoint other = w->lstPictures->visualRect(w->lstPictures->model()->index(2, 0)).center();
        QTest::mouseClick(w->lstPictures->viewport(), Qt::LeftButton, Qt::ControlModifier, other);
        QCOMPARE(w->ListIndex(), 2);
        QCOMPARE(w->txtDirectLink->text(), QStringLiteral("http://i.tarnlow.example/p/2.jpg"));
    }

    // F10 opens the first menu; the arrows go from there to Справка at the right end, as from any menu.
    void keyboardReachesTheHelpMenu() {
        const auto w = Open();
        QMenuBar* bar = w->menuBar();
        QTest::keyClick(w->lstPictures, Qt::Key_F10);
        QCOMPARE(bar->activeAction(), w->mnuContextMain[0]->menuAction());
        // The next key is sent to the menu itself, so the test waits until it has popped up.
        QTRY_VERIFY(w->mnuContextMain[0]->isVisible());
        // Left from menu 0 wraps round to the last one, 3, and a second Left goes on to 2.
        QTest::keyClick(w->mnuContextMain[0], Qt::Key_Left);
        QCOMPARE(bar->activeAction(), w->mnuContextMain[3]->menuAction());
        QTRY_VERIFY(w->mnuContextMain[3]->isVisible());
        QTest::keyClick(w->mnuContextMain[3], Qt::Key_Left);
        QCOMPARE(bar->activeAction(), w->mnuContextMain[2]->menuAction());
        // The first Escape closes the open menu, the second takes the bar out of keyboard mode.
        QTest::keyClick(QApplication::activePopupWidget(), Qt::Key_Escape);
        QTest::keyClick(bar, Qt::Key_Escape);
    }
};

SKELLION_GUI_TEST_MAIN(tst_frmMainMenus)
#include "tst_frmMainMenus.moc"
