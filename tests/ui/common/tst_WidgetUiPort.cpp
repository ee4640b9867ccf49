// SPDX-License-Identifier: GPL-3.0-or-later
#include <QApplication>

#include "platform/Application.h"
#include "prompts/FileDialog.h"
#include "prompts/UiPort.h"
#include "tests/support/TestFiles.h"
#include "tests/support/TestMain.h"
#include "ui/common/WidgetUiPort.h"

#include <QBuffer>
#include <QClipboard>
#include <QFileDialog>
#include <QImage>
#include <QMessageBox>
#include <QMimeData>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTimer>
#include <QUrl>

#include <cstdlib>

#include <functional>

using skellion::test::PutFile;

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

    void openDialogTakesSeveralFiles() {
        QTemporaryDir folder;
        const QStringList files{folder.filePath(QStringLiteral("a.png")),
                                folder.filePath(QStringLiteral("б.png"))};
        for (const QString& file : files)
            QVERIFY(PutFile(file, "picture"));
        outside::FileDialog dialog;
        dialog.AllowMultiSelect = true;
        dialog.InitialFileName = files.at(0);
        QTimer::singleShot(0, [&folder] {
            auto* box = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
            if (!box)
                qFatal("no file dialog is shown");
            QCOMPARE(box->fileMode(), QFileDialog::ExistingFiles);
            box->setDirectory(folder.path());
            box->selectFile(QStringLiteral("\"a.png\" \"б.png\""));
            QMetaObject::invokeMethod(box, "accept");
        });
        QVERIFY(m_port.ShowFileDialog(dialog, false));
        QCOMPARE(dialog.FileNames, files);
        QCOMPARE(dialog.FileName, files.at(0));
    }

    void clipboardTakesTheText() {
        const QString text = QStringLiteral("[![кот.jpg](http://t.example/1.jpg)](http://i.example/1.jpg)");
        m_port.SetClipboardText(text);
        QCOMPARE(QApplication::clipboard()->text(), text);
        QCOMPARE(m_port.ClipboardText(), text);
    }

    void clipboardPictureComesAsPng_data() {
        QTest::addColumn<QString>("offer"); // "image", or the MIME type of the encoded bytes
        QTest::addColumn<int>("tolerance"); // how far a colour channel may be off
        QTest::newRow("image data") << QStringLiteral("image") << 0;
        QTest::newRow("PNG bytes only") << QStringLiteral("image/png") << 0;
        QTest::newRow("JPEG bytes only") << QStringLiteral("image/jpeg") << 8;
    }
    void clipboardPictureComesAsPng() {
        QFETCH(QString, offer);
        QFETCH(int, tolerance);
        QImage picture(32, 16, QImage::Format_RGB32);
        picture.fill(QColor(200, 40, 90));
        for (int x = 0; x < 16; ++x)
            for (int y = 0; y < 16; ++y)
                picture.setPixel(x, y, qRgb(20, 160, 240));
        if (offer == u"image") {
            QApplication::clipboard()->setImage(picture);
        } else {
            QByteArray bytes;
            QBuffer buffer(&bytes);
            QVERIFY(buffer.open(QIODevice::WriteOnly));
            QVERIFY(picture.save(&buffer, offer == u"image/png" ? "PNG" : "JPEG", 100));
            auto* data = new QMimeData;
            data->setData(offer, bytes);
            QApplication::clipboard()->setMimeData(data);
        }

        const QByteArray png = m_port.ClipboardPicturePng();
        QVERIFY(png.startsWith("\x89PNG\r\n\x1a\n"));
        QImage decoded;
        QVERIFY(decoded.loadFromData(png, "PNG"));
        QCOMPARE(decoded.size(), picture.size());
        for (int y = 0; y < picture.height(); ++y) {
            for (int x = 0; x < picture.width(); ++x) {
                // JPEG blurs the blocks on the edge between the colours.
                if (tolerance > 0 && x >= 8 && x < 24)
                    continue;
                const QRgb want = picture.pixel(x, y);
                const QRgb got = decoded.pixel(x, y);
                QVERIFY2(std::abs(qRed(want) - qRed(got)) <= tolerance &&
                             std::abs(qGreen(want) - qGreen(got)) <= tolerance &&
                             std::abs(qBlue(want) - qBlue(got)) <= tolerance,
                         qPrintable(QStringLiteral("pixel %1,%2").arg(x).arg(y)));
            }
        }
        QVERIFY(m_port.ClipboardFiles().isEmpty());
    }

    void clipboardWithoutAPictureGivesNone() {
        m_port.SetClipboardText(QStringLiteral("http://example.org/a.png"));
        QVERIFY(m_port.ClipboardPicturePng().isEmpty());
        QVERIFY(m_port.ClipboardFiles().isEmpty());
    }

    void clipboardListsLocalFiles() {
        auto* data = new QMimeData;
        data->setUrls({QUrl::fromLocalFile(QStringLiteral("/tmp/a b.png")),
                       QUrl::fromLocalFile(QStringLiteral("/tmp/c.jpg"))});
        QApplication::clipboard()->setMimeData(data);
        QCOMPARE(m_port.ClipboardFiles(),
                 (QStringList{QStringLiteral("/tmp/a b.png"), QStringLiteral("/tmp/c.jpg")}));
    }
};

SKELLION_GUI_TEST_MAIN(tst_WidgetUiPort)
#include "tst_WidgetUiPort.moc"
