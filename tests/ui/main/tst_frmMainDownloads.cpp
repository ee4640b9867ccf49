// SPDX-License-Identifier: GPL-3.0-or-later
#include <QApplication>

#include "commands/CacheDownloads.h"
#include "commands/PictureCommands.h"
#include "linkbase/CLinks.h"
#include "network/ProxySettings.h"
#include "panel/Panel.h"
#include "platform/DesktopOpen.h"
#include "program/Startup.h"
#include "prompts/FileDialog.h"
#include "state/ProgramState.h"
#include "state/modMain.h"
#include "tests/support/HostStandIn.h"
#include "tests/support/ScriptedUi.h"
#include "tests/support/TestFiles.h"
#include "tests/support/TestMain.h"
#include "ui/main/PictureBox.h"
#include "ui/main/frmMain.h"

#include <QAction>
#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QMenu>
#include <QPushButton>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTimer>

#include <memory>

using skellion::test::HostStandIn;
using skellion::test::ReadFile;
using skellion::test::ScriptedUi;
using skellion::test::WriteFile;

namespace {

// Encodes a 20 by 20 image of one colour in memory. PNG keeps colours exactly, so a test can tell
// thumbnails apart by a single pixel such as (10, 10) after a trip through a file or the host.
QByteArray Png(const QColor& colour) {
    QImage image(20, 20, QImage::Format_RGB32);
    image.fill(colour);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

// The names are collected before the first removal, so deleting does not disturb the loop. Hidden
// and system files go too; subfolders stay.
void EmptyFolder(const QString& folder) {
    QDir dir(folder);
    for (const QString& name : dir.entryList(QDir::Files | QDir::Hidden | QDir::System))
        dir.remove(name);
}

// The text that a label showed when it was last painted.
class PaintRecorder : public QObject {
public:
    // The filter sees the label's events from here on. In the tests the recorder is declared after
    // the window, so it is destroyed before the label it points to.
    explicit PaintRecorder(QLabel* label)
        : label_(label) {
        label->installEventFilter(this);
    }
    // Empty until the first paint after construction, so a test waiting for a text cannot be
    // satisfied by an earlier paint.
    QString lastPainted;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        // An event filter runs before the label handles the event, so the text read here is the
        // one about to be drawn.
        if (watched == label_ && event->type() == QEvent::Paint)
            lastPainted = label_->text();
        // False passes the event on; true would swallow it and the label would never paint.
        return false;
    }

private:
    QLabel* label_;
};

} // namespace

// The Картинка menu on the real window: transfers against a host on 127.0.0.1, the files in the test's
// own data folders.
class tst_frmMainDownloads : public QObject {
    Q_OBJECT

    ProgramState state;

    std::unique_ptr<ScriptedUi> m_ui;
    std::unique_ptr<HostStandIn> m_host;

    // The address contains the name of the current host, so it is only usable after init() has
    // created one. For n = 1 the path is /p/1.jpg.
    QString PictureUrl(int n) const {
        return QStringLiteral("http://%1/p/%2.jpg").arg(m_host->HostName()).arg(n);
    }
    QString ThumbUrl(int n) const {
        return QStringLiteral("http://%1/t/%2.png").arg(m_host->HostName()).arg(n);
    }

    void MakeBase(int count) {
        state.BaseLinks = std::make_shared<CLinks>();
        for (int n = 0; n < count; ++n) {
            const QString key = QStringLiteral("e%1.").arg(n);
            state.BaseLinks->AddEntry(key + QStringLiteral("image_link"), PictureUrl(n));
            state.BaseLinks->AddEntry(key + QStringLiteral("thumb_link"), ThumbUrl(n));
            state.BaseLinks->AddEntry(key + QStringLiteral("image_name"),
                                      QStringLiteral("Кот %1.jpg").arg(n));
            m_host->SetDefault("/p/" + QByteArray::number(n) + ".jpg",
                               HostStandIn::Ok("picture " + QByteArray::number(n), "image/jpeg"));
            m_host->SetDefault("/t/" + QByteArray::number(n) + ".png",
                               HostStandIn::Ok(Png(Qt::red), "image/png"));
        }
    }

    std::unique_ptr<frmMain> Open() {
        auto w = std::make_unique<frmMain>(state);
        w->show();
        w->activateWindow();
        if (!QTest::qWaitForWindowActive(w.get()))
            qFatal("the window did not become active");
        return w;
    }

    // Paths in order of arrival with repeats kept, so a retried download appears twice.
    QStringList Requested() const {
        QStringList paths;
        for (const auto& request : m_host->Requests())
            paths << QString::fromLatin1(request.Path());
        return paths;
    }

    // The window's open of a file, once xdg-open has ended: true when it opened the file.
    static bool DesktopOpened(frmMain& w) {
        auto* open = w.findChild<outside::DesktopOpen*>();
        if (!open)
            return false;
        QSignalSpy ended(open, &outside::DesktopOpen::Ended);
        return ended.wait(60000) && ended.at(0).at(0).toBool();
    }

private Q_SLOTS:
    void initTestCase() {
        m_ui = std::make_unique<ScriptedUi>(state);
        QVERIFY(modMain::InitDataLocations(state));
        // xdg-open knows no desktop here: it hands a file to the person's BROWSER, which marks it.
        for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "XDG_CURRENT_DESKTOP", "DESKTOP_SESSION",
                                 "KDE_FULL_SESSION", "GNOME_DESKTOP_SESSION_ID"})
            qunsetenv(name);
    }

    void init() {
        m_ui->boxes.clear();
        m_ui->answers.clear();
        m_ui->dialogs.clear();
        m_ui->fileNames.clear();
        m_ui->onBox = nullptr;
        qputenv("BROWSER", "touch %s.opened");
        EmptyFolder(state.ThumbsFolder);
        EmptyFolder(state.PicturesFolder);
        m_host = std::make_unique<HostStandIn>();
        QVERIFY(m_host->Listen());
        MakeBase(3);
    }

    void cleanup() {
        state.BaseLinks.reset();
        m_host.reset();
    }

    void transferHoldsTheWindow() {
        const auto w = Open();
        w->SelectLine(1);
        bool checked = false;
        // Runs inside the transfer, where the window lets its events run.
        QTimer::singleShot(0, w.get(), [&] {
            checked = true;
            QVERIFY(w->InTransfer);
            QVERIFY(QApplication::overrideCursor());
            QVERIFY(w->pnlProgress->isVisible());
            QVERIFY(!w->lstPictures->isEnabled());
            QVERIFY(!w->picThumb->isEnabled());
            for (QMenu* menu : w->mnuContextMain)
                QVERIFY(!menu->menuAction()->isEnabled());
            QVERIFY(!w->close());
            // Enter and Ins are ignored meanwhile.
            QTest::keyClick(w->cmdAdd, Qt::Key_Return);
            QTest::keyClick(w->cmdAdd, Qt::Key_Insert);
        });
        w->mnuContext[3]->trigger();

        QVERIFY(checked);
        QVERIFY(w->isVisible());
        QVERIFY(!w->InTransfer);
        QVERIFY(!QApplication::overrideCursor());
        QVERIFY(w->pnlProgress->isHidden());
        QCOMPARE(w->lblProgress->text(), QString());
        QVERIFY(m_ui->boxes.isEmpty());
        QVERIFY(m_ui->dialogs.isEmpty());
        QVERIFY(!w->findChild<outside::DesktopOpen*>());
        QCOMPARE(ReadFile(state.PictureCachePath(PictureUrl(1))), QByteArray("picture 1"));
        QVERIFY(w->close());
    }

    void progressTextIsPaintedDuringATransfer() {
        const auto w = Open();
        PaintRecorder recorder(w->lblProgress);
        // Enters the transfer state directly, without any request, so the test alone decides when
        // texts change.
        w->DownloadMode(true);
        // Two different texts in a row show that painting goes on after the first one.
        for (const QString& text : {QStringLiteral("1 / ???\r\n#"), QStringLiteral("2 / ???\r\n-#")}) {
            w->SetProgressText(text);
            QTRY_COMPARE(recorder.lastPainted, text);
        }
        w->DownloadMode(false);
        // Out of the transfer, a change is painted with the next pending events.
        PaintRecorder hint(w->lblTag[7]);
        w->lblTag[7]->setText(QStringLiteral("after"));
        QApplication::processEvents();
        QCOMPARE(hint.lastPainted, QStringLiteral("after"));
    }

    // During a transfer the progress text waits for the view; before the downloads ask the person
    // anything, the window shows it in the label.
    void pendingProgressShownBeforeAQuestion() {
        const auto w = Open();
        const QString text = QStringLiteral("100 / 200\r\n-#");
        w->DownloadMode(true);
        w->SetProgressText(QStringLiteral("50 / 200\r\n#"));
        w->SetProgressText(text);
        w->ShowPendingProgress();
        QCOMPARE(w->lblProgress->text(), text);
        QVERIFY(QApplication::overrideCursor());
        w->DownloadMode(false);
        QVERIFY(!QApplication::overrideCursor());
        QCOMPARE(w->lblProgress->text(), QString());
    }

    // The columns hold object names: the widget focused before the transfer and the one expected
    // to have the focus afterwards.
    void focusAfterATransfer_data() {
        QTest::addColumn<QString>("before");
        QTest::addColumn<QString>("after");
        // The list and the thumbnail are both disabled during a transfer, which takes the focus
        // from them, so it has to be given back on purpose.
        QTest::newRow("thumbnail gives way to the list")
            << QStringLiteral("picThumb") << QStringLiteral("lstPictures");
        QTest::newRow("a code box gets it back")
            << QStringLiteral("txtBBPicture") << QStringLiteral("txtBBPicture");
        QTest::newRow("the list gets it back")
            << QStringLiteral("lstPictures") << QStringLiteral("lstPictures");
    }
    void focusAfterATransfer() {
        QFETCH(QString, before);
        QFETCH(QString, after);
        const auto w = Open();
        w->SelectLine(0);
        QWidget* focused = w->findChild<QWidget*>(before);
        focused->setFocus();
        // Without this check a widget that refused the focus would make the result meaningless.
        QCOMPARE(QApplication::focusWidget(), focused);
        w->mnuContext[2]->trigger();
        // Item 2 fetches the thumbnail of the selected line. The single request shows that a
        // transfer really took place before the focus is checked.
        QCOMPARE(Requested(), QStringList{QStringLiteral("/t/0.png")});
        QCOMPARE(QApplication::focusWidget()->objectName(), after);
    }

    void downloadedThumbnailIsDrawn() {
        const auto w = Open();
        w->SelectLine(2);
        // The cache is empty at this point, so the picture checked below can only come from the
        // download.
        QVERIFY(w->picThumb->Picture().isNull());
        w->mnuContext[2]->trigger();
        QCOMPARE(w->picThumb->Picture().size(), QSize(20, 20));
        QCOMPARE(QColor(w->picThumb->Picture().pixel(10, 10)), QColor(Qt::red));
    }

    void escDuringADownloadOfACachedPictureLeavesIt() {
        const auto w = Open();
        w->SelectLine(0);
        const QString file = state.PictureCachePath(PictureUrl(0));
        WriteFile(file, "cached before");
        QTimer::singleShot(0, w.get(), [&] { QTest::keyClick(w->cmdAdd, Qt::Key_Escape); });
        w->mnuContext[3]->trigger();
        QCOMPARE(ReadFile(file), QByteArray("cached before"));
        QVERIFY(m_ui->boxes.isEmpty());
        QVERIFY(!w->Downloads->StopRequested());
        QVERIFY(w->isVisible());
    }

    void batchAnswersInTheWindow_data() {
        QTest::addColumn<outside::BoxAnswer>("answer");
        QTest::addColumn<QStringList>("requested");
        const QString p0 = QStringLiteral("/p/0.jpg"), p1 = QStringLiteral("/p/1.jpg"),
                      p2 = QStringLiteral("/p/2.jpg");
        QTest::newRow("Retry") << outside::mb::Retry << QStringList{p0, p1, p1, p2};
        QTest::newRow("Ignore") << outside::mb::Ignore << QStringList{p0, p1, p2};
        QTest::newRow("Abort") << outside::mb::Abort << QStringList{p0, p1};
    }
    void batchAnswersInTheWindow() {
        QFETCH(outside::BoxAnswer, answer);
        QFETCH(QStringList, requested);
        const auto w = Open();
        m_host->Enqueue("/p/1.jpg", HostStandIn::Status(404));
        m_ui->answers << answer;
        QString progressAtBox;
        qint32 lineAtBox = -1;
        m_ui->onBox = [&](const ScriptedUi::Box&) {
            progressAtBox = w->lblProgress->text();
            lineAtBox = w->ListIndex();
        };
        w->mnuContext[6]->trigger();

        QCOMPARE(Requested(), requested);
        QCOMPARE(m_ui->Texts(), QStringList{QStringLiteral("Не удалось скачать файл по адресу \"") +
                                            PictureUrl(1) + QStringLiteral("\".\r\n\r\nHTTP 404 Not Found")});
        QCOMPARE(m_ui->boxes[0].style, outside::BoxStyle(18));
        QCOMPARE(lineAtBox, 1);
        QVERIFY2(progressAtBox.contains(QStringLiteral("\r\n")) && progressAtBox.contains(QLatin1Char('#')),
                 qPrintable(progressAtBox));
        QCOMPARE(ReadFile(state.PictureCachePath(PictureUrl(0))), QByteArray("picture 0"));
        QVERIFY(!w->InTransfer);
        QVERIFY(w->lstPictures->isEnabled());
        QVERIFY(w->mnuContextMain[0]->menuAction()->isEnabled());
        QVERIFY(!QApplication::overrideCursor());
    }

    // A batch reports lines faster than the eye follows: the line reported last counts as selected at
    // once; the list, the boxes, the caption and the thumbnail show it when the view next catches up,
    // and when the transfer ends.
    void linesReportedDuringATransfer() {
        const auto w = Open();
        QLineEdit* const direct = w->txtDirectLink;
        const auto thumbnailColour = [&] { return QColor(w->picThumb->Picture().pixel(10, 10)); };
        WriteFile(state.ThumbCachePath(ThumbUrl(1)), Png(Qt::green));
        WriteFile(state.ThumbCachePath(ThumbUrl(2)), Png(Qt::blue));
        w->SelectLine(0);
        w->DownloadMode(true);
        w->ShowBatchLine(1);
        QCOMPARE(w->ListIndex(), 1);
        QCOMPARE(state.BaseLinks->Item(w->ListIndex())->image_name, QStringLiteral("Кот 1.jpg"));
        QCOMPARE(direct->text(), PictureUrl(0));
        QTRY_COMPARE(direct->text(), PictureUrl(1));
        QCOMPARE(w->lstPictures->currentIndex().row(), 1);
        QCOMPARE(w->windowTitle(), QStringLiteral("Skellion - [2/3: Кот 1.jpg]"));
        QCOMPARE(w->txtBBPicture->text(), QStringLiteral("[IMG]") + PictureUrl(1) + QStringLiteral("[/IMG]"));
        QCOMPARE(thumbnailColour(), QColor(Qt::green));

        w->ShowBatchLine(2);
        w->DownloadMode(false);
        QCOMPARE(direct->text(), PictureUrl(2));
        QCOMPARE(w->windowTitle(), QStringLiteral("Skellion - [3/3: Кот 2.jpg]"));
        QCOMPARE(thumbnailColour(), QColor(Qt::blue));
        QCOMPARE(w->txtLocation->text(), QString());
        QCOMPARE(direct->cursorPosition(), direct->text().size());
        QVERIFY(!direct->hasSelectedText());

        // After a batch the last line shows its codes and the thumbnail that the batch fetched.
        w->SelectLine(0);
        w->mnuContext[5]->trigger();
        QCOMPARE(Requested().size(), 3);
        QCOMPARE(w->ListIndex(), 2);
        QCOMPARE(direct->text(), PictureUrl(2));
        QCOMPARE(w->txtHTMLThumb->text(), QStringLiteral("<A HREF=\"") + PictureUrl(2) +
                                              QStringLiteral("\"><IMG SRC=\"") + ThumbUrl(2) +
                                              QStringLiteral("\" BORDER=\"0\"></A>"));
        QCOMPARE(w->windowTitle(), QStringLiteral("Skellion - [3/3: Кот 2.jpg]"));
        QCOMPARE(thumbnailColour(), QColor(Qt::red));
    }

    // The box shows the file as it was when the line was shown, also when the file is replaced before
    // the box is painted; the line shown again shows the new file.
    void thumbnailAsItWasWhenShown() {
        const auto w = Open();
        const QString file = state.ThumbCachePath(ThumbUrl(1));
        WriteFile(file, Png(Qt::red));
        w->SelectLine(0);
        w->SelectLine(1);
        QVERIFY(QFile::remove(file));
        WriteFile(file, Png(Qt::blue));
        const QImage shot = w->picThumb->grab().toImage();
        const QPoint centre = w->picThumb->contentsRect().center();
        QCOMPARE(QColor(shot.pixel(centre)), QColor(Qt::red));
        QCOMPARE(QColor(w->picThumb->Picture().pixel(10, 10)), QColor(Qt::red));
        w->lstPictures_Click();
        QCOMPARE(QColor(w->picThumb->Picture().pixel(10, 10)), QColor(Qt::blue));

        // During a transfer a batch reports the line again once it saved the line's file.
        w->DownloadMode(true);
        QCOMPARE(w->Downloads->SaveBatchItem(Png(Qt::green), file), qint32(CacheDownloads::Saved));
        QCOMPARE(QColor(w->picThumb->Picture().pixel(10, 10)), QColor(Qt::blue));
        w->ShowBatchLine(1);
        w->DownloadMode(false);
        QCOMPARE(QColor(w->picThumb->Picture().pixel(10, 10)), QColor(Qt::green));
        QVERIFY(m_ui->boxes.isEmpty());
    }

    // During a transfer the list scrolls only to the lines that it shows, and stands where selecting the
    // lines one after another leaves it: while a box is up, and when the transfer ends.
    void listWalksAsLineByLine() {
        // Enough lines to make the list longer than its view; with three it would have nothing to
        // scroll.
        MakeBase(40);
        // Where the list stands depends on the lines visited before, so the expected position is
        // found by really selecting each line from 0 to the last.
        const auto walked = [](frmMain& window, int last) {
            for (int line = 0; line <= last; ++line)
                window.SelectLine(line);
            return window.TopIndex();
        };
        const auto reference = Open();
        reference->SelectLine(30);
        const qint32 topAtLine25 = walked(*reference, 25);
        const qint32 topAtTheEnd = walked(*reference, 39);
        // Guards against an empty test: were the list never scrolled, all the later comparisons
        // would hold by themselves.
        QVERIFY(topAtLine25 > 0 && topAtTheEnd > topAtLine25);

        const auto w = Open();
        w->SelectLine(30);
        const qint32 topBefore = w->TopIndex();
        QVERIFY(topBefore > 0);
        m_host->Enqueue("/t/25.png", HostStandIn::Status(404));
        m_ui->answers << outside::mb::Retry << outside::mb::Ignore;
        QList<qint32> linesAtBoxes;
        m_ui->onBox = [&](const ScriptedUi::Box&) {
            linesAtBoxes << w->ListIndex();
            // Waiting here runs events while the box is up, which gives the list its chance to
            // scroll to the failing line.
            QTRY_COMPARE(w->TopIndex(), topAtLine25);
        };
        m_host->Enqueue("/t/25.png", HostStandIn::Status(404));
        w->mnuContext[5]->trigger();
        QCOMPARE(linesAtBoxes, (QList<qint32>{25, 25}));
        QCOMPARE(w->ListIndex(), 39);
        QCOMPARE(w->TopIndex(), topAtTheEnd);
        // The raw scroll position is compared as well as the top line.
        QCOMPARE(w->lstPictures->verticalScrollBar()->value(),
                 reference->lstPictures->verticalScrollBar()->value());

        // Lines back and forth, and runs forward that wait to be shown.
        const qint32 lines[] = {35, 36, 37, 10, 11, 12, 20, 5, 38, 2, 3, 27, 6, 7, 8, 9, 30};
        w->DownloadMode(true);
        // One window only gets reports, with no events between them, while the other selects every
        // line. Jumps back such as 37 to 10 and runs such as 6 to 9 must leave both at the same
        // place, although the first window never showed the lines in between.
        for (const qint32 line : lines) {
            w->ShowBatchLine(line);
            reference->SelectLine(line);
        }
        w->DownloadMode(false);
        QCOMPARE(w->ListIndex(), 30);
        QCOMPARE(w->TopIndex(), reference->TopIndex());
        QCOMPARE(w->lstPictures->verticalScrollBar()->value(),
                 reference->lstPictures->verticalScrollBar()->value());
    }

    void missingFromTheCurrentLine() {
        const auto w = Open();
        w->SelectLine(1);
        WriteFile(state.ThumbCachePath(ThumbUrl(2)), Png(Qt::blue));
        w->mnuContext[11]->trigger();
        QCOMPARE(Requested(), QStringList{QStringLiteral("/t/1.png")});
        // The batch leaves the last line it walked selected.
        QCOMPARE(w->ListIndex(), 2);
        QCOMPARE(QColor(w->picThumb->Picture().pixel(10, 10)), QColor(Qt::blue));
    }

    void keysAndDoubleClicks_data() {
        QTest::addColumn<QString>("gesture");
        QTest::newRow("Enter") << QStringLiteral("Enter");
        QTest::newRow("double-click on the list") << QStringLiteral("list");
        QTest::newRow("double-click on the thumbnail") << QStringLiteral("thumbnail");
    }
    void keysAndDoubleClicks() {
        QFETCH(QString, gesture);
        const auto w = Open();
        w->SelectLine(1);
        WriteFile(state.PictureCachePath(PictureUrl(1)), "picture");
        if (gesture == QLatin1String("Enter"))
            QTest::keyClick(w->lstPictures, Qt::Key_Return);
        else if (gesture == QLatin1String("list"))
            QTest::mouseDClick(w->lstPictures->viewport(), Qt::LeftButton, {},
                               w->lstPictures->visualRect(w->lstPictures->model()->index(1, 0)).center());
        else
            QTest::mouseDClick(w->picThumb, Qt::LeftButton, {}, QPoint(20, 20));
        QVERIFY(DesktopOpened(*w));
        QVERIFY(QFile::exists(state.PictureCachePath(PictureUrl(1)) + QStringLiteral(".opened")));
        QVERIFY(m_ui->boxes.isEmpty());
    }

    // xdg-open started is not the picture opened: the person hears when nothing on the desktop took it.
    void openThatNothingOnTheDesktopTakesIsTold() {
        qputenv("BROWSER", "skellion-test-no-such-browser");
        const auto w = Open();
        w->SelectLine(1);
        WriteFile(state.PictureCachePath(PictureUrl(1)), "picture");
        w->mnuContext[0]->trigger();
        QVERIFY(m_ui->boxes.isEmpty());
        auto* open = w->findChild<outside::DesktopOpen*>();
        QVERIFY(open);
        QSignalSpy ended(open, &outside::DesktopOpen::Ended);
        QVERIFY(ended.wait(60000));
        QCOMPARE(ended.at(0).at(0).toBool(), false);
        QCOMPARE(m_ui->Texts(), QStringList{QStringLiteral("Не удаётся открыть файл \"") +
                                            state.PictureCachePath(PictureUrl(1)) +
                                            QStringLiteral("\". Возможно его ещё не скачали.")});
        QCOMPARE(m_ui->boxes[0].style, outside::mb::OkOnly | outside::mb::Critical);
    }

    void openOfAnUncachedPictureNamesTheFullPath() {
        const auto w = Open();
        w->SelectLine(2);
        w->mnuContext[0]->trigger();
        QCOMPARE(m_ui->Texts(),
                 QStringList{QStringLiteral("Не удаётся открыть файл \"") + state.PicturesFolder +
                             QLatin1Char('/') + modMain::CacheFileName(PictureUrl(2)) +
                             QStringLiteral("\". Возможно его ещё не скачали.")});
        QVERIFY(!w->findChild<outside::DesktopOpen*>());
    }

    void insImportsThePicture() {
        const auto w = Open();
        w->SelectLine(0);
        const QString chosen = state.TempFolder + QStringLiteral("/chosen.jpg");
        WriteFile(chosen, "chosen");
        m_ui->fileNames << chosen;
        QTest::keyClick(w->txtDirectLink, Qt::Key_Insert);
        QCOMPARE(m_ui->dialogs.size(), 1);
        QCOMPARE(m_ui->dialogs[0].initialFileName, QStringLiteral("Кот 0.jpg"));
        QCOMPARE(m_ui->Texts(), QStringList{QStringLiteral("Картинка успешно скопирована.")});
        QCOMPARE(ReadFile(state.PictureCachePath(PictureUrl(0))), QByteArray("chosen"));
    }

    void importedThumbnailShowsAtTheNextSelection() {
        const auto w = Open();
        w->SelectLine(1);
        QVERIFY(w->picThumb->Picture().isNull());
        const QString chosen = state.TempFolder + QStringLiteral("/chosen.png");
        WriteFile(chosen, Png(Qt::green));
        m_ui->fileNames << chosen;
        w->mnuContext[17]->trigger();
        QCOMPARE(m_ui->Texts(), QStringList{QStringLiteral("Картинка успешно скопирована.")});
        QVERIFY(w->picThumb->Picture().isNull());
        w->SelectLine(0);
        w->SelectLine(1);
        QCOMPARE(QColor(w->picThumb->Picture().pixel(10, 10)), QColor(Qt::green));
    }

    void deleteThumbnailClearsTheBox() {
        const auto w = Open();
        WriteFile(state.ThumbCachePath(ThumbUrl(0)), Png(Qt::red));
        w->SelectLine(0);
        QVERIFY(!w->picThumb->Picture().isNull());
        m_ui->answers << outside::mb::Ok;
        w->mnuContext[14]->trigger();
        QCOMPARE(m_ui->Texts(), QStringList{QStringLiteral("Удалить предпросмотр?")});
        QVERIFY(!QFileInfo::exists(state.ThumbCachePath(ThumbUrl(0))));
        QVERIFY(w->picThumb->Picture().isNull());
    }

    void nothingWhileTheListIsEmpty() {
        state.BaseLinks = std::make_shared<CLinks>();
        const auto w = Open();
        m_ui->answers << outside::mb::Ok << outside::mb::Ok;
        m_ui->fileNames << state.TempFolder;
        for (QAction* item : w->mnuContext)
            item->trigger();
        QTest::keyClick(w->cmdAdd, Qt::Key_Return);
        QTest::keyClick(w->cmdAdd, Qt::Key_Insert);
        QTest::mouseDClick(w->lstPictures->viewport(), Qt::LeftButton, {}, QPoint(10, 10));
        QTest::mouseDClick(w->picThumb, Qt::LeftButton, {}, QPoint(20, 20));
        QVERIFY(m_ui->boxes.isEmpty());
        QVERIFY(m_ui->dialogs.isEmpty());
        QVERIFY(!w->findChild<outside::DesktopOpen*>());
        QCOMPARE(m_host->RequestCount(), 0);
        QVERIFY(!w->InTransfer);
    }
};

// The moc file is included after this because the Q_OBJECT class is defined in this source file
// and not in a header.
SKELLION_GUI_TEST_MAIN(tst_frmMainDownloads)
#include "tst_frmMainDownloads.moc"
