// SPDX-License-Identifier: GPL-3.0-or-later
#include <QApplication>

#include "platform/Application.h"
#include "prompts/UiPort.h"
#include "tests/support/TestMain.h"
#include "ui/common/WidgetUiPort.h"

#include <QClipboard>
#include <QMessageBox>
#include <QPushButton>
#include <QTimer>

#include <functional>

namespace {

// Runs look on the message box once it is shown, inside its own event loop.
void WhenBoxShows(const std::function<void(QMessageBox*)>& look) {
    QTimer::singleShot(0, [look] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        if (!box)
            qFatal("no message box is shown");
        look(box);
    });
}

QPushButton* ButtonWithText(QMessageBox* box, const QString& text) {
    for (QAbstractButton* button : box->buttons())
        if (button->text().remove(QLatin1Char('&')) == text)
            return qobject_cast<QPushButton*>(button);
    return nullptr;
}

} // namespace

class tst_WidgetUiPort : public QObject {
    Q_OBJECT

    outside::WidgetUiPort m_port;

private Q_SLOTS:
    void initTestCase() { QVERIFY(outside::InstallQtTranslations()); }

    void buttonsSpeakRussianInTheirOrder_data() {
        QTest::addColumn<int>("style");
        QTest::addColumn<QStringList>("texts");
        QTest::newRow("OK") << 16 << QStringList{QStringLiteral("OK")};
        QTest::newRow("Abort, Retry, Ignore")
            << 18
            << QStringList{QStringLiteral("Прервать"), QStringLiteral("Повторить"),
                           QStringLiteral("Пропустить")};
        QTest::newRow("Yes, No") << 36 << QStringList{QStringLiteral("Да"), QStringLiteral("Нет")};
        QTest::newRow("Retry, Cancel")
            << 21 << QStringList{QStringLiteral("Повторить"), QStringLiteral("Отмена")};
    }
    void buttonsSpeakRussianInTheirOrder() {
        QFETCH(int, style);
        QFETCH(QStringList, texts);
        QStringList shown;
        WhenBoxShows([&shown](QMessageBox* box) {
            QList<QAbstractButton*> buttons = box->buttons();
            std::sort(buttons.begin(), buttons.end(),
                      [](QAbstractButton* a, QAbstractButton* b) { return a->x() < b->x(); });
            for (QAbstractButton* button : buttons)
                shown << button->text().remove(QLatin1Char('&'));
            buttons.front()->click();
        });
        m_port.MessageBox(QStringLiteral("Текст"), outside::BoxStyle(style));
        QCOMPARE(shown, texts);
    }

    // Boxes without a cancel button stay open on Esc and on the frame's close button.
    void escDoesNothingWithoutACancelButton_data() {
        QTest::addColumn<int>("style");
        QTest::addColumn<QString>("press");
        QTest::addColumn<int>("answer");
        QTest::newRow("Abort, Retry, Ignore") << 18 << QStringLiteral("Повторить") << 4;
        QTest::newRow("Yes, No") << 36 << QStringLiteral("Нет") << 7;
    }
    void escDoesNothingWithoutACancelButton() {
        QFETCH(int, style);
        QFETCH(QString, press);
        QFETCH(int, answer);
        bool stayedOpen = false;
        WhenBoxShows([&](QMessageBox* box) {
            QTest::keyClick(box, Qt::Key_Escape);
            box->close();
            stayedOpen = box->isVisible();
            QPushButton* button = ButtonWithText(box, press);
            if (!button)
                qFatal("no such button");
            button->click();
        });
        QCOMPARE(m_port.MessageBox(QStringLiteral("Текст"), outside::BoxStyle(style)),
                 outside::BoxAnswer(answer));
        QVERIFY(stayedOpen);
    }

    void escCancelsWhereThereIsACancelButton() {
        WhenBoxShows([](QMessageBox* box) { QTest::keyClick(box, Qt::Key_Escape); });
        QCOMPARE(m_port.MessageBox(QStringLiteral("Текст"), outside::mb::RetryCancel | outside::mb::Critical),
                 outside::mb::Cancel);
    }

    void clipboardTakesTheText() {
        const QString text = QStringLiteral("[![кот.jpg](http://t.example/1.jpg)](http://i.example/1.jpg)");
        m_port.SetClipboardText(text);
        QCOMPARE(QApplication::clipboard()->text(), text);
        QCOMPARE(m_port.ClipboardText(), text);
    }
};

SKELLION_GUI_TEST_MAIN(tst_WidgetUiPort)
#include "tst_WidgetUiPort.moc"
