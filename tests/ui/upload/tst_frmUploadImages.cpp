// SPDX-License-Identifier: GPL-3.0-or-later
#include <QApplication>

#include "state/ProgramState.h"
#include "ui/upload/frmUploadImages.h"

#include "linkbase/CLinks.h"
#include "platform/SettingsStore.h"
#include "platform/SingleInstanceGuard.h"
#include "program/Startup.h"
#include "tests/support/HostStandIn.h"
#include "tests/support/ScriptedUi.h"
#include "tests/support/SecretService.h"
#include "tests/support/TestFiles.h"
#include "tests/support/TestMain.h"
#include "tests/ui/ImportAnswers.h"
#include "tests/ui/upload/UploadWindowGround.h"
#include "ui/main/frmMain.h"
#include "upload/CustomUploaders.h"
#include "upload/Destinations.h"
#include "upload/modTarnlowUpload.h"

#include <QBuffer>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHeaderView>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QMenu>
#include <QMimeData>
#include <QPushButton>
#include <QStatusBar>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>
#include <QTreeWidget>
#include <QUrl>

using skellion::test::HostStandIn;
using skellion::test::ImportAnswer;
using skellion::test::SampleUploader;
using skellion::test::TarnlowAnswer;
using skellion::test::WriteFile;

namespace {

QStringList Items(const QComboBox& box) {
    QStringList texts;
    for (int i = 0; i < box.count(); ++i)
        texts << box.itemText(i);
    return texts;
}

QStringList Column(const QTreeWidget& list, int column) {
    QStringList texts;
    for (int i = 0; i < list.topLevelItemCount(); ++i)
        texts << list.topLevelItem(i)->text(column);
    return texts;
}

void Key(QWidget* target, Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
    QKeyEvent press(QEvent::KeyPress, key, modifiers);
    QApplication::sendEvent(target, &press);
}

} // namespace

class tst_frmUploadImages : public QObject, protected skellion::test::UploadWindowGround {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase() { MakeFolders(); }

    void init() {
        QFile::remove(state.LinksXmlPath);
        QFile::remove(frmUploadImages(state).Tasks.TaskListPath(state));
        outside::SettingsStore().RemoveSetting(QStringLiteral("Column Widths"), QStringLiteral("Tasks List"));
        QVERIFY(StartUploadGround());
        outside::SettingsStore settings;
        settings.WriteSetting(QStringLiteral("Tarnlow"), QStringLiteral("Domain"), 0,
                              QStringLiteral("pics.example"));
        for (const QString& name : CustomUploaders::Names(state))
            QVERIFY(CustomUploaders::Remove(state, name));
        settings.RemoveSetting(QStringLiteral("Upload"), QStringLiteral("Destination"));
    }

    void cleanup() { EndUploadGround(); }

    void destinationSelectorRemembersTheChoice() {
        SKELLION_NEED_SECRET_SERVICE();
        outside::Result result;
        const std::optional<CustomUploaders::Imported> imported =
            CustomUploaders::Read(SampleUploader(QStringLiteral("Кошки")), result);
        QVERIFY(imported);
        QVERIFY(CustomUploaders::Add(state, *imported));
        {
            frmUploadImages window(state);
            window.show();
            QCOMPARE(Items(*window.cboDestination),
                     (QStringList{QStringLiteral("Tarnlow"), QStringLiteral("Кошки")}));
            QCOMPARE(window.cboDestination->currentText(), QStringLiteral("Tarnlow"));
            QCOMPARE(window.tbButtons[4]->whatsThis(), QStringLiteral("Закачивает картинки на pics.example"));
            // In the toolbar itself, not behind its extension button.
            QVERIFY(window.cboDestination->isVisible());
            QVERIFY(window.tbMain->rect().contains(window.cboDestination->geometry()));
            // With the keyboard, as the person chooses: F4 opens the list.
            window.lvTasks->setFocus();
            Key(window.lvTasks, Qt::Key_F4);
            QCOMPARE(window.focusWidget(), window.cboDestination);
            window.cboDestination->hidePopup();
            QTest::keyClick(window.cboDestination, Qt::Key_Down);
            QCOMPARE(window.cboDestination->currentText(), QStringLiteral("Кошки"));
            QCOMPARE(window.windowTitle(), QStringLiteral("Загрузка на Кошки"));
            QCOMPARE(window.tbButtons[4]->whatsThis(), QStringLiteral("Закачивает картинки на Кошки"));
            QCOMPARE(Destinations::Chosen(state), QStringLiteral("Кошки"));
            QTest::keyClick(window.cboDestination, Qt::Key_Up);
            QCOMPARE(window.tbButtons[4]->whatsThis(), QStringLiteral("Закачивает картинки на pics.example"));
            QTest::keyClick(window.cboDestination, Qt::Key_Down);
        }
        frmUploadImages again(state);
        QCOMPARE(again.cboDestination->currentText(), QStringLiteral("Кошки"));
        QCOMPARE(again.windowTitle(), QStringLiteral("Загрузка на Кошки"));
        QCOMPARE(again.tbButtons[4]->whatsThis(), QStringLiteral("Закачивает картинки на Кошки"));

        // A destination that went is no longer chosen.
        QVERIFY(CustomUploaders::Remove(state, QStringLiteral("Кошки")));
        frmUploadImages without(state);
        QCOMPARE(Items(*without.cboDestination), QStringList{QStringLiteral("Tarnlow")});
        QCOMPARE(without.windowTitle(), QStringLiteral("Загрузка на Tarnlow"));
        QCOMPARE(without.tbButtons[4]->whatsThis(), QStringLiteral("Закачивает картинки на pics.example"));
    }

    void dropOfACustomUploaderFileImportsIt_data() {
        QTest::addColumn<bool>("agree");
        QTest::newRow("the person adds it") << true;
        QTest::newRow("the person cancels") << false;
    }

    void dropOfACustomUploaderFileImportsIt() {
        SKELLION_NEED_SECRET_SERVICE();
        QFETCH(bool, agree);
        const QString uploader = QDir(pictures).filePath(QStringLiteral("Кошки.SXCU"));
        WriteFile(uploader, SampleUploader(QStringLiteral("Кошки")));
        frmUploadImages window(state);
        window.show();
        QMimeData files;
        files.setUrls({QUrl::fromLocalFile(uploader), QUrl::fromLocalFile(Picture(QStringLiteral("1.png")))});
        QWidget* viewport = window.lvTasks->viewport();
        QDragEnterEvent enter(QPoint(5, 5), Qt::CopyAction, &files, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(viewport, &enter);
        QVERIFY(enter.isAccepted());
        ImportAnswer answer(
            [agree](UploaderImportDialog& import) { (agree ? import.cmdAdd : import.cmdCancel)->click(); });
        QDropEvent drop(QPointF(5, 5), Qt::CopyAction, &files, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(viewport, &drop);
        // The picture is a task at once; the file of the host is no task, and is asked about once the
        // drop is over.
        QCOMPARE(Column(*window.lvTasks, frmUploadImages::ColName), QStringList{QStringLiteral("1.png")});
        QTRY_VERIFY(answer.Shown());
        QVERIFY(ui->boxes.isEmpty());
        if (agree) {
            QTRY_COMPARE(Items(*window.cboDestination),
                         (QStringList{QStringLiteral("Tarnlow"), QStringLiteral("Кошки")}));
            QCOMPARE(window.cboDestination->currentText(), QStringLiteral("Кошки"));
            QCOMPARE(window.tbButtons[4]->whatsThis(), QStringLiteral("Закачивает картинки на Кошки"));
            QCOMPARE(Destinations::Chosen(state), QStringLiteral("Кошки"));
        } else {
            QCOMPARE(Items(*window.cboDestination), QStringList{QStringLiteral("Tarnlow")});
            QCOMPARE(Destinations::Chosen(state), QStringLiteral("Tarnlow"));
        }
    }

    void windowAsLaidOut() {
        frmUploadImages window(state);
        QCOMPARE(window.windowTitle(), QStringLiteral("Загрузка на Tarnlow"));
        QCOMPARE(window.size(), QSize(529, 349));
        QCOMPARE(window.lvTasks->geometry(), QRect(0, 30, 529, 297));
        QCOMPARE(Column(*window.lvTasks, 0), QStringList());
        const QStringList headings{QStringLiteral("Имя файла"), QStringLiteral("Размер"),
                                   QStringLiteral("MIME тип"), QStringLiteral("Флаги"),
                                   QStringLiteral("Полное имя файла")};
        const int widths[] = {188, 72, 94, 48, 600};
        for (int i = 0; i < 5; ++i) {
            QCOMPARE(window.lvTasks->headerItem()->text(i), headings.at(i));
            QCOMPARE(window.lvTasks->columnWidth(i), widths[i]);
        }
        const QStringList captions{QString(), QStringLiteral("Добавить"), QStringLiteral("Удалить"),
                                   QString(), QStringLiteral("Закачать"), QStringLiteral("Остановить")};
        const QStringList tooltips{
            QString(), QStringLiteral("Добавить (Ins)"), QStringLiteral("Удалить (Del)"),
            QString(), QStringLiteral("Закачать (F5)"),  QStringLiteral("Остановить (Esc)")};
        for (int i = 1; i <= 5; ++i) {
            QCOMPARE(window.tbButtons[i]->text(), captions.at(i));
            if (i != 3) {
                QCOMPARE(window.tbButtons[i]->toolTip(), tooltips.at(i));
                QVERIFY(!window.tbButtons[i]->icon().isNull());
            }
        }
        QVERIFY(window.tbButtons[3]->isSeparator());
        QCOMPARE(window.tbButtons[4]->whatsThis(), QStringLiteral("Закачивает картинки на pics.example"));
        QVERIFY(!window.tbButtons[5]->isEnabled());
        QCOMPARE(window.mnuAddItems[1]->text(), QStringLiteral("Адрес картинки\tCtrl+Ins"));
        QCOMPARE(window.mnuAddItems[3]->text(), QStringLiteral("Снимок экрана..."));
        // The picture of the screen stands beside the buttons that fill the list, before the separator.
        const QList<QAction*> buttons = window.tbMain->actions();
        QCOMPARE(buttons.indexOf(window.tbScreen), buttons.indexOf(window.tbButtons[2]) + 1);
        QCOMPARE(window.tbScreen->text(), QStringLiteral("Снимок"));
        QCOMPARE(window.tbScreen->toolTip(), QStringLiteral("Снимок экрана..."));
        QVERIFY(!window.tbScreen->icon().isNull());
        // Every button fits the window's width: none goes behind the toolbar's extension.
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        for (QAction* button : buttons) {
            QVERIFY(window.tbMain->widgetForAction(button)->isVisible());
            QVERIFY(window.tbMain->widgetForAction(button)->geometry().right() < window.width());
        }
        auto* add = qobject_cast<QToolButton*>(window.tbMain->widgetForAction(window.tbButtons[1]));
        QVERIFY(add);
        QCOMPARE(add->popupMode(), QToolButton::MenuButtonPopup);
    }

    void pasteKeysTakeAClipboardPicture_data() {
        QTest::addColumn<int>("key");
        QTest::addColumn<int>("modifiers");
        QTest::newRow("Shift+Ins") << int(Qt::Key_Insert) << int(Qt::ShiftModifier);
        QTest::newRow("Ctrl+V") << int(Qt::Key_V) << int(Qt::ControlModifier);
    }
    void pasteKeysTakeAClipboardPicture() {
        QFETCH(int, key);
        QFETCH(int, modifiers);
        QVERIFY(QDir().mkpath(state.TempFolder));
        QImage image(4, 2, QImage::Format_RGB32);
        image.fill(QColor(90, 10, 250));
        QBuffer buffer(&ui->clipboardPicture);
        QVERIFY(buffer.open(QIODevice::WriteOnly));
        QVERIFY(image.save(&buffer, "PNG"));
        frmUploadImages window(state);
        window.show();
        window.lvTasks->setFocus();
        Key(window.lvTasks, Qt::Key(key), Qt::KeyboardModifiers(modifiers));
        QCOMPARE(window.lvTasks->topLevelItemCount(), 1);
        const QString path = window.lvTasks->topLevelItem(0)->text(frmUploadImages::ColFullName);
        QCOMPARE(QFileInfo(path).absolutePath(), QFileInfo(state.TempFolder).absoluteFilePath());
        QVERIFY2(QFileInfo(path).fileName().startsWith(QStringLiteral("Снимок ")), qPrintable(path));
        QImage decoded;
        QVERIFY(decoded.load(path, "PNG"));
        QCOMPARE(decoded.convertToFormat(QImage::Format_RGB32), image);
        ui->clipboardPicture.clear();
    }

    void keysOfTheWindowAndTheList() {
        ui->fileNames = {Picture(QStringLiteral("a.png"))};
        ui->inputs = {QStringLiteral("http://web.example/b.jpg")};
        ui->clipboard = QStringLiteral("http://web.example/c.gif");
        frmUploadImages window(state);
        window.show();
        window.lvTasks->setFocus();
        Key(window.lvTasks, Qt::Key_Insert);
        Key(window.lvTasks, Qt::Key_Insert, Qt::ControlModifier);
        Key(window.lvTasks, Qt::Key_Insert, Qt::ShiftModifier);
        QCOMPARE(Column(*window.lvTasks, frmUploadImages::ColName),
                 (QStringList{QStringLiteral("a.png"), QStringLiteral("/b.jpg"), QStringLiteral("/c.gif")}));
        Key(window.lvTasks, Qt::Key_P);
        Key(window.lvTasks, Qt::Key_B);
        QCOMPARE(window.lvTasks->topLevelItem(2)->text(frmUploadImages::ColFlags), QStringLiteral("PB"));
        QCOMPARE(window.lvTasks->topLevelItem(2)->data(frmUploadImages::ColFlags, Qt::UserRole).toInt(), 3);
        window.lvTasks->setCurrentItem(window.lvTasks->topLevelItem(0));
        Key(window.lvTasks, Qt::Key_Delete);
        QCOMPARE(window.lvTasks->topLevelItemCount(), 2);
        QCOMPARE(window.lvTasks->currentItem()->text(frmUploadImages::ColName), QStringLiteral("/b.jpg"));
    }

    void dropsOfFileLists() {
        frmUploadImages window(state);
        window.show();
        QWidget* viewport = window.lvTasks->viewport();
        QMimeData text;
        text.setText(QStringLiteral("http://web.example/a.png"));
        QDragEnterEvent refused(QPoint(5, 5), Qt::CopyAction, &text, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(viewport, &refused);
        QVERIFY(!refused.isAccepted());

        QMimeData files;
        files.setUrls({QUrl::fromLocalFile(Picture(QStringLiteral("1.png"))),
                       QUrl::fromLocalFile(Picture(QStringLiteral("notes.txt"))),
                       QUrl::fromLocalFile(Picture(QStringLiteral("2.jpg")))});
        QDragEnterEvent enter(QPoint(5, 5), Qt::CopyAction | Qt::MoveAction, &files, Qt::LeftButton,
                              Qt::NoModifier);
        QApplication::sendEvent(viewport, &enter);
        QVERIFY(enter.isAccepted());
        QCOMPARE(enter.dropAction(), Qt::CopyAction);
        QDropEvent drop(QPointF(5, 5), Qt::CopyAction | Qt::MoveAction, &files, Qt::LeftButton,
                        Qt::NoModifier);
        QApplication::sendEvent(viewport, &drop);
        QCOMPARE(Column(*window.lvTasks, frmUploadImages::ColName),
                 (QStringList{QStringLiteral("1.png"), QStringLiteral("2.jpg")}));
        QCOMPARE(ui->boxes.size(), 1);
    }

    void escStopsTheRunAndThenClosesTheWindow() {
        HostStandIn::Answer slow = HostStandIn::Ok(TarnlowAnswer(1));
        slow.delayMs = 30000;
        host->Enqueue("/index.php", slow);
        frmUploadImages window(state);
        window.show();
        window.AddTaskFiles({Picture(QStringLiteral("1.png"))});
        // Seen by the run as it lets window events run: a close is refused, Esc stops.
        QCoreApplication::postEvent(&window, new QCloseEvent);
        QCoreApplication::postEvent(&window, new QKeyEvent(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier));
        Key(&window, Qt::Key_F5);
        QVERIFY(window.isVisible());
        QCOMPARE(window.sbMain->currentMessage(), QStringLiteral("Загрузка картинок завершена с ошибками"));
        QCOMPARE(window.lvTasks->topLevelItemCount(), 1);
        QVERIFY(window.lvTasks->isEnabled());
        QVERIFY(!window.tbButtons[5]->isEnabled());
        Key(&window, Qt::Key_Escape);
        QVERIFY(!window.isVisible());
        QVERIFY(QFile::exists(window.Tasks.TaskListPath(state)));
    }

    void columnWidthsComeBack() {
        {
            frmUploadImages window(state);
            window.show();
            window.lvTasks->setColumnWidth(0, 250);
            window.lvTasks->setColumnWidth(4, 321);
            window.close();
        }
        frmUploadImages window(state);
        QCOMPARE(window.lvTasks->columnWidth(0), 250);
        QCOMPARE(window.lvTasks->columnWidth(1), 72);
        QCOMPARE(window.lvTasks->columnWidth(4), 321);
    }

    void secondStartAddsItsPicturesToTheOpenWindow() {
        const QString id = QLatin1String(outside::ApplicationIdentifier);
        outside::SingleInstanceGuard first;
        QVERIFY(first.CheckInstance(id));
        state.BaseLinks->AddEntry(QStringLiteral("a.image_link"), QStringLiteral("http://i.example/a.png"));
        state.BaseLinks->AddEntry(QStringLiteral("a.image_name"), QStringLiteral("a.png"));
        frmMain main(state);
        main.show();
        connect(&first, &outside::SingleInstanceGuard::ActivationRequested, &main,
                [&main](const QStringList& files) { main.UploadImages(files); });
        const QStringList two{Picture(QStringLiteral("x.png")), Picture(QStringLiteral("y.gif"))};
        qint32 seen = -1;
        QTimer::singleShot(0, &main, [&] {
            QVERIFY(main.UploadWindow);
            outside::SingleInstanceGuard second;
            second.Arguments = two;
            QVERIFY(!second.CheckInstance(id));
            QTRY_COMPARE(main.UploadWindow->Tasks.Count(), 3);
            seen = main.UploadWindow->Tasks.Count();
            main.UploadWindow->close();
        });
        main.UploadImages({Picture(QStringLiteral("w.png"))});
        QCOMPARE(seen, 3);
        QVERIFY(!main.UploadWindow);
        // Nothing was uploaded: the main list is as it was.
        QCOMPARE(main.lstPictures->model()->rowCount(), 1);
        QCOMPARE(main.lstPictures->currentIndex().row(), 0);
    }

    void picturesThatComeDuringADownloadWaitForItsEnd() {
        frmMain main(state);
        main.show();
        main.DownloadMode(true);
        main.UploadImages({Picture(QStringLiteral("x.png"))});
        main.UploadImages({Picture(QStringLiteral("y.gif"))});
        QVERIFY(!main.UploadWindow);
        main.DownloadMode(false);
        QStringList seen;
        // Queued after the window's own opening, so it runs inside the upload window's loop.
        QTimer::singleShot(0, &main, [&] {
            QVERIFY(main.UploadWindow);
            for (qint32 i = 0; i < main.UploadWindow->Tasks.Count(); ++i)
                seen << main.UploadWindow->Tasks.At(i).Name;
            main.UploadWindow->close();
        });
        QTRY_VERIFY(!seen.isEmpty());
        QCOMPARE(seen, (QStringList{QStringLiteral("x.png"), QStringLiteral("y.gif")}));
        QTRY_VERIFY(!main.UploadWindow);
        QVERIFY(main.PicturesAfterTransfer.isEmpty());
    }

    void closingAfterAnUploadRefreshesTheMainList() {
        host->Enqueue("/index.php", HostStandIn::Ok(TarnlowAnswer(7)));
        frmMain main(state);
        main.show();
        QCOMPARE(main.lstPictures->model()->rowCount(), 0);
        QTimer::singleShot(0, &main, [&] {
            main.UploadWindow->RunUpload();
            main.UploadWindow->close();
        });
        main.UploadImages({Picture(QStringLiteral("7.png"))});
        QCOMPARE(state.BaseLinks->Count(), 1);
        QCOMPARE(main.lstPictures->model()->rowCount(), 1);
        QCOMPARE(main.txtDirectLink->text(), QStringLiteral("http://i.tarnlow.example/7.png"));
    }
};

SKELLION_GUI_TEST_MAIN(tst_frmUploadImages)
#include "tst_frmUploadImages.moc"
