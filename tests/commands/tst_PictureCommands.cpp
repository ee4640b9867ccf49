// SPDX-License-Identifier: GPL-3.0-or-later
#include "commands/CacheDownloads.h"
#include "commands/PictureCommands.h"
#include "linkbase/CLinks.h"
#include "platform/SystemErrorText.h"
#include "state/ProgramState.h"
#include "state/modMain.h"
#include "tests/commands/RecordingWindow.h"
#include "tests/support/HostStandIn.h"
#include "tests/support/ScriptedUi.h"
#include "tests/support/TestFiles.h"
#include "tests/support/TestMain.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <cerrno>
#include <memory>
#include <utility>

#include <sys/stat.h>

using outside::mb::Cancel;
using outside::mb::Ok;
using outside::mb::Yes;
using skellion::test::HostStandIn;
using skellion::test::ModeOf;
using skellion::test::ReadFile;
using skellion::test::RecordingWindow;
using skellion::test::ScriptedUi;
using skellion::test::TestHome;
using skellion::test::WriteFile;

namespace {

const QString Filter =
    QStringLiteral("Картинки|*.JPG;*.JPE;*.JPEG;*.GIF;*.BMP;*.DIB;*.RLE;*.PNG|Все файлы|*.*");

} // namespace

class tst_PictureCommands : public QObject {
    Q_OBJECT

    ProgramState state;

    std::unique_ptr<QTemporaryDir> caches;
    std::unique_ptr<RecordingWindow> window;
    std::unique_ptr<CacheDownloads> downloads;
    std::unique_ptr<PictureCommands> commands;
    QStringList opened;
    bool openAnswer = true;
    QStringList browsed; // the addresses handed to the browser
    bool browserAnswer = true;

    QString Picture() const { return state.PictureCachePath(window->directLink); }
    QString Thumbnail() const { return state.ThumbCachePath(window->thumbLink); }
    QString Local(const QString& name) const { return caches->filePath(name); }

private Q_SLOTS:
    void init() {
        caches =
            std::make_unique<QTemporaryDir>(TestHome::Current()->Path() + QStringLiteral("/cachesXXXXXX"));
        state.PicturesFolder = caches->filePath(QStringLiteral("Pictures"));
        state.ThumbsFolder = caches->filePath(QStringLiteral("Thumbs"));
        QVERIFY(QDir().mkpath(state.PicturesFolder));
        QVERIFY(QDir().mkpath(state.ThumbsFolder));
        state.BaseLinks = std::make_shared<CLinks>();
        for (int n = 0; n < 2; ++n) {
            const QString key = QStringLiteral("p%1.").arg(n);
            state.BaseLinks->AddEntry(key + QStringLiteral("image_link"),
                                      QStringLiteral("http://pictures.example/p/%1.jpg").arg(n));
            state.BaseLinks->AddEntry(key + QStringLiteral("thumb_link"),
                                      QStringLiteral("http://pictures.example/t/%1.jpg").arg(n));
            state.BaseLinks->AddEntry(key + QStringLiteral("image_name"),
                                      QStringLiteral("Кот %1.jpg").arg(n));
        }
        window = std::make_unique<RecordingWindow>(state);
        window->SelectLine(1);
        downloads = std::make_unique<CacheDownloads>(state, *window);
        opened.clear();
        openAnswer = true;
        browsed.clear();
        browserAnswer = true;
        commands = std::make_unique<PictureCommands>(
            state, *window, *downloads,
            [this](const QString& path, const std::function<void(bool)>& ended) {
                opened << path;
                ended(openAnswer);
            },
            [this](const QString& address) {
                browsed << address;
                return browserAnswer;
            });
    }

    void cleanup() {
        commands.reset();
        downloads.reset();
        window.reset();
        state.BaseLinks.reset();
        state.LinksXmlPath.clear();
        caches.reset();
    }

    void openHandsTheCachedPictureToTheDesktop() {
        ScriptedUi ui(state);
        WriteFile(Picture(), "picture");
        commands->mnuContext_Click(0);
        QCOMPARE(opened, QStringList{Picture()});
        QVERIFY(ui.boxes.isEmpty());
    }

    void openNeverRunsAFile() {
        ScriptedUi ui(state);
        WriteFile(Picture(), "#!/bin/sh\n");
        QVERIFY(QFile::setPermissions(Picture(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner |
                                                     QFile::ExeGroup | QFile::ExeOther));
        commands->OpenPicture();
        QCOMPARE(opened, QStringList{Picture()});
        QCOMPARE(QFileInfo(Picture()).permissions() &
                     (QFile::ExeOwner | QFile::ExeUser | QFile::ExeGroup | QFile::ExeOther),
                 QFile::Permissions());
    }

    void openFailureNamesTheFullPath_data() {
        QTest::addColumn<bool>("cached");
        QTest::addColumn<bool>("desktopOpens");
        QTest::newRow("picture not cached") << false << true;
        QTest::newRow("desktop cannot open it") << true << false;
        QTest::newRow("a link stands in the cache") << false << true;
    }
    void openFailureNamesTheFullPath() {
        QFETCH(bool, cached);
        QFETCH(bool, desktopOpens);
        ScriptedUi ui(state);
        openAnswer = desktopOpens;
        if (cached)
            WriteFile(Picture(), "picture");
        if (QByteArray(QTest::currentDataTag()).startsWith("a link")) {
            WriteFile(Local(QStringLiteral("elsewhere")), "picture");
            QVERIFY(QFile::link(Local(QStringLiteral("elsewhere")), Picture()));
        }
        commands->OpenPicture();
        QCOMPARE(ui.Texts(), QStringList{QStringLiteral("Не удаётся открыть файл \"") + Picture() +
                                         QStringLiteral("\". Возможно его ещё не скачали.")});
        QCOMPARE(ui.boxes[0].style, outside::BoxStyle(16));
        QVERIFY(Picture().startsWith(state.PicturesFolder + QLatin1Char('/')));
        QCOMPARE(opened.size(), cached ? 1 : 0);
    }

    void deleteWithNothingCachedAsksFirstThenSaysSo_data() {
        QTest::addColumn<qint32>("item");
        QTest::addColumn<QString>("question");
        QTest::addColumn<QString>("missing");
        QTest::newRow("thumbnail") << 14 << QStringLiteral("Удалить предпросмотр?")
                                   << QStringLiteral("Предпросмотр ещё не загружен. Удалять нечего ^^");
        QTest::newRow("picture") << 15 << QStringLiteral("Удалить картинку?")
                                 << QStringLiteral("Картинка ещё не загружена. Удалять нечего ^^");
    }
    void deleteWithNothingCachedAsksFirstThenSaysSo() {
        QFETCH(qint32, item);
        QFETCH(QString, question);
        QFETCH(QString, missing);
        ScriptedUi ui(state);
        ui.answers << Ok;
        commands->mnuContext_Click(item);
        QCOMPARE(ui.Texts(), (QStringList{question, missing}));
        QCOMPARE(ui.boxes[0].style, outside::BoxStyle(33));
        QCOMPARE(ui.boxes[1].style, outside::BoxStyle(64));
    }

    void deleteRemovesOnlyItsFile_data() {
        QTest::addColumn<qint32>("item");
        QTest::addColumn<bool>("thumbnail");
        QTest::newRow("thumbnail") << 14 << true;
        QTest::newRow("picture") << 15 << false;
    }
    void deleteRemovesOnlyItsFile() {
        QFETCH(qint32, item);
        QFETCH(bool, thumbnail);
        ScriptedUi ui(state);
        ui.answers << Ok;
        WriteFile(Picture(), "picture");
        WriteFile(Thumbnail(), "thumbnail");
        const int handlerRuns = window->selectionHandlerRuns;
        commands->mnuContext_Click(item);
        QCOMPARE(ui.boxes.size(), 1);
        QCOMPARE(QFileInfo::exists(Thumbnail()), !thumbnail);
        QCOMPARE(QFileInfo::exists(Picture()), thumbnail);
        QCOMPARE(window->selectionHandlerRuns, handlerRuns + 1);
    }

    void deleteCancelledKeepsTheFile() {
        ScriptedUi ui(state);
        ui.answers << Cancel;
        WriteFile(Thumbnail(), "thumbnail");
        commands->DeleteThumbnail();
        QCOMPARE(ui.Texts(), QStringList{QStringLiteral("Удалить предпросмотр?")});
        QVERIFY(QFileInfo::exists(Thumbnail()));
    }

    void deleteFailureNamesTheFile() {
        ScriptedUi ui(state);
        ui.answers << Ok;
        QVERIFY(QDir().mkpath(Picture() + QStringLiteral("/inside")));
        commands->DeletePicture();
        QCOMPARE(ui.Texts(), (QStringList{QStringLiteral("Удалить картинку?"),
                                          QStringLiteral("Не удалось удалить файл \"") + Picture() +
                                              QStringLiteral("\".")}));
        QCOMPARE(ui.boxes[1].style, outside::BoxStyle(16));
    }

    void importOfANewFile_data() {
        QTest::addColumn<qint32>("item");
        QTest::addColumn<bool>("thumbnail");
        QTest::newRow("picture") << 18 << false;
        QTest::newRow("thumbnail, with the same message") << 17 << true;
    }
    void importOfANewFile() {
        QFETCH(qint32, item);
        QFETCH(bool, thumbnail);
        ScriptedUi ui(state);
        const QString chosen = Local(QStringLiteral("chosen.png"));
        WriteFile(chosen, "chosen bytes");
        QVERIFY(QFile::setPermissions(chosen, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
        ui.fileNames << chosen;
        const int handlerRuns = window->selectionHandlerRuns;

        const mode_t umask = ::umask(027);
        commands->mnuContext_Click(item);
        ::umask(umask);

        QCOMPARE(ui.dialogs.size(), 1);
        QCOMPARE(ui.dialogs[0].filter, Filter);
        QCOMPARE(ui.dialogs[0].initialFileName, QStringLiteral("Кот 1.jpg"));
        QVERIFY(!ui.dialogs[0].save);
        QCOMPARE(ui.Texts(), QStringList{QStringLiteral("Картинка успешно скопирована.")});
        QCOMPARE(ui.boxes[0].style, outside::BoxStyle(64));
        const QString target = thumbnail ? Thumbnail() : Picture();
        QCOMPARE(ReadFile(target), QByteArray("chosen bytes"));
        QVERIFY(!(QFileInfo(target).permissions() & (QFile::ExeOwner | QFile::ExeGroup | QFile::ExeOther)));
        // Every cache file has one mode: 0644 less the umask.
        QCOMPARE(ModeOf(target), 0640);
        QCOMPARE(QDir(QFileInfo(target).path()).entryList(QDir::Files | QDir::Hidden),
                 QStringList{QFileInfo(target).fileName()});
        // The thumbnail box shows the new file at the next selection only.
        QCOMPARE(window->selectionHandlerRuns, handlerRuns);
    }

    void importOverAReadOnlyCachedPicture() {
        ScriptedUi ui(state);
        WriteFile(Picture(), "old");
        QVERIFY(QFile::setPermissions(Picture(), QFile::ReadOwner | QFile::ReadGroup));
        const QString chosen = Local(QStringLiteral("new.jpg"));
        WriteFile(chosen, "new");
        ui.fileNames << chosen;
        ui.answers << Ok;

        commands->mnuContext_Click(18);

        QCOMPARE(ui.Texts(),
                 (QStringList{
                     QStringLiteral("Файл \"") + Picture() +
                         QStringLiteral("\" уже существует в базе ссылок. Заменить его выбранным файлом \"") +
                         chosen + QStringLiteral("\"?"),
                     QStringLiteral("Картинка успешно скопирована.")}));
        QCOMPARE(ui.boxes[0].style, outside::BoxStyle(33));
        QCOMPARE(ReadFile(Picture()), QByteArray("new"));
        QVERIFY(QFileInfo(Picture()).permissions() & QFile::WriteOwner);
    }

    void importOfTheCachedFileOntoItselfKeepsIt() {
        ScriptedUi ui(state);
        WriteFile(Picture(), "same");
        ui.fileNames << Picture();
        ui.answers << Ok;
        commands->mnuContext_Click(18);
        QCOMPARE(ui.Texts().constLast(), QStringLiteral("Картинка успешно скопирована."));
        QCOMPARE(ReadFile(Picture()), QByteArray("same"));
    }

    void importStopsWhenCancelled_data() {
        QTest::addColumn<bool>("atDialog");
        QTest::newRow("dialog cancelled") << true;
        QTest::newRow("replacement refused") << false;
    }
    void importStopsWhenCancelled() {
        QFETCH(bool, atDialog);
        ScriptedUi ui(state);
        WriteFile(Picture(), "old");
        const QString chosen = Local(QStringLiteral("new.jpg"));
        WriteFile(chosen, "new");
        if (!atDialog)
            ui.fileNames << chosen;
        ui.answers << Cancel;
        commands->ImportCacheFile(QStringLiteral("Кот 1.jpg"), Picture());
        QCOMPARE(ui.boxes.size(), atDialog ? 0 : 1);
        QCOMPARE(ReadFile(Picture()), QByteArray("old"));
    }

    void importFailureShowsTheSystemsText() {
        ScriptedUi ui(state);
        WriteFile(Picture(), "old");
        ui.fileNames << Local(QStringLiteral("gone.jpg"));
        ui.answers << Ok;
        commands->ImportCacheFile(QStringLiteral("Кот 1.jpg"), Picture());
        QCOMPARE(ui.boxes.size(), 2);
        QCOMPARE(ui.boxes[1].text,
                 QStringLiteral("Не удалось скопировать файл.\r\n\r\n") + outside::SystemErrorText(ENOENT));
        QCOMPARE(ui.boxes[1].style, outside::BoxStyle(16));
        QCOMPARE(ReadFile(Picture()), QByteArray("old"));
    }

    void menuDoesNothingWhileTheListIsEmpty() {
        ScriptedUi ui(state);
        ui.fileNames << Local(QStringLiteral("any.jpg"));
        ui.answers << Ok << Ok;
        state.BaseLinks = std::make_shared<CLinks>();
        for (qint32 item = 0; item <= PictureCommands::DeleteFromServerItem; ++item)
            commands->mnuContext_Click(item);
        commands->OpenPicture();
        for (qint32 form = PictureCommands::CopyDirectLink; form <= PictureCommands::CopyMarkdown; ++form)
            commands->CopyAs(form);
        QVERIFY(ui.boxes.isEmpty());
        QCOMPARE(ui.clipboard, QString());
        QVERIFY(ui.dialogs.isEmpty());
        QVERIFY(opened.isEmpty());
        QVERIFY(browsed.isEmpty());
        QVERIFY(!commands->CanDeleteFromServer());
        QVERIFY(window->modes.isEmpty());
    }

    void deleteFromServer_data() {
        QTest::addColumn<outside::BoxAnswer>("answer");
        QTest::addColumn<bool>("browserOpens");
        QTest::addColumn<QStringList>("failure"); // the box after the question
        const QString address = QStringLiteral("https://host.example/delete/1?key=ё&x=1");
        QTest::newRow("confirmed: the browser opens the address") << Yes << true << QStringList();
        QTest::newRow("declined: nothing opens") << outside::mb::No << true << QStringList();
        QTest::newRow("question closed: nothing opens") << Cancel << true << QStringList();
        QTest::newRow("the browser fails: said so")
            << Yes << false
            << QStringList{QStringLiteral("Не удаётся открыть в браузере адрес удаления \"") + address +
                           QStringLiteral("\".")};
    }

    void deleteFromServer() {
        QFETCH(outside::BoxAnswer, answer);
        QFETCH(bool, browserOpens);
        QFETCH(QStringList, failure);
        const QString address = QStringLiteral("https://host.example/delete/1?key=ё&x=1");
        state.BaseLinks->Item(1)->delete_link = address;
        ScriptedUi ui(state);
        ui.answers << answer;
        browserAnswer = browserOpens;
        QVERIFY(commands->CanDeleteFromServer());
        commands->mnuContext_Click(PictureCommands::DeleteFromServerItem);
        QCOMPARE(ui.Texts(), QStringList{QStringLiteral("Удалить картинку \"Кот 1.jpg\" с сервера? Адрес "
                                                        "удаления откроется в браузере:\r\n") +
                                         address} +
                                 failure);
        QCOMPARE(ui.boxes[0].style, outside::mb::YesNo | outside::mb::Question);
        if (!failure.isEmpty())
            QCOMPARE(ui.boxes[1].style, outside::mb::OkOnly | outside::mb::Critical);
        QCOMPARE(browsed, answer == Yes ? QStringList{address} : QStringList());
        // The base and the caches stay as they were: the host deletes the picture, not the program.
        QCOMPARE(state.BaseLinks->Count(), 2);
        QVERIFY(opened.isEmpty());
    }

    void deleteFromServerOnlyWithAWebAddress_data() {
        QTest::addColumn<QString>("deleteLink");
        QTest::newRow("no deletion address") << QString();
        QTest::newRow("a local file") << QStringLiteral("file:///home/anna/.ssh/id_rsa");
        QTest::newRow("another program's scheme") << QStringLiteral("x-scheme-handler:run?x=1");
        QTest::newRow("a script") << QStringLiteral("javascript:alert(1)");
        QTest::newRow("no host") << QStringLiteral("http:///delete");
        QTest::newRow("no scheme") << QStringLiteral("host.example/delete/1");
        QTest::newRow("not an address") << QStringLiteral("https://host example/ delete");
    }

    void deleteFromServerOnlyWithAWebAddress() {
        QFETCH(QString, deleteLink);
        state.BaseLinks->Item(1)->delete_link = deleteLink;
        ScriptedUi ui(state);
        ui.answers << Yes;
        QVERIFY(!commands->CanDeleteFromServer());
        commands->mnuContext_Click(PictureCommands::DeleteFromServerItem);
        QCOMPARE(ui.Texts(), QStringList{QStringLiteral("У этой картинки нет адреса удаления на сервере.")});
        QCOMPARE(ui.boxes[0].style, outside::mb::OkOnly | outside::mb::Information);
        QVERIFY(browsed.isEmpty());
    }

    void removeItemRemovesTheSelectedEntry() {
        ScriptedUi ui(state);
        state.LinksXmlPath = Local(QStringLiteral("Links.XML"));
        WriteFile(Picture(), "picture");
        ui.answers << Yes;
        commands->mnuContext_Click(PictureCommands::RemoveItem);
        QCOMPARE(ui.Texts(),
                 QStringList{QStringLiteral("Удалить из базы картинку \"Кот 1.jpg\"? Картинка и её "
                                            "предпросмотр будут удалены из кэша.")});
        QCOMPARE(state.BaseLinks->Count(), 1);
        QCOMPARE(state.BaseLinks->Item(0)->image_name, QStringLiteral("Кот 0.jpg"));
        QVERIFY(
            !QFileInfo::exists(state.PictureCachePath(QStringLiteral("http://pictures.example/p/1.jpg"))));
        QVERIFY(QFileInfo::exists(state.LinksXmlPath));
    }

    void removeIsRefusedDuringADownload() {
        ScriptedUi ui(state);
        state.LinksXmlPath = Local(QStringLiteral("Links.XML"));
        HostStandIn host;
        QVERIFY(host.Listen());
        host.SetFallback(HostStandIn::Ok("bytes", "image/jpeg"));
        state.BaseLinks->AddEntry(QStringLiteral("p1.image_link"),
                                  QStringLiteral("http://%1/p/1.jpg").arg(host.HostName()));
        window->SelectLine(1);
        bool tried = false;
        window->onProgress = [&](const QString&) {
            if (!std::exchange(tried, true)) {
                ui.answers << Yes;
                commands->mnuContext_Click(PictureCommands::RemoveItem);
            }
        };
        commands->mnuContext_Click(3);
        QVERIFY(tried);
        QVERIFY(ui.boxes.isEmpty());
        QCOMPARE(state.BaseLinks->Count(), 2);
        QCOMPARE(ReadFile(Picture()), QByteArray("bytes"));
        QVERIFY(!QFileInfo::exists(state.LinksXmlPath));
    }

    void menuDownloadsTheSelectedEntrysFiles_data() {
        QTest::addColumn<qint32>("item");
        QTest::addColumn<QStringList>("requested");
        QTest::addColumn<QString>("written");
        QTest::newRow("2 thumbnail") << 2 << QStringList{QStringLiteral("/t/1.jpg")}
                                     << QStringLiteral("thumb");
        QTest::newRow("3 picture") << 3 << QStringList{QStringLiteral("/p/1.jpg")}
                                   << QStringLiteral("picture");
        QTest::newRow("5 all thumbnails")
            << 5 << QStringList{QStringLiteral("/t/0.jpg"), QStringLiteral("/t/1.jpg")} << QString();
        QTest::newRow("6 all pictures")
            << 6 << QStringList{QStringLiteral("/p/0.jpg"), QStringLiteral("/p/1.jpg")} << QString();
        QTest::newRow("8 missing thumbnails") << 8 << QStringList{QStringLiteral("/t/0.jpg")} << QString();
        QTest::newRow("9 missing pictures") << 9 << QStringList{QStringLiteral("/p/1.jpg")} << QString();
        QTest::newRow("11 missing thumbnails from the current line") << 11 << QStringList() << QString();
        QTest::newRow("12 missing pictures from the current line")
            << 12 << QStringList{QStringLiteral("/p/1.jpg")} << QString();
    }
    void menuDownloadsTheSelectedEntrysFiles() {
        QFETCH(qint32, item);
        QFETCH(QStringList, requested);
        QFETCH(QString, written);
        ScriptedUi ui(state);
        HostStandIn host;
        QVERIFY(host.Listen());
        host.SetFallback(HostStandIn::Ok("bytes", "image/jpeg"));
        for (int n = 0; n < 2; ++n) {
            const QString key = QStringLiteral("p%1.").arg(n);
            state.BaseLinks->AddEntry(key + QStringLiteral("image_link"),
                                      QStringLiteral("http://%1/p/%2.jpg").arg(host.HostName()).arg(n));
            state.BaseLinks->AddEntry(key + QStringLiteral("thumb_link"),
                                      QStringLiteral("http://%1/t/%2.jpg").arg(host.HostName()).arg(n));
        }
        window->SelectLine(1);
        // Line 1 has its thumbnail, line 0 its picture: the "missing" batches fetch the other ones.
        WriteFile(Thumbnail(), "cached");
        WriteFile(state.PictureCachePath(state.BaseLinks->Item(0)->image_link), "cached");

        commands->mnuContext_Click(item);

        QVERIFY(ui.boxes.isEmpty());
        QStringList paths;
        for (const auto& request : host.Requests())
            paths << QString::fromLatin1(request.Path());
        QCOMPARE(paths, requested);
        if (written == QLatin1String("thumb"))
            QCOMPARE(ReadFile(Thumbnail()), QByteArray("bytes"));
        if (written == QLatin1String("picture"))
            QCOMPARE(ReadFile(Picture()), QByteArray("bytes"));
    }
};

SKELLION_TEST_MAIN(tst_PictureCommands)
#include "tst_PictureCommands.moc"
