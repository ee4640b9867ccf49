// SPDX-License-Identifier: GPL-3.0-or-later
#include <QApplication>
#include <QComboBox>

#include "linkbase/CLinks.h"
#include "network/HttpRequest.h"
#include "platform/SecretStore.h"
#include "platform/SettingsStore.h"
#include "settings/modSettings.h"
#include "state/ProgramState.h"
#include "state/modMain.h"
#include "tests/support/HostStandIn.h"
#include "tests/support/ScriptedUi.h"
#include "tests/support/TestFiles.h"
#include "tests/support/TestMain.h"
#include "ui/settings/frmLogin.h"
#include "ui/settings/frmSettings.h"
#include "upload/modTarnlowUpload.h"

#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>
#include <QTemporaryDir>

using skellion::test::HostStandIn;
using skellion::test::ScriptedUi;
using skellion::test::WriteFile;

namespace {

const QString NotANumber = QStringLiteral("Введено неправильное значение таймаута.");
const QString BelowMinimum =
    QStringLiteral("Введено неправильное значение таймаута. Оно не должно быть меньше 1000 мс.");

const QByteArray Accepted =
    "<?xml version=\"1.0\"?><links><image_link>http://i.tarnlow.example/p.png</image_link>"
    "<thumb_link>http://t.tarnlow.example/p.png</thumb_link>"
    "<ad_link>http://www.tarnlow.example/p</ad_link><image_name>p.png</image_name></links>";

class Quiet : public outside::IHTTPRequestCallback {
public:
    void BlockSent(const QByteArray&, qint64, qint64, bool&) override {}
    void BlockReceived(const QByteArray&, const QByteArray&, qint64, qint64, bool&) override {}
};

// Types text into the focused box as the person would: the selected text is replaced.
void Type(QWidget* box, const QString& text) {
    for (const QChar c : text)
        QTest::sendKeyEvent(QTest::Click, box, Qt::Key_unknown, QString(c), Qt::NoModifier);
}

// The next widget that Tab moves to.
QWidget* NextTabStop(QWidget* widget) {
    QWidget* next = widget->nextInFocusChain();
    while (next != widget && !(next->focusPolicy() & Qt::TabFocus))
        next = next->nextInFocusChain();
    return next;
}

template <typename Dialog> void Show(Dialog& dialog) {
    dialog.show();
    dialog.activateWindow();
    if (!QTest::qWaitForWindowActive(&dialog))
        qFatal("the dialog did not become active");
}

} // namespace

class tst_frmSettings : public QObject {
    Q_OBJECT

    ProgramState state;

    std::unique_ptr<ScriptedUi> m_ui;
    QTemporaryDir m_temp;

private Q_SLOTS:
    void init() {
        m_ui = std::make_unique<ScriptedUi>(state);
        state.RequestTimeout = 180000;
        state.AccountLogin.clear();
        state.AccountPassword.clear();
        state.LoginCookie.clear();
    }
    void cleanup() { m_ui.reset(); }

    void settingsLayout() {
        state.RequestTimeout = 4321;
        frmSettings dialog(state);
        QCOMPARE(dialog.windowTitle(), QStringLiteral("Настройки"));
        QCOMPARE(dialog.size(), QSize(305, 105));
        QVERIFY(!(dialog.windowFlags() & (Qt::WindowMinimizeButtonHint | Qt::WindowMaximizeButtonHint)));
        QCOMPARE(dialog.lblTag[1]->text(), QStringLiteral("Таймаут (мс):"));
        QCOMPARE(dialog.lblTag[1]->pos(), QPoint(12, 11));
        QCOMPARE(dialog.txtTimeout->geometry(), QRect(100, 8, 193, 21));
        QCOMPARE(dialog.lblTag[2]->text(), QStringLiteral("После закачки:"));
        QCOMPARE(dialog.cboCopyAfterUpload->geometry(), QRect(100, 40, 193, 21));
        QCOMPARE(dialog.cmdOk->geometry(), QRect(124, 72, 81, 25));
        QCOMPARE(dialog.cmdCancel->geometry(), QRect(212, 72, 81, 25));
        QCOMPARE(dialog.cmdOk->text(), QStringLiteral("Ok"));
        QCOMPARE(dialog.cmdCancel->text(), QStringLiteral("Отмена"));
        QVERIFY(dialog.cmdOk->isDefault());
        QCOMPARE(dialog.txtTimeout->text(), QStringLiteral("4321"));
        QCOMPARE(NextTabStop(dialog.txtTimeout), dialog.cboCopyAfterUpload);
        QCOMPARE(NextTabStop(dialog.cboCopyAfterUpload), dialog.cmdOk);
        QCOMPARE(NextTabStop(dialog.cmdOk), dialog.cmdCancel);
        QVERIFY(dialog.shpBack->geometry().contains(dialog.txtTimeout->geometry()));
        QVERIFY(dialog.shpBack->geometry().contains(dialog.cboCopyAfterUpload->geometry()));
        // Centred on the screen.
        const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
        QVERIFY(qAbs(dialog.geometry().center().x() - screen.center().x()) <= 1);
        QVERIFY(qAbs(dialog.geometry().center().y() - screen.center().y()) <= 1);
        // No window icon: the one it has shows nothing.
        const QImage icon = dialog.windowIcon().pixmap(16, 16).toImage();
        QVERIFY(!icon.isNull());
        QCOMPARE(qAlpha(icon.pixel(8, 8)), 0);

        Show(dialog);
        QCOMPARE(QApplication::focusWidget(), dialog.txtTimeout);
        QCOMPARE(dialog.txtTimeout->selectedText(), QStringLiteral("4321"));
    }

    void loginLayout() {
        state.AccountLogin = QStringLiteral("Пользователь");
        state.AccountPassword = QStringLiteral("секрет");
        frmLogin dialog(state);
        QCOMPARE(dialog.windowTitle(), QStringLiteral("Параметры авторизации"));
        QCOMPARE(dialog.size(), QSize(305, 101));
        QCOMPARE(dialog.lblTag[1]->text(), QStringLiteral("Пользователь:"));
        QCOMPARE(dialog.lblTag[1]->pos(), QPoint(12, 11));
        QCOMPARE(dialog.lblTag[3]->text(), QStringLiteral("Пароль:"));
        QCOMPARE(dialog.lblTag[3]->pos(), QPoint(12, 39));
        QCOMPARE(dialog.txtUserName->geometry(), QRect(104, 8, 189, 21));
        QCOMPARE(dialog.txtPassword->geometry(), QRect(104, 36, 189, 21));
        QCOMPARE(dialog.cmdOk->geometry(), QRect(124, 68, 81, 25));
        QCOMPARE(dialog.cmdCancel->geometry(), QRect(212, 68, 81, 25));
        QCOMPARE(dialog.txtUserName->toolTip(),
                 QStringLiteral("Имя пользователя, под которым нужно автоматически входить в систему."));
        QCOMPARE(dialog.txtUserName->text(), QStringLiteral("Пользователь"));
        QCOMPARE(dialog.txtPassword->text(), QStringLiteral("секрет"));
        QCOMPARE(dialog.txtPassword->displayText(), QStringLiteral("******"));
        QCOMPARE(NextTabStop(dialog.txtUserName), dialog.txtPassword);
        QCOMPARE(NextTabStop(dialog.txtPassword), dialog.cmdOk);
        QCOMPARE(NextTabStop(dialog.cmdOk), dialog.cmdCancel);

        Show(dialog);
        QCOMPARE(QApplication::focusWidget(), dialog.txtUserName);
        QTest::keyClick(dialog.txtUserName, Qt::Key_Tab);
        QCOMPARE(QApplication::focusWidget(), dialog.txtPassword);
        QCOMPARE(dialog.txtPassword->selectedText(), QStringLiteral("секрет"));
    }

    void timeout_data() {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("message"); // empty: accepted
        QTest::addColumn<qint32>("timeout");
        QTest::newRow("1000 is accepted") << "1000" << QString() << 1000;
        QTest::newRow("999") << "999" << BelowMinimum << 180000;
        QTest::newRow("0") << "0" << BelowMinimum << 180000;
        QTest::newRow("-5") << "-5" << BelowMinimum << 180000;
        QTest::newRow("empty") << "" << NotANumber << 180000;
        QTest::newRow("letters") << "долго" << NotANumber << 180000;
        QTest::newRow("above the 32-bit range") << "4294967296" << NotANumber << 180000;
        QTest::newRow("a fraction rounds") << "2500,5" << QString() << 2500;
    }
    void timeout() {
        QFETCH(QString, typed);
        QFETCH(QString, message);
        QFETCH(qint32, timeout);
        frmSettings dialog(state);
        Show(dialog);
        QTest::keyClick(dialog.txtTimeout, Qt::Key_Delete);
        Type(dialog.txtTimeout, typed);
        QTest::keyClick(dialog.txtTimeout, Qt::Key_Return);
        QCOMPARE(state.RequestTimeout, timeout);
        if (message.isEmpty()) {
            QVERIFY(m_ui->boxes.isEmpty());
            QCOMPARE(dialog.result(), int(QDialog::Accepted));
            QVERIFY(!dialog.isVisible());
            return;
        }
        QCOMPARE(m_ui->Texts(), QStringList{message});
        QCOMPARE(m_ui->boxes[0].style, outside::BoxStyle(16));
        QVERIFY(dialog.isVisible());
        QCOMPARE(QApplication::focusWidget(), dialog.txtTimeout);
        QCOMPARE(dialog.txtTimeout->selectedText(), typed);
        // Typing replaces the wrong text; Cancel then leaves the timeout as it was.
        Type(dialog.txtTimeout, QStringLiteral("5000"));
        QCOMPARE(dialog.txtTimeout->text(), QStringLiteral("5000"));
        QTest::mouseClick(dialog.cmdCancel, Qt::LeftButton);
        QVERIFY(!dialog.isVisible());
        QCOMPARE(dialog.result(), int(QDialog::Rejected));
        QCOMPARE(state.RequestTimeout, 180000);
    }

    // The choice of what an upload copies shows the state's and comes back into it with Ok only.
    void copyAfterUploadChoice_data() {
        QTest::addColumn<bool>("ok");
        QTest::newRow("Ok takes the choice") << true;
        QTest::newRow("Cancel leaves the state") << false;
    }
    void copyAfterUploadChoice() {
        QFETCH(bool, ok);
        state.CopyAfterUpload = UploadCopy::ForumCode;
        frmSettings dialog(state);
        QCOMPARE(dialog.cboCopyAfterUpload->count(), 5);
        QCOMPARE(dialog.cboCopyAfterUpload->currentText(), QStringLiteral("копировать код для форума"));
        QCOMPARE(dialog.cboCopyAfterUpload->itemText(0), QStringLiteral("ничего не копировать"));
        QCOMPARE(dialog.cboCopyAfterUpload->itemText(4), QStringLiteral("копировать код Markdown"));
        Show(dialog);
        dialog.cboCopyAfterUpload->setFocus();
        QTest::keyClick(dialog.cboCopyAfterUpload, Qt::Key_End);
        QTest::mouseClick(ok ? dialog.cmdOk : dialog.cmdCancel, Qt::LeftButton);
        QCOMPARE(state.CopyAfterUpload, ok ? UploadCopy::Markdown : UploadCopy::ForumCode);
        state.CopyAfterUpload = UploadCopy::Nothing;
    }

    void escCancels() {
        state.AccountLogin = QStringLiteral("user");
        frmLogin dialog(state);
        Show(dialog);
        Type(dialog.txtUserName, QStringLiteral("другой"));
        QTest::keyClick(dialog.txtUserName, Qt::Key_Escape);
        QVERIFY(!dialog.isVisible());
        QCOMPARE(state.AccountLogin, QStringLiteral("user"));
    }

    void loginTakesTheTextsAsTyped() {
        state.AccountLogin = QStringLiteral("user");
        frmLogin dialog(state);
        Show(dialog);
        Type(dialog.txtUserName, QStringLiteral(" Анна "));
        QTest::keyClick(dialog.txtUserName, Qt::Key_Tab);
        Type(dialog.txtPassword, QStringLiteral("пароль 1"));
        QTest::keyClick(dialog.txtPassword, Qt::Key_Return);
        QCOMPARE(state.AccountLogin, QStringLiteral(" Анна "));
        QCOMPARE(state.AccountPassword, QStringLiteral("пароль 1"));
    }

    // The next upload after Ok: logs in again with unchanged credentials; goes without a login after
    // both boxes were emptied, also once the empty credentials were stored and read back.
    void nextUploadAfterOk_data() {
        QTest::addColumn<bool>("empty");
        QTest::addColumn<int>("logins");
        QTest::newRow("Ok without changes logs in again") << false << 1;
        QTest::newRow("empty credentials upload without a login") << true << 0;
    }
    void nextUploadAfterOk() {
        QFETCH(bool, empty);
        QFETCH(int, logins);
        HostStandIn host;
        QVERIFY(host.Listen());
        host.SetDefault("/index.php", HostStandIn::Ok(Accepted));
        host.SetDefault("/auth.php", HostStandIn::Ok("OK", "text/plain").With("Set-Cookie", "sid=new"));
        outside::SettingsStore settings;
        settings.WriteSetting(QStringLiteral("Tarnlow"), QStringLiteral("MainHost"), 0, host.HostName());
        settings.WriteSetting(QStringLiteral("Tarnlow"), QStringLiteral("AccountHost"), 0, host.HostName());
        state.TempFolder = m_temp.filePath(QStringLiteral("debug"));
        QVERIFY(QDir().mkpath(state.TempFolder));
        state.RequestTimeout = 5000;
        state.HttpProxy = nullptr;
        state.AccountLogin = QStringLiteral("user");
        state.AccountPassword = QStringLiteral("pass");
        state.LoginCookie = QStringLiteral("sid=old");

        frmLogin dialog(state);
        Show(dialog);
        if (empty) {
            QTest::keyClick(dialog.txtUserName, Qt::Key_Delete);
            QTest::keyClick(dialog.txtUserName, Qt::Key_Tab);
            QTest::keyClick(dialog.txtPassword, Qt::Key_Delete);
        }
        QTest::mouseClick(dialog.cmdOk, Qt::LeftButton);
        QVERIFY(state.LoginCookie.isEmpty());
        if (empty) {
            QCOMPARE(state.AccountLogin, QString());
            QCOMPARE(state.AccountPassword, QString());
            // Read back from the settings only: the keyring is shared with the tests that run alongside.
            modSettings::SaveAccount(state);
            QCOMPARE(outside::SettingsStore()
                         .ReadSetting(QStringLiteral("Autorization"), QStringLiteral("Login"), 0,
                                      QStringLiteral("x"))
                         .toString(),
                     QString());
        }

        const QString picture = m_temp.filePath(QStringLiteral("p.png"));
        QVERIFY(WriteFile(picture, "\x89PNG\r\n\x1a\n0123456789"));
        Quiet callback;
        CLinks links;
        QVERIFY(modTarnlowUpload::UploadTask(state, callback, picture, QStringLiteral("image/png"),
                                             state.AccountLogin, state.AccountPassword, 0, links));
        QCOMPARE(host.RequestsFor("/auth.php").size(), logins);
        const QList<HostStandIn::Request> uploads = host.RequestsFor("/index.php");
        QCOMPARE(uploads.size(), 1);
        QCOMPARE(uploads[0].Header("Cookie"), logins ? QByteArray("sid=new") : QByteArray());
        QVERIFY(m_ui->boxes.isEmpty());
    }
};

SKELLION_GUI_TEST_MAIN(tst_frmSettings)
#include "tst_frmSettings.moc"
