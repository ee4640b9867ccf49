// SPDX-License-Identifier: GPL-3.0-or-later
#include "commands/CacheDownloads.h"
#include "linkbase/CLinks.h"
#include "state/ProgramState.h"
#include "state/modMain.h"
#include "tests/commands/RecordingWindow.h"
#include "tests/support/HostStandIn.h"
#include "tests/support/ScriptedUi.h"
#include "tests/support/TestFiles.h"
#include "tests/support/TestMain.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTimer>

#include <memory>

#include <sys/stat.h>

using outside::mb::Abort;
using outside::mb::Ignore;
using outside::mb::Retry;
using skellion::test::HostStandIn;
using skellion::test::ModeOf;
using skellion::test::ReadFile;
using skellion::test::RecordingWindow;
using skellion::test::ScriptedUi;
using skellion::test::TestHome;
using skellion::test::WriteFile;

namespace {

// Every byte value, so that a body that went through text would show.
QByteArray Picture(int n) {
    QByteArray bytes = "picture " + QByteArray::number(n) + '\n';
    for (int i = 0; i < 256; ++i)
        bytes += static_cast<char>(i);
    return bytes;
}

// The place of the "#" on the second line, counted from 1.
qint32 MarkPlace(const QString& text) {
    return qint32(text.indexOf(QLatin1Char('#')) - text.indexOf(QLatin1Char('\n')));
}

QStringList Paths(const QList<HostStandIn::Request>& requests) {
    QStringList paths;
    for (const auto& request : requests)
        paths << QString::fromLatin1(request.Path());
    return paths;
}

} // namespace

class tst_CacheDownloads : public QObject {
    Q_OBJECT

    ProgramState state;

    std::unique_ptr<HostStandIn> host;
    std::unique_ptr<QTemporaryDir> caches;

    QString Url(const QString& path) const { return QStringLiteral("http://") + host->HostName() + path; }
    QString PictureUrl(int n) const { return Url(QStringLiteral("/pic/%1.jpg").arg(n)); }
    QString ThumbUrl(int n) const { return Url(QStringLiteral("/thumb/%1.jpg").arg(n)); }
    QByteArray PicturePath(int n) const { return QByteArray("/pic/") + QByteArray::number(n) + ".jpg"; }

    // count entries; every one with a thumbnail address unless withThumbs is false.
    void MakeBase(int count, bool withThumbs = true) {
        state.BaseLinks = std::make_shared<CLinks>();
        for (int n = 0; n < count; ++n) {
            const QString key = QStringLiteral("p%1.").arg(n);
            state.BaseLinks->AddEntry(key + QStringLiteral("image_link"), PictureUrl(n));
            state.BaseLinks->AddEntry(key + QStringLiteral("image_name"),
                                      QStringLiteral("Picture %1").arg(n));
            if (withThumbs)
                state.BaseLinks->AddEntry(key + QStringLiteral("thumb_link"), ThumbUrl(n));
            host->SetDefault(PicturePath(n), HostStandIn::Ok(Picture(n), "image/jpeg"));
            host->SetDefault(QByteArray("/thumb/") + QByteArray::number(n) + ".jpg",
                             HostStandIn::Ok("thumb " + QByteArray::number(n), "image/jpeg"));
        }
    }

private Q_SLOTS:
    void init() {
        host = std::make_unique<HostStandIn>();
        QVERIFY(host->Listen());
        caches =
            std::make_unique<QTemporaryDir>(TestHome::Current()->Path() + QStringLiteral("/cachesXXXXXX"));
        QVERIFY(caches->isValid());
        state.PicturesFolder = caches->filePath(QStringLiteral("Pictures"));
        state.ThumbsFolder = caches->filePath(QStringLiteral("Thumbs"));
        QVERIFY(QDir().mkpath(state.PicturesFolder));
        QVERIFY(QDir().mkpath(state.ThumbsFolder));
        state.RequestTimeout = 10000;
        state.HttpProxy.reset();
        MakeBase(3);
    }

    void cleanup() {
        state.BaseLinks.reset();
        caches.reset();
        host.reset();
    }

    void progressText_data() {
        QTest::addColumn<qint64>("received");
        QTest::addColumn<qint64>("total");
        QTest::addColumn<qint32>("marker");
        QTest::addColumn<QString>("text");
        const QString dashes(40, QLatin1Char('-'));
        QTest::newRow("total not given, marker 3")
            << qint64(2048) << qint64(0) << 3
            << QStringLiteral("2048 / ???\r\n--#") + QString(37, QLatin1Char('-'));
        QTest::newRow("total given, marker 1")
            << qint64(10) << qint64(20480) << 1 << QStringLiteral("10 / 20480\r\n#") + dashes.left(39);
        QTest::newRow("marker 40 is the last place")
            << qint64(5) << qint64(5) << 40
            << QStringLiteral("5 / 5\r\n") + dashes.left(39) + QLatin1Char('#');
        QTest::newRow("beyond 2 GiB") << qint64(3000000000) << qint64(4000000000) << 2
                                      << QStringLiteral("3000000000 / 4000000000\r\n-#") + dashes.left(38);
    }
    void progressText() {
        QFETCH(qint64, received);
        QFETCH(qint64, total);
        QFETCH(qint32, marker);
        QFETCH(QString, text);
        QCOMPARE(CacheDownloads::ProgressText(received, total, marker), text);
    }

    void markerMovesOnePlacePerBlockAndWraps() {
        RecordingWindow window(state);
        CacheDownloads downloads(state, window);
        QCOMPARE(downloads.ProgressMarker, 0);
        downloads.ProgressMarker = 38;
        QList<qint32> places;
        for (int block = 0; block < 4; ++block) {
            bool cancel = false;
            downloads.BlockReceived("x", QByteArray(), block + 1, 0, cancel);
            QVERIFY(!cancel);
            places << MarkPlace(window.progress.constLast());
        }
        QCOMPARE(places, (QList<qint32>{39, 40, 1, 2}));
        QCOMPARE(downloads.ProgressMarker, 2);
    }

    void markerCarriesOverBetweenTransfers() {
        ScriptedUi ui(state);
        RecordingWindow window(state);
        window.SelectLine(0);
        CacheDownloads downloads(state, window);
        downloads.DownloadFile(window.directLink, state.PictureCachePath(window.directLink));
        const qint32 afterFirst = downloads.ProgressMarker;
        QVERIFY(afterFirst >= 1);
        QCOMPARE(window.progress.constLast(),
                 CacheDownloads::ProgressText(Picture(0).size(), Picture(0).size(), afterFirst));
        window.progress.clear();
        downloads.DownloadFile(window.directLink, state.PictureCachePath(window.directLink));
        QCOMPARE(MarkPlace(window.progress.constFirst()), afterFirst % 40 + 1);
    }

    void stopRequestCancelsAtTheNextBlock() {
        RecordingWindow window(state);
        CacheDownloads downloads(state, window);
        downloads.Stop();
        bool cancel = false;
        downloads.BlockReceived("x", QByteArray(), 1, 0, cancel);
        QVERIFY(cancel);
    }

    void singleDownloadSavesTheBytesAsData() {
        ScriptedUi ui(state);
        RecordingWindow window(state);
        window.SelectLine(1);
        const int handlerRuns = window.selectionHandlerRuns;
        CacheDownloads downloads(state, window);
        const QString file = state.PictureCachePath(window.directLink);
        const mode_t umask = ::umask(027);
        downloads.DownloadFile(window.directLink, file);
        ::umask(umask);

        QVERIFY(ui.boxes.isEmpty());
        QCOMPARE(ReadFile(file), Picture(1));
        QCOMPARE(window.modes, (QList<bool>{true, false}));
        QCOMPARE(window.selectionHandlerRuns, handlerRuns + 1);
        const QFile::Permissions permissions = QFileInfo(file).permissions();
        QVERIFY(permissions & QFile::ReadOwner);
        QVERIFY(permissions & QFile::WriteOwner);
        QVERIFY(!(permissions & (QFile::ExeOwner | QFile::ExeGroup | QFile::ExeOther)));
        QVERIFY(!(permissions & (QFile::WriteGroup | QFile::WriteOther)));
        // Every cache file has one mode: 0644 less the umask.
        QCOMPARE(ModeOf(file), 0640);

        const auto requests = host->Requests();
        QCOMPARE(requests.size(), 1);
        QCOMPARE(requests[0].method, QByteArray("GET"));
        QCOMPARE(requests[0].target, QByteArray("/pic/1.jpg"));
        QVERIFY(requests[0].Header("User-Agent").startsWith("Skellion/"));
    }

    void singleDownloadFailureKeepsTheCachedFile_data() {
        QTest::addColumn<int>("kind");
        QTest::addColumn<QString>("detail");
        QTest::newRow("404") << 0 << QStringLiteral("HTTP 404 Not Found");
        QTest::newRow("connection closed in the middle of the body") << 1 << QString();
        QTest::newRow("address that is not one") << 2 << QString();
    }
    void singleDownloadFailureKeepsTheCachedFile() {
        QFETCH(int, kind);
        QFETCH(QString, detail);
        ScriptedUi ui(state);
        RecordingWindow window(state);
        window.SelectLine(0);
        QString url = window.directLink;
        if (kind == 0)
            host->Enqueue(PicturePath(0), HostStandIn::Status(404, "gone"));
        if (kind == 1) {
            HostStandIn::Answer cut;
            cut.body = Picture(0);
            cut.cut = HostStandIn::Answer::Cut::MidBody;
            host->Enqueue(PicturePath(0), cut);
        }
        if (kind == 2)
            url = QStringLiteral("no address at all");
        const QString file = state.PictureCachePath(url);
        WriteFile(file, "old");

        CacheDownloads downloads(state, window);
        downloads.DownloadFile(url, file);

        QCOMPARE(ui.boxes.size(), 1);
        const QString text =
            QStringLiteral("Не удалось скачать файл по адресу \"") + url + QStringLiteral("\".");
        QVERIFY2(ui.boxes[0].text.startsWith(text + QStringLiteral("\r\n\r\n")),
                 qPrintable(ui.boxes[0].text));
        if (!detail.isEmpty())
            QCOMPARE(ui.boxes[0].text, text + QStringLiteral("\r\n\r\n") + detail);
        QCOMPARE(ui.boxes[0].style, outside::BoxStyle(16));
        QCOMPARE(ReadFile(file), QByteArray("old"));
        QCOMPARE(window.modes, (QList<bool>{true, false}));
    }

    void stopDuringSingleDownloadLeavesTheCachedFile() {
        ScriptedUi ui(state);
        RecordingWindow window(state);
        window.SelectLine(2);
        const QString file = state.PictureCachePath(window.directLink);
        WriteFile(file, "cached before");
        CacheDownloads downloads(state, window);
        window.onProgress = [&](const QString&) { downloads.Stop(); };

        downloads.DownloadFile(window.directLink, file);

        QVERIFY(ui.boxes.isEmpty());
        QCOMPARE(ReadFile(file), QByteArray("cached before"));
        QCOMPARE(window.modes, (QList<bool>{true, false}));
        QVERIFY(!downloads.StopRequested());
    }

    void stopWhileTheHostIsSilent() {
        // No block arrives: the stop aborts the transfer.
        ScriptedUi ui(state);
        RecordingWindow window(state);
        window.SelectLine(2);
        const QString file = state.PictureCachePath(window.directLink);
        WriteFile(file, "cached before");
        HostStandIn::Answer late = HostStandIn::Ok(Picture(2), "image/jpeg");
        late.delayMs = 5000;
        host->SetDefault(PicturePath(2), late);
        CacheDownloads downloads(state, window);
        // As the window's Esc does it.
        QTimer::singleShot(100, [&] { downloads.Stop(); });

        QElapsedTimer clock;
        clock.start();
        downloads.DownloadFile(window.directLink, file);

        QVERIFY(clock.elapsed() < 2000);
        QVERIFY(ui.boxes.isEmpty());
        QCOMPARE(ReadFile(file), QByteArray("cached before"));
        QVERIFY(!downloads.StopRequested());
    }

    void emptyAnswerDeletesTheCachedFileAndWritesNone_data() {
        QTest::addColumn<bool>("batch");
        QTest::newRow("single download") << false;
        QTest::newRow("batch of all pictures") << true;
    }
    void emptyAnswerDeletesTheCachedFileAndWritesNone() {
        QFETCH(bool, batch);
        ScriptedUi ui(state);
        RecordingWindow window(state);
        MakeBase(1);
        host->SetDefault(PicturePath(0), HostStandIn::Ok(QByteArray(), "image/jpeg"));
        window.SelectLine(0);
        const QString file = state.PictureCachePath(window.directLink);
        WriteFile(file, "old");

        CacheDownloads downloads(state, window);
        if (batch)
            downloads.DownloadAll(CacheDownloads::AllPictures, false);
        else
            downloads.DownloadFile(window.directLink, file);

        QVERIFY(ui.boxes.isEmpty());
        QVERIFY(!QFileInfo::exists(file));
        QCOMPARE(host->RequestCount(), 1);
    }

    void emptyListDoesNothing() {
        ScriptedUi ui(state);
        RecordingWindow window(state);
        state.BaseLinks = std::make_shared<CLinks>();
        CacheDownloads downloads(state, window);
        downloads.DownloadFile(PictureUrl(0), state.PictureCachePath(PictureUrl(0)));
        for (qint32 mode = 0; mode < 4; ++mode)
            downloads.DownloadAll(mode, true);
        QVERIFY(window.modes.isEmpty());
        QCOMPARE(host->RequestCount(), 0);
        QVERIFY(ui.boxes.isEmpty());
    }

    void batchOfMissingThumbnailsAllCachedMakesNoRequest() {
        ScriptedUi ui(state);
        RecordingWindow window(state);
        QStringList expected;
        for (int n = 0; n < 3; ++n) {
            const QString file = state.ThumbCachePath(ThumbUrl(n));
            WriteFile(file, "cached");
            expected << QStringLiteral("File Ok!\r\n") + file;
        }
        CacheDownloads downloads(state, window);
        downloads.DownloadAll(CacheDownloads::MissingThumbnails, false);

        QCOMPARE(host->RequestCount(), 0);
        QCOMPARE(window.progress, expected);
        QCOMPARE(window.visited, (QList<qint32>{0, 1, 2}));
        QCOMPARE(window.modes, (QList<bool>{true, false}));
        QVERIFY(ui.boxes.isEmpty());
    }

    void batchModesFetchTheirFiles_data() {
        QTest::addColumn<qint32>("mode");
        QTest::addColumn<bool>("fromCurrent");
        QTest::addColumn<qint32>("selected");
        QTest::addColumn<QStringList>("requested");
        const QStringList all{QStringLiteral("/thumb/0.jpg"), QStringLiteral("/thumb/1.jpg"),
                              QStringLiteral("/thumb/2.jpg")};
        QTest::newRow("all thumbnails, cached ones too") << 0 << false << 2 << all;
        QTest::newRow("all pictures from the first line, whatever is selected")
            << 1 << false << 2
            << QStringList{QStringLiteral("/pic/0.jpg"), QStringLiteral("/pic/1.jpg"),
                           QStringLiteral("/pic/2.jpg")};
        QTest::newRow("missing thumbnails skip the cached one")
            << 2 << false << -1 << QStringList{all[0], all[2]};
        QTest::newRow("from the current line without a selection starts at the first")
            << 2 << true << -1 << QStringList{all[0], all[2]};
        QTest::newRow("from the current line") << 2 << true << 2 << QStringList{all[2]};
        QTest::newRow("missing pictures from the current line")
            << 3 << true << 1 << QStringList{QStringLiteral("/pic/1.jpg"), QStringLiteral("/pic/2.jpg")};
    }
    void batchModesFetchTheirFiles() {
        QFETCH(qint32, mode);
        QFETCH(bool, fromCurrent);
        QFETCH(qint32, selected);
        QFETCH(QStringList, requested);
        ScriptedUi ui(state);
        RecordingWindow window(state);
        window.selected = selected;
        WriteFile(state.ThumbCachePath(ThumbUrl(1)), "cached");

        CacheDownloads downloads(state, window);
        downloads.DownloadAll(mode, fromCurrent);

        QVERIFY(ui.boxes.isEmpty());
        QCOMPARE(Paths(host->Requests()), requested);
        const bool thumbs = mode == 0 || mode == 2;
        for (int n = 0; n < 3; ++n) {
            if (!requested.contains(thumbs ? QStringLiteral("/thumb/%1.jpg").arg(n)
                                           : QStringLiteral("/pic/%1.jpg").arg(n)))
                continue;
            QCOMPARE(
                ReadFile(thumbs ? state.ThumbCachePath(ThumbUrl(n)) : state.PictureCachePath(PictureUrl(n))),
                thumbs ? "thumb " + QByteArray::number(n) : Picture(n));
        }
        QCOMPARE(window.modes, (QList<bool>{true, false}));
    }

    void downloadCommandsGoOverOneConnection() {
        ScriptedUi ui(state);
        RecordingWindow window(state);
        CacheDownloads thumbnails(state, window);
        thumbnails.DownloadAll(CacheDownloads::AllThumbnails, false);
        CacheDownloads pictures(state, window);
        pictures.DownloadAll(CacheDownloads::AllPictures, false);
        QVERIFY(ui.boxes.isEmpty());
        QCOMPARE(host->RequestCount(), 6);
        QCOMPARE(host->ConnectionCount(), 1);
    }

    void thumbnailOfAnEntryWithoutThumbnailAddressIsItsPicture() {
        ScriptedUi ui(state);
        RecordingWindow window(state);
        MakeBase(1, false);
        CacheDownloads downloads(state, window);
        downloads.DownloadAll(CacheDownloads::MissingThumbnails, false);
        QCOMPARE(ReadFile(state.ThumbCachePath(PictureUrl(0))), Picture(0));
        QVERIFY(!QFileInfo::exists(state.PictureCachePath(PictureUrl(0))));
    }

    void batchAnswersAfterAFailedDownload_data() {
        QTest::addColumn<outside::BoxAnswer>("answer");
        QTest::addColumn<QStringList>("requested");
        QTest::addColumn<QList<bool>>("cached");
        const QString p0 = QStringLiteral("/pic/0.jpg"), p1 = QStringLiteral("/pic/1.jpg"),
                      p2 = QStringLiteral("/pic/2.jpg");
        QTest::newRow("Retry fetches the same line again")
            << Retry << QStringList{p0, p1, p1, p2} << QList<bool>{true, true, true};
        QTest::newRow("Ignore goes on with the next line")
            << Ignore << QStringList{p0, p1, p2} << QList<bool>{true, false, true};
        QTest::newRow("Abort ends the batch and keeps what was fetched")
            << Abort << QStringList{p0, p1} << QList<bool>{true, false, false};
    }
    void batchAnswersAfterAFailedDownload() {
        QFETCH(outside::BoxAnswer, answer);
        QFETCH(QStringList, requested);
        QFETCH(QList<bool>, cached);
        ScriptedUi ui(state);
        ui.answers << answer;
        RecordingWindow window(state);
        bool inTransferAtBox = false;
        ui.onBox = [&](const ScriptedUi::Box&) { inTransferAtBox = window.inTransfer; };
        host->Enqueue(PicturePath(1), HostStandIn::Status(500, "broken"));

        CacheDownloads downloads(state, window);
        downloads.DownloadAll(CacheDownloads::AllPictures, false);

        QCOMPARE(ui.boxes.size(), 1);
        QCOMPARE(ui.boxes[0].text, QStringLiteral("Не удалось скачать файл по адресу \"") + PictureUrl(1) +
                                       QStringLiteral("\".\r\n\r\nHTTP 500 Internal Server Error"));
        QCOMPARE(ui.boxes[0].style, outside::BoxStyle(18));
        QVERIFY(inTransferAtBox);
        QCOMPARE(Paths(host->Requests()), requested);
        for (int n = 0; n < 3; ++n)
            QCOMPARE(QFileInfo::exists(state.PictureCachePath(PictureUrl(n))), cached[n]);
        QCOMPARE(ReadFile(state.PictureCachePath(PictureUrl(0))), Picture(0));
        QCOMPARE(window.modes, (QList<bool>{true, false}));
        QVERIFY(!window.inTransfer);
    }

    void stopDuringABatchEndsIt() {
        ScriptedUi ui(state);
        RecordingWindow window(state);
        CacheDownloads downloads(state, window);
        window.onProgress = [&](const QString&) {
            if (window.selected == 1)
                downloads.Stop();
        };
        downloads.DownloadAll(CacheDownloads::AllPictures, false);

        QVERIFY(ui.boxes.isEmpty());
        QCOMPARE(Paths(host->Requests()),
                 (QStringList{QStringLiteral("/pic/0.jpg"), QStringLiteral("/pic/1.jpg")}));
        QVERIFY(QFileInfo::exists(state.PictureCachePath(PictureUrl(0))));
        QVERIFY(!QFileInfo::exists(state.PictureCachePath(PictureUrl(1))));
        QCOMPARE(window.modes, (QList<bool>{true, false}));
    }

    void stopAtASkippedFileEndsTheBatch() {
        ScriptedUi ui(state);
        RecordingWindow window(state);
        for (int n = 0; n < 3; ++n)
            WriteFile(state.ThumbCachePath(ThumbUrl(n)), "cached");
        CacheDownloads downloads(state, window);
        window.onProgress = [&](const QString&) { downloads.Stop(); };
        downloads.DownloadAll(CacheDownloads::MissingThumbnails, false);
        QCOMPARE(window.visited, (QList<qint32>{0}));
        QCOMPARE(window.modes, (QList<bool>{true, false}));
    }

    void saveBatchItemWhenTheOldFileCannotBeDeleted_data() {
        QTest::addColumn<outside::BoxAnswer>("answer");
        QTest::addColumn<qint32>("result");
        QTest::addColumn<bool>("written");
        QTest::newRow("Retry deletes again") << Retry << qint32(1) << true;
        QTest::newRow("Abort") << Abort << qint32(3) << false;
        QTest::newRow("Ignore") << Ignore << qint32(5) << false;
    }
    void saveBatchItemWhenTheOldFileCannotBeDeleted() {
        QFETCH(outside::BoxAnswer, answer);
        QFETCH(qint32, result);
        QFETCH(bool, written);
        ScriptedUi ui(state);
        ui.answers << answer;
        RecordingWindow window(state);
        // A folder with something in it stands where the old file is: it cannot be deleted.
        const QString file = state.PictureCachePath(PictureUrl(0));
        QVERIFY(QDir().mkpath(file + QStringLiteral("/inside")));
        ui.onBox = [&](const ScriptedUi::Box&) {
            if (answer == Retry)
                QDir(file).removeRecursively();
        };
        CacheDownloads downloads(state, window);
        QCOMPARE(downloads.SaveBatchItem(Picture(0), file), result);
        QCOMPARE(ui.boxes.size(), 1);
        QCOMPARE(ui.boxes[0].text,
                 QStringLiteral("Ошибка сохранения загруженного файла. Не удаётся удалить старый файл."));
        QCOMPARE(ui.boxes[0].style, outside::BoxStyle(18));
        QCOMPARE(QFileInfo(file).isFile(), written);
        if (written)
            QCOMPARE(ReadFile(file), Picture(0));
    }

    void saveBatchItemWhenWritingFails_data() {
        QTest::addColumn<outside::BoxAnswer>("answer");
        QTest::addColumn<qint32>("result");
        QTest::newRow("Retry writes again") << Retry << qint32(1);
        QTest::newRow("Abort") << Abort << qint32(3);
        QTest::newRow("Ignore") << Ignore << qint32(5);
    }
    void saveBatchItemWhenWritingFails() {
        QFETCH(outside::BoxAnswer, answer);
        QFETCH(qint32, result);
        ScriptedUi ui(state);
        ui.answers << answer;
        RecordingWindow window(state);
        const QString file = state.PictureCachePath(PictureUrl(0));
        QVERIFY(QDir(state.PicturesFolder).removeRecursively());
        ui.onBox = [&](const ScriptedUi::Box&) {
            if (answer == Retry)
                QDir().mkpath(state.PicturesFolder);
        };
        CacheDownloads downloads(state, window);
        QCOMPARE(downloads.SaveBatchItem(Picture(0), file), result);
        QCOMPARE(ui.boxes.size(), 1);
        QVERIFY2(ui.boxes[0].text.startsWith(QStringLiteral("Ошибка сохранения загруженного файла.\r\n\r\n")),
                 qPrintable(ui.boxes[0].text));
        QCOMPARE(ui.boxes[0].style, outside::BoxStyle(18));
        QCOMPARE(QFileInfo::exists(file), result == 1);
    }

    void saveDownloadedFileFailures_data() {
        QTest::addColumn<bool>("undeletable");
        QTest::addColumn<QString>("text");
        QTest::newRow("old file cannot be deleted")
            << true
            << QStringLiteral("Ошибка сохранения загруженного файла. Не удаётся удалить старый файл.");
        QTest::newRow("new file cannot be written")
            << false << QStringLiteral("Ошибка сохранения загруженного файла.");
    }
    void saveDownloadedFileFailures() {
        QFETCH(bool, undeletable);
        QFETCH(QString, text);
        ScriptedUi ui(state);
        RecordingWindow window(state);
        const QString file = state.PictureCachePath(PictureUrl(0));
        if (undeletable)
            QVERIFY(QDir().mkpath(file + QStringLiteral("/inside")));
        else
            QVERIFY(QDir(state.PicturesFolder).removeRecursively());
        CacheDownloads downloads(state, window);
        downloads.SaveDownloadedFile(Picture(0), file);
        QCOMPARE(ui.boxes.size(), 1);
        QVERIFY2(ui.boxes[0].text == text || ui.boxes[0].text.startsWith(text + QStringLiteral("\r\n\r\n")),
                 qPrintable(ui.boxes[0].text));
        QCOMPARE(ui.boxes[0].style, outside::BoxStyle(16));
        QVERIFY(!QFileInfo(file).isFile());
    }

    void aDownloadCommandDuringATransferDoesNothing() {
        ScriptedUi ui(state);
        RecordingWindow window(state);
        window.SelectLine(0);
        CacheDownloads downloads(state, window);
        bool once = false;
        window.onProgress = [&](const QString&) {
            if (once)
                return;
            once = true;
            downloads.DownloadAll(CacheDownloads::AllPictures, false);
            downloads.DownloadFile(PictureUrl(1), state.PictureCachePath(PictureUrl(1)));
        };
        downloads.DownloadFile(window.directLink, state.PictureCachePath(window.directLink));
        QCOMPARE(host->RequestCount(), 1);
        QCOMPARE(window.modes, (QList<bool>{true, false}));
    }
};

SKELLION_TEST_MAIN(tst_CacheDownloads)
#include "tst_CacheDownloads.moc"
