// SPDX-License-Identifier: GPL-3.0-or-later
#include "state/ProgramState.h"
#include "upload/UploadTasks.h"

#include "linkbase/CLinks.h"
#include "linkbase/LinksWriter.h"
#include "linkbase/modXML.h"
#include "platform/SettingsStore.h"
#include "platform/SupportLibrary.h"
#include "program/Startup.h"
#include "tests/support/FullDisk.h"
#include "tests/support/HostStandIn.h"
#include "tests/support/ScriptedUi.h"
#include "tests/support/TestFiles.h"
#include "tests/support/TestMain.h"
#include "tests/support/UploadFixture.h"
#include "upload/UploadJournal.h"
#include "upload/modTarnlowUpload.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMimeData>
#include <QProcess>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QTimer>
#include <QUrl>

#include <sys/stat.h>
#include <unistd.h>

using skellion::test::HostStandIn;
using skellion::test::PictureBytes;
using skellion::test::ReadFile;
using skellion::test::WriteFile;
using skellion::test::WritePicture;

namespace {

// Only the start of the message; the box text goes on and ends with the path of the refused file.
const QString Unsupported = QStringLiteral("Такие картинки не поддерживаются!");
const QString Succeeded = QStringLiteral("Загрузка картинок успешно завершена ^_^");
// The same status ends a run whether the server refused a picture, the file was gone or the person
// stopped it. The message box tells the cases apart.
const QString FailedWithErrors = QStringLiteral("Загрузка картинок завершена с ошибками");

// The number appears in all three addresses, so a test can tell which answer an entry came from.
// Using the same n twice gives two entries with the same image_link, which the merge test uses as
// a duplicate.
QByteArray Answer(int n) {
    return "<links><image_link>http://i.tarnlow.example/" + QByteArray::number(n) +
           ".png</image_link><thumb_link>http://t.tarnlow.example/" + QByteArray::number(n) +
           ".png</thumb_link><ad_link>http://www.tarnlow.example/" + QByteArray::number(n) +
           "</ad_link></links>";
}

// A red pixel and two pixels of other colours, as a clipboard port encodes them.
const QByteArray RedPixelPng = QByteArray::fromHex(
    "89504e470d0a1a0a0000000d4948445200000001000000010802000000907753de0000000c49444154789c63f8cfc00000"
    "03010100c9fe92ef0000000049454e44ae426082");
const QByteArray TwoPixelsPng = QByteArray::fromHex(
    "89504e470d0a1a0a0000000d49484452000000020000000108020000007b40e8dd0000000f49444154789c636068f82fa0"
    "600000072301e02896f58a0000000049454e44ae426082");

// Keeps the order of the list, so comparing the result checks the order of the tasks as well as
// their names.
QStringList FullNames(const UploadTasks& tasks) {
    QStringList names;
    for (qint32 i = 0; i < tasks.Count(); ++i)
        names << tasks.At(i).FullName;
    return names;
}

QStringList Backups(const ProgramState& state) {
    return QDir(state.XmlFolder).entryList({QStringLiteral("Links.XML.BAK*")}, QDir::Files);
}

// The damaged journals set aside beside the journal.
QStringList SetAside(const ProgramState& state) {
    return QDir(state.XmlFolder).entryList({QStringLiteral("Uploaded.XML.*.damaged")}, QDir::Files);
}

QString DamagedJournal(const ProgramState& state, const QString& aside, qint32 taken) {
    return QStringLiteral("Журнал закачки \"") + UploadJournal::Path(state) +
           QStringLiteral("\" повреждён. ") +
           (taken > 0 ? QStringLiteral("Целые записи из него (%1) добавлены в базу. ").arg(taken)
                      : QStringLiteral("Целых записей в нём не нашлось. ")) +
           QStringLiteral("Сам журнал сохранён под именем \"") + QDir(state.XmlFolder).filePath(aside) +
           QStringLiteral("\".");
}

} // namespace

class tst_UploadTasks : public QObject, protected skellion::test::UploadGround {
    Q_OBJECT

    QString pictures; // a folder of the test's own pictures

    QString Picture(const QString& name, const QByteArray& bytes = PictureBytes()) {
        return WritePicture(pictures, name, bytes);
    }

private Q_SLOTS:
    void initTestCase() { QVERIFY(modMain::InitDataLocations(state)); }

    void init() {
        for (const QString& folder : {state.XmlFolder, state.PicturesFolder, state.TempFolder}) {
            QDir(folder).removeRecursively();
            QVERIFY(QDir().mkpath(folder));
        }
        QFile::remove(UploadTasks::TaskListPath(state));
        pictures = QDir(state.DataFolder).filePath(QStringLiteral("mine"));
        QDir(pictures).removeRecursively();
        QVERIFY(QDir().mkpath(pictures));
        state.AccountLogin.clear();
        state.AccountPassword.clear();
        state.LoginCookie.clear();
        QVERIFY(StartUploadGround());
    }

    void cleanup() { EndUploadGround(); }

    void listFileHoldsFullNamesBetweenCrLf() {
        const QString a = Picture(QStringLiteral("Кот.png"));
        const QString b = Picture(QStringLiteral("b.jpg"));
        UploadTasks tasks(state);
        tasks.AddTaskFiles({a, b});
        QVERIFY(tasks.AddTaskFromText(QStringLiteral("http://example.org/c.gif")));
        tasks.SaveTaskList();
        QCOMPARE(ReadFile(UploadTasks::TaskListPath(state)),
                 (a + QStringLiteral("\r\n") + b + QStringLiteral("\r\nhttp://example.org/c.gif")).toUtf8());

        UploadTasks empty(state);
        empty.SaveTaskList();
        QVERIFY(QFile::exists(UploadTasks::TaskListPath(state)));
        QCOMPARE(ReadFile(UploadTasks::TaskListPath(state)), QByteArray());
    }

    void listFileComesBackJudgedAgain() {
        const QString kept = Picture(QStringLiteral("kept.png"));
        const QString gone = Picture(QStringLiteral("gone.png"));
        {
            UploadTasks tasks(state);
            tasks.AddTaskFiles({kept, gone});
            tasks.ToggleTaskFlag(modTarnlowUpload::FlagNotPublic);
            tasks.ToggleTaskFlag(modTarnlowUpload::FlagNoBar);
            QCOMPARE(UploadTasks::FlagsText(tasks.At(1).Flags), QStringLiteral("PB"));
            tasks.SaveTaskList();
        }
        QFile::remove(gone);
        UploadTasks tasks(state);
        tasks.LoadTaskList();
        QCOMPARE(FullNames(tasks), QStringList{kept});
        QCOMPARE(tasks.At(0).Flags, 0);
        QCOMPARE(tasks.At(0).MimeType, QStringLiteral("image/png"));
        QVERIFY(ui->boxes.isEmpty());
    }

    void listFileNamesComeBackAsWritten_data() {
        QTest::addColumn<QString>("name");
        QTest::newRow("address ending in a quote") << QStringLiteral("http://a.example/1.png\"");
        QTest::newRow("address that only a quote makes one") << QStringLiteral("ab:\"");
        QTest::newRow("address typed with blanks at its end") << QStringLiteral("http://a.example/2.png  ");
        QTest::newRow("file whose name starts with a blank") << QStringLiteral(" blank.png");
    }
    void listFileNamesComeBackAsWritten() {
        QFETCH(QString, name);
        const auto back = qScopeGuard([before = QDir::currentPath()] { QDir::setCurrent(before); });
        QVERIFY(QDir::setCurrent(pictures));
        Picture(QStringLiteral(" blank.png"));
        Picture(QStringLiteral("blank.png"));
        QVERIFY(WriteFile(UploadTasks::TaskListPath(state), name.toUtf8()));
        for (int round = 0; round < 2; ++round) {
            UploadTasks tasks(state);
            tasks.LoadTaskList();
            QCOMPARE(FullNames(tasks), QStringList{name});
            tasks.SaveTaskList();
            QCOMPARE(ReadFile(UploadTasks::TaskListPath(state)), name.toUtf8());
        }
        QVERIFY(ui->boxes.isEmpty());
    }

    // A name that the list file can hold comes back from it; only a line break is refused when added.
    void fileNamesComeBackFromTheListFile_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("refused");
        QTest::newRow("tab inside") << QStringLiteral("a\tb.png") << false;
        QTest::newRow("name of tabs and a blank") << QStringLiteral("\t \t.png") << false;
        QTest::newRow("tab at the start") << QStringLiteral("\ttab.png") << false;
        QTest::newRow("other control characters") << QStringLiteral("c\x01\x1b\x7f.png") << false;
        QTest::newRow("line feed") << QStringLiteral("line\nfeed.png") << true;
        QTest::newRow("carriage return") << QStringLiteral("carriage\rreturn.png") << true;
    }
    void fileNamesComeBackFromTheListFile() {
        QFETCH(QString, name);
        QFETCH(bool, refused);
        const QString path = Picture(name);
        const QString other = Picture(QStringLiteral("other.png"));
        {
            UploadTasks tasks(state);
            tasks.AddTaskFiles({path, other});
            QCOMPARE(FullNames(tasks), refused ? QStringList{other} : (QStringList{path, other}));
            tasks.SaveTaskList();
        }
        QCOMPARE(ui->boxes.size(), refused ? 1 : 0);
        if (refused)
            QCOMPARE(ui->boxes.at(0).text,
                     QStringLiteral("Имя файла с переводом строки не может попасть в список закачек.\r\n\r\n"
                                    "Имя файла: ") +
                         path);
        for (int round = 0; round < 2; ++round) {
            UploadTasks tasks(state);
            tasks.LoadTaskList();
            QCOMPARE(FullNames(tasks), refused ? QStringList{other} : (QStringList{path, other}));
            tasks.SaveTaskList();
        }
        QCOMPARE(ui->boxes.size(), refused ? 1 : 0);
    }

    void listFileIsTakenAsWrittenNameTwiceIncluded() {
        const QString a = Picture(QStringLiteral("a.png"));
        const QByteArray content = (a + QStringLiteral("\r\nhttp://a.example/1.png\r\n") + a +
                                    QStringLiteral("\r\nhttp://a.example/1.png"))
                                       .toUtf8();
        QVERIFY(WriteFile(UploadTasks::TaskListPath(state), content));
        UploadTasks tasks(state);
        tasks.LoadTaskList();
        QCOMPARE(tasks.Count(), 4);
        QCOMPARE(tasks.StatusText(), QString());
        tasks.AddTaskFromText(QStringLiteral("http://a.example/1.png"));
        QCOMPARE(tasks.Count(), 4);
        QCOMPARE(tasks.StatusText(), QStringLiteral("Уже в списке"));
    }

    void listFileOfBadBytes_data() {
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<QStringList>("taken");
        QTest::newRow("empty line inside does not paste")
            << QByteArray("http://a.example/1.png\r\n\r\nhttp://a.example/2.png")
            << QStringList{QStringLiteral("http://a.example/1.png"),
                           QStringLiteral("http://a.example/2.png")};
        QTest::newRow("lone line feeds and control characters")
            << QByteArray("http://a.example/1.png\nx\r\nab\x01:c\r\n\xff\xfe:zz\r\nhttp://a.example/3.png")
            << QStringList{QStringLiteral("http://a.example/3.png")};
        QTest::newRow("names that no longer exist")
            << QByteArray("/nowhere/a.png\r\n/nowhere/b.jpg\r\n") << QStringList{};
        QTest::newRow("binary") << QByteArray("\x89PNG\r\n\x1a\n\0\0\0\rIHDR\0\0\x01\0", 20) << QStringList{};
    }
    void listFileOfBadBytes() {
        QFETCH(QByteArray, content);
        QFETCH(QStringList, taken);
        ui->clipboard = QStringLiteral("http://clipboard.example/x.png");
        QVERIFY(WriteFile(UploadTasks::TaskListPath(state), content));
        UploadTasks tasks(state);
        tasks.LoadTaskList();
        QCOMPARE(FullNames(tasks), taken);
        QVERIFY(ui->boxes.isEmpty());
    }

    void hugeListFileOpensWithItsHead() {
        QByteArray line = "/nowhere/" + QByteArray(90, 'x') + ".png\r\n";
        QFile file(UploadTasks::TaskListPath(state));
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("http://a.example/first.png\r\n");
        const QByteArray block = line.repeated(10000);
        for (int i = 0; i < 100; ++i) // 100 MB
            file.write(block);
        file.close();
        UploadTasks tasks(state);
        tasks.LoadTaskList();
        QCOMPARE(FullNames(tasks), QStringList{QStringLiteral("http://a.example/first.png")});
    }

    void pastedText_data() {
        QTest::addColumn<QString>("clipboard");
        QTest::addColumn<QString>("fullName"); // empty: nothing added
        QTest::newRow("quoted padded address") << QStringLiteral("  \"http://example.org/a b.png\"  ")
                                               << QStringLiteral("http://example.org/a b.png");
        QTest::newRow("empty clipboard") << QString() << QString();
        QTest::newRow("neither address nor file") << QStringLiteral("just words") << QString();
        QTest::newRow("missing file") << QStringLiteral("/nowhere/a.png") << QString();
        QTest::newRow("address with a line break")
            << QStringLiteral("http://a.example/1\nhttp://b") << QString();
        QTest::newRow("file address of a copied file")
            << QStringLiteral("file://{pictures}/p%20q.png") << QStringLiteral("{pictures}/p q.png");
    }
    void pastedText() {
        QFETCH(QString, clipboard);
        QFETCH(QString, fullName);
        Picture(QStringLiteral("p q.png"));
        ui->clipboard = clipboard.replace(QStringLiteral("{pictures}"), pictures);
        UploadTasks tasks(state);
        QCOMPARE(tasks.AddTaskFromText(QString()), !fullName.isEmpty());
        QCOMPARE(FullNames(tasks),
                 fullName.isEmpty() ? QStringList()
                                    : QStringList{fullName.replace(QStringLiteral("{pictures}"), pictures)});
        QVERIFY(ui->boxes.isEmpty());
        if (!fullName.isEmpty())
            QCOMPARE(tasks.Selected(), 0);
    }

    void pastedPicture_data() {
        QTest::addColumn<QStringList>("files"); // pictures of the test's own the clipboard lists
        QTest::addColumn<QByteArray>("picture");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("taken"); // "picture", "files", "text" or empty for nothing
        const QStringList none;
        QTest::newRow("PNG picture") << none << RedPixelPng << QString() << QStringLiteral("picture");
        QTest::newRow("picture decoded from a JPEG, with an address beside it")
            << none << TwoPixelsPng << QStringLiteral("http://example.org/t.png")
            << QStringLiteral("picture");
        QTest::newRow("files and a picture take the files")
            << QStringList{QStringLiteral("a.png"), QStringLiteral("b.png")} << RedPixelPng << QString()
            << QStringLiteral("files");
        QTest::newRow("text only") << none << QByteArray() << QStringLiteral("http://example.org/t.png")
                                   << QStringLiteral("text");
        QTest::newRow("nothing") << none << QByteArray() << QString() << QString();
    }
    void pastedPicture() {
        QFETCH(QStringList, files);
        QFETCH(QByteArray, picture);
        QFETCH(QString, text);
        QFETCH(QString, taken);
        QStringList paths;
        for (const QString& name : std::as_const(files))
            paths << Picture(name);
        ui->clipboardFiles = paths;
        ui->clipboardPicture = picture;
        ui->clipboard = text;
        UploadTasks tasks(state);
        QSignalSpy added(&tasks, &UploadTasks::taskAdded);

        QCOMPARE(tasks.AddTaskFromText(QString()), !taken.isEmpty());
        QVERIFY(ui->boxes.isEmpty());
        const QStringList written = QDir(state.TempFolder).entryList(QDir::Files);
        if (taken == u"picture") {
            QCOMPARE(written.size(), 1);
            const QRegularExpression name(
                QStringLiteral("^Снимок \\d{4}-\\d{2}-\\d{2} \\d{2}-\\d{2}-\\d{2}\\.png$"));
            QVERIFY2(name.match(written.front()).hasMatch(), qPrintable(written.front()));
            const QString path = QDir(state.TempFolder).filePath(written.front());
            QCOMPARE(FullNames(tasks), QStringList{path});
            QCOMPARE(tasks.At(0).Name, written.front());
            QCOMPARE(tasks.At(0).MimeType, QStringLiteral("image/png"));
            const QByteArray bytes = ReadFile(path);
            QVERIFY(bytes.startsWith("\x89PNG\r\n\x1a\n"));
            QCOMPARE(bytes, picture);
            struct stat st {};
            QCOMPARE(::stat(QFile::encodeName(path).constData(), &st), 0);
            QCOMPARE(st.st_mode & 0777, 0600u);
        } else {
            QVERIFY(written.isEmpty());
            if (taken == u"files")
                QCOMPARE(FullNames(tasks), paths);
            else if (taken == u"text")
                QCOMPARE(FullNames(tasks), QStringList{text});
            else
                QCOMPARE(tasks.Count(), 0);
        }
        QCOMPARE(added.size(), tasks.Count());
    }

    // Pictures pasted within one second are numbered; each paste is a task of its own.
    void picturesOfOneSecondGetNamesOfTheirOwn() {
        const QDateTime at(QDate(2027, 1, 2), QTime(11, 26, 6));
        QStringList names;
        for (int i = 0; i < 3; ++i)
            names << QFileInfo(UploadTasks::WritePastedPicture(state, RedPixelPng, at)).fileName();
        QCOMPARE(names, (QStringList{QStringLiteral("Снимок 2027-01-02 11-26-06.png"),
                                     QStringLiteral("Снимок 2027-01-02 11-26-06 (2).png"),
                                     QStringLiteral("Снимок 2027-01-02 11-26-06 (3).png")}));

        ui->clipboardPicture = TwoPixelsPng;
        UploadTasks tasks(state);
        QVERIFY(tasks.AddTaskFromText(QString()));
        QVERIFY(tasks.AddTaskFromText(QString()));
        QCOMPARE(tasks.Count(), 2);
        QVERIFY(tasks.At(0).FullName != tasks.At(1).FullName);
        QCOMPARE(ReadFile(tasks.At(1).FullName), TwoPixelsPng);
        QVERIFY(ui->boxes.isEmpty());
    }

    void addressTask() {
        ui->inputs = {QStringLiteral("http://example.org/path/pic.jpg"),
                      QStringLiteral(" http://example.org/x"),
                      QStringLiteral("http://example.org/") + QString(100000, QLatin1Char('a')), QString()};
        UploadTasks tasks(state);
        for (int i = 0; i < 4; ++i)
            tasks.AddTaskFromAddress();
        QCOMPARE(tasks.Count(), 1);
        const UploadTasks::Task& task = tasks.At(0);
        QCOMPARE(task.Name, QStringLiteral("/pic.jpg"));
        QCOMPARE(task.Size, QStringLiteral("--"));
        QCOMPARE(task.MimeType, QStringLiteral("--"));
        QCOMPARE(UploadTasks::FlagsText(task.Flags), QStringLiteral("--"));
        // Taken as typed: a leading space is no address.
        QCOMPARE(ui->Texts(), (QStringList{QStringLiteral("Введённый Вами тект не является адресом (URL)."),
                                           QStringLiteral("Введённый Вами адрес (URL) слишком длинный.")}));
    }

    void fileDialogTask() {
        const QString path = Picture(QStringLiteral("photo.JpE"), QByteArray(2048, 'x'));
        ui->fileNames = {path};
        UploadTasks tasks(state);
        tasks.AddTaskFromFile();
        QCOMPARE(ui->dialogs.size(), 1);
        QCOMPARE(ui->dialogs.at(0).filter,
                 QStringLiteral("Картинки|*.JPG;*.JPEG;*.GIF;*.PNG;*.BMP;*.RLE;*.DIB|Все файлы|*.*"));
        QCOMPARE(tasks.Count(), 1);
        QCOMPARE(tasks.At(0).Name, QStringLiteral("photo.JpE"));
        QCOMPARE(tasks.At(0).Size, outside::qsFormatByteSize(2048));
        QCOMPARE(tasks.At(0).MimeType, QStringLiteral("image/jpeg"));
        tasks.AddTaskFromFile(); // cancelled
        QCOMPARE(tasks.Count(), 1);
    }

    // Several files chosen at once: each is taken as one file from the dialog would be, a refusal
    // told for its own file.
    void fileDialogTakesSeveralFiles() {
        const QString a = Picture(QStringLiteral("a.png"));
        const QString b = Picture(QStringLiteral("b.gif"));
        const QString folder = QDir(pictures).filePath(QStringLiteral("folder.jpg"));
        QVERIFY(QDir().mkpath(folder));
        ui->fileLists = {{a}, {b, folder, a, Picture(QStringLiteral("c.jpg"))}, {}};
        UploadTasks tasks(state);
        tasks.AddTaskFromFile();
        tasks.AddTaskFromFile();
        tasks.AddTaskFromFile(); // cancelled
        QCOMPARE(ui->dialogs.size(), 3);
        QVERIFY(ui->dialogs.at(0).multiSelect);
        QCOMPARE(FullNames(tasks), (QStringList{a, b, QDir(pictures).filePath(QStringLiteral("c.jpg"))}));
        QCOMPARE(tasks.At(1).MimeType, QStringLiteral("image/gif"));
        QCOMPARE(ui->Texts().size(), 1);
        QVERIFY(ui->Texts().at(0).contains(QStringLiteral("Это не файл картинки, а папка или устройство.")));
        QVERIFY(ui->Texts().at(0).contains(QStringLiteral("folder.jpg")));
        QVERIFY(!QDir(folder).exists() || QDir().rmdir(folder));
    }

    void droppedFiles() {
        const QString a = Picture(QStringLiteral("a.png"));
        const QString text = Picture(QStringLiteral("notes.txt"));
        const QString b = Picture(QStringLiteral("b.gif"));
        QMimeData files;
        files.setUrls({QUrl::fromLocalFile(a), QUrl::fromLocalFile(text), QUrl::fromLocalFile(b)});
        UploadTasks tasks(state);
        tasks.AddTaskFiles(UploadTasks::DroppedFiles(files));
        QCOMPARE(FullNames(tasks), (QStringList{a, b}));
        QCOMPARE(ui->boxes.size(), 1);
        QVERIFY(ui->boxes.at(0).text.startsWith(Unsupported));
        QVERIFY(ui->boxes.at(0).text.endsWith(text));

        QMimeData web;
        web.setUrls({QUrl(QStringLiteral("http://example.org/a.png"))});
        QVERIFY(UploadTasks::DroppedFiles(web).isEmpty());
        QMimeData plain;
        plain.setText(a);
        QVERIFY(UploadTasks::DroppedFiles(plain).isEmpty());
    }

    void taskInTheListIsSelectedNotAddedAgain_data() {
        QTest::addColumn<QString>("second"); // how the second task names its picture
        QTest::addColumn<bool>("both");      // both tasks are in the list
        QTest::newRow("same path twice") << QStringLiteral("same path") << false;
        QTest::newRow("hard link to the file") << QStringLiteral("hard link") << false;
        QTest::newRow("symbolic link to the file") << QStringLiteral("symbolic link") << false;
        QTest::newRow("same address twice") << QStringLiteral("same address") << false;
        QTest::newRow("same name in another folder") << QStringLiteral("other folder") << true;
        QTest::newRow("address after a file") << QStringLiteral("address") << true;
    }
    void taskInTheListIsSelectedNotAddedAgain() {
        QFETCH(QString, second);
        QFETCH(bool, both);
        const QString address = QStringLiteral("http://a.example/cat.png");
        const QString file = Picture(QStringLiteral("cat.png"));
        const QString first = second == QLatin1String("same address") ? address : file;
        QString other = file;
        if (second == QLatin1String("hard link")) {
            other = QDir(pictures).filePath(QStringLiteral("hard.png"));
            QCOMPARE(::link(QFile::encodeName(file).constData(), QFile::encodeName(other).constData()), 0);
        } else if (second == QLatin1String("symbolic link")) {
            other = QDir(pictures).filePath(QStringLiteral("link.png"));
            QVERIFY(QFile::link(file, other));
        } else if (second == QLatin1String("same address") || second == QLatin1String("address")) {
            other = address;
        } else if (second == QLatin1String("other folder")) {
            QVERIFY(QDir(pictures).mkdir(QStringLiteral("other")));
            other = Picture(QStringLiteral("other/cat.png"));
        }

        UploadTasks tasks(state);
        QVERIFY(tasks.AddTaskFromText(QStringLiteral("http://a.example/before.png")));
        QVERIFY(tasks.AddTaskFromText(first));
        QVERIFY(tasks.AddTaskFromText(QStringLiteral("http://a.example/after.png")));
        QSignalSpy added(&tasks, &UploadTasks::taskAdded);
        QSignalSpy selected(&tasks, &UploadTasks::taskSelected);
        if (other.startsWith(QLatin1String("http:")))
            QCOMPARE(tasks.AddTaskFromText(other), both);
        else
            tasks.AddTaskFiles({other});
        tasks.SaveTaskList();

        QStringList names{QStringLiteral("http://a.example/before.png"), first,
                          QStringLiteral("http://a.example/after.png")};
        if (both) {
            names << other;
            QCOMPARE(added.size(), 1);
            QCOMPARE(tasks.Selected(), 3);
            QCOMPARE(tasks.StatusText(), QString());
        } else {
            QCOMPARE(added.size(), 0);
            QCOMPARE(selected.size(), 1);
            QCOMPARE(selected.at(0).at(0).toInt(), 1);
            QCOMPARE(tasks.Selected(), 1);
            QCOMPARE(tasks.StatusText(), QStringLiteral("Уже в списке"));
        }
        QCOMPARE(FullNames(tasks), names);
        QCOMPARE(ReadFile(UploadTasks::TaskListPath(state)), names.join(QStringLiteral("\r\n")).toUtf8());
        QVERIFY(ui->boxes.isEmpty());
    }

    // A drop or a pasted list of files that names one file twice, or a file that is listed already,
    // lists it once: the later name selects the first one's line.
    void batchOfFilesListsEachFileOnce_data() {
        QTest::addColumn<QString>("second"); // how the batch names the picture again
        QTest::addColumn<bool>("pasted");    // the batch is the clipboard's list of files, not a drop
        for (const bool pasted : {false, true}) {
            const char* way = pasted ? "pasted" : "dropped";
            for (const char* second : {"same path", "hard link", "symbolic link", "other spelling", "listed"})
                QTest::addRow("%s, %s", way, second) << QString::fromLatin1(second) << pasted;
        }
    }
    void batchOfFilesListsEachFileOnce() {
        QFETCH(QString, second);
        QFETCH(bool, pasted);
        const QString cat = Picture(QStringLiteral("cat.png"));
        const QString dog = Picture(QStringLiteral("dog.png"));
        QString other = cat;
        if (second == QLatin1String("hard link")) {
            other = QDir(pictures).filePath(QStringLiteral("hard.png"));
            QCOMPARE(::link(QFile::encodeName(cat).constData(), QFile::encodeName(other).constData()), 0);
        } else if (second == QLatin1String("symbolic link")) {
            other = QDir(pictures).filePath(QStringLiteral("link.png"));
            QVERIFY(QFile::link(cat, other));
        } else if (second == QLatin1String("other spelling")) {
            other = pictures + QStringLiteral("/./cat.png");
        }

        UploadTasks tasks(state);
        QVERIFY(tasks.AddTaskFromText(QStringLiteral("http://a.example/before.png")));
        const bool listed = second == QLatin1String("listed");
        if (listed)
            tasks.AddTaskFiles({cat});
        QSignalSpy added(&tasks, &UploadTasks::taskAdded);
        const QStringList batch = listed ? QStringList{dog, other} : QStringList{cat, dog, other};
        if (pasted) {
            ui->clipboardFiles = batch;
            QVERIFY(tasks.AddTaskFromText(QString()));
        } else {
            tasks.AddTaskFiles(batch);
        }

        QCOMPARE(FullNames(tasks), (QStringList{QStringLiteral("http://a.example/before.png"), cat, dog}));
        QCOMPARE(added.size(), listed ? 1 : 2);
        QCOMPARE(tasks.Selected(), 1);
        QCOMPARE(tasks.StatusText(), QStringLiteral("Уже в списке"));
        QVERIFY(ui->boxes.isEmpty());
    }

    void fileOfTheListIsSelectedFromTheDialogToo() {
        const QString path = Picture(QStringLiteral("photo.jpg"));
        ui->fileNames = {path, path};
        UploadTasks tasks(state);
        QSignalSpy status(&tasks, &UploadTasks::statusChanged);
        tasks.AddTaskFromFile();
        tasks.AddTaskFromText(QStringLiteral("http://a.example/x.png"));
        tasks.AddTaskFromFile();
        QCOMPARE(FullNames(tasks), (QStringList{path, QStringLiteral("http://a.example/x.png")}));
        QCOMPARE(tasks.Selected(), 0);
        QCOMPARE(status.size(), 1);
        QCOMPARE(status.at(0).at(0).toString(), QStringLiteral("Уже в списке"));
    }

    void fileThatIsNoRegularFileIsRefused_data() {
        QTest::addColumn<QString>("name");
        QTest::newRow("folder named like a picture") << QStringLiteral("folder.jpg");
        QTest::newRow("pipe") << QStringLiteral("pipe.png");
        QTest::newRow("missing") << QStringLiteral("missing.png");
        QTest::newRow("line feed in the name") << QStringLiteral("two\nlines.png");
    }
    void fileThatIsNoRegularFileIsRefused() {
        QFETCH(QString, name);
        const QString path = QDir(pictures).filePath(name);
        if (name == QLatin1String("folder.jpg"))
            QVERIFY(QDir().mkpath(path));
        else if (name == QLatin1String("pipe.png"))
            QCOMPARE(::mkfifo(QFile::encodeName(path).constData(), 0600), 0);
        else if (name.contains(QLatin1Char('\n')))
            Picture(name);
        UploadTasks tasks(state);
        tasks.AddTaskFiles({path}); // a pipe opened for reading would block here
        QCOMPARE(tasks.Count(), 0);
        QCOMPARE(ui->boxes.size(), 1);
        QVERIFY(ui->boxes.at(0).text.endsWith(QStringLiteral("Имя файла: ") + path));
        QCOMPARE(ui->boxes.at(0).style, outside::mb::Critical);
    }

    void removeSelectsTheLineInItsPlace() {
        UploadTasks tasks(state);
        for (int i = 0; i < 5; ++i)
            tasks.AddTaskFromText(QStringLiteral("http://a.example/%1.png").arg(i));
        QCOMPARE(tasks.Selected(), 4);
        tasks.RemoveSelectedTask();
        QCOMPARE(tasks.Selected(), 3);
        tasks.Select(1);
        tasks.RemoveSelectedTask();
        QCOMPARE(tasks.Selected(), 1);
        QCOMPARE(tasks.At(1).FullName, QStringLiteral("http://a.example/2.png"));
        tasks.Select(-1);
        tasks.RemoveSelectedTask();
        QCOMPARE(tasks.Count(), 3);
    }

    void flagToggles() {
        UploadTasks tasks(state);
        tasks.AddTaskFromText(QStringLiteral("http://a.example/1.png"));
        tasks.ToggleTaskFlag(modTarnlowUpload::FlagNotPublic);
        QCOMPARE(UploadTasks::FlagsText(tasks.At(0).Flags), QStringLiteral("P-"));
        tasks.ToggleTaskFlag(modTarnlowUpload::FlagNotPublic);
        QCOMPARE(UploadTasks::FlagsText(tasks.At(0).Flags), QStringLiteral("--"));
        tasks.ToggleTaskFlag(modTarnlowUpload::FlagNoBar);
        QCOMPARE(UploadTasks::FlagsText(tasks.At(0).Flags), QStringLiteral("-B"));
    }

    void runWithEmptyListDoesNothing() {
        UploadTasks tasks(state);
        QSignalSpy editing(&tasks, &UploadTasks::taskEditingEnabled);
        tasks.RunUpload();
        QCOMPARE(tasks.StatusText(), QString());
        QCOMPARE(ui->beeps, 0);
        QCOMPARE(editing.size(), 0);
    }

    void runStopsAtTheTaskThatFails() {
        host->Enqueue("/index.php", HostStandIn::Ok(Answer(1)));
        host->Enqueue("/index.php", HostStandIn::Ok("<links><error>Too big</error></links>"));
        const QStringList files{Picture(QStringLiteral("1.png")), Picture(QStringLiteral("2.png")),
                                Picture(QStringLiteral("3.png"))};
        UploadTasks tasks(state);
        tasks.AddTaskFiles(files);
        QSignalSpy editing(&tasks, &UploadTasks::taskEditingEnabled);
        tasks.RunUpload();
        QCOMPARE(tasks.StatusText(), FailedWithErrors);
        QCOMPARE(FullNames(tasks), files.mid(1));
        QCOMPARE(tasks.Selected(), 0);
        QCOMPARE(tasks.UploadedLinks->Count(), 1);
        QCOMPARE(ui->beeps, 0);
        QCOMPARE(editing.size(), 2);
        QCOMPARE(editing.at(0).at(0).toBool(), false);
        QCOMPARE(editing.at(1).at(0).toBool(), true);
        QVERIFY(!tasks.Uploading);
        // The accepted picture is in the cache at once.
        QCOMPARE(ReadFile(state.PictureCachePath(QStringLiteral("http://i.tarnlow.example/1.png"))),
                 ReadFile(files.at(0)));
    }

    // The clipboard after a run holds the lines of the entries that this run added, and a run that added
    // none leaves it alone; a failed run keeps the error it showed.
    void runPutsItsEntriesOnTheClipboard_data() {
        QTest::addColumn<int>("copy");
        QTest::addColumn<int>("accepted"); // of three tasks; the next one is refused
        QTest::addColumn<QString>("clipboard");
        const QString before = QStringLiteral("before");
        QTest::newRow("nothing chosen: the clipboard stays") << 0 << 3 << before;
        QTest::newRow("direct links of a whole run")
            << 1 << 3
            << QStringLiteral("http://i.tarnlow.example/1.png\nhttp://i.tarnlow.example/2.png\n"
                              "http://i.tarnlow.example/3.png");
        QTest::newRow("Markdown of the one accepted before the failure")
            << 4 << 1
            << QStringLiteral("[![1.png](http://t.tarnlow.example/1.png)](http://i.tarnlow.example/1.png)");
        QTest::newRow("a run that failed at once leaves the clipboard") << 1 << 0 << before;
    }
    void runPutsItsEntriesOnTheClipboard() {
        QFETCH(int, copy);
        QFETCH(int, accepted);
        QFETCH(QString, clipboard);
        state.CopyAfterUpload = static_cast<UploadCopy>(copy);
        const auto reset = qScopeGuard([this] { state.CopyAfterUpload = UploadCopy::Nothing; });
        for (int n = 1; n <= accepted; ++n)
            host->Enqueue("/index.php", HostStandIn::Ok(Answer(n)));
        host->Enqueue("/index.php", HostStandIn::Ok("<links><error>Too big</error></links>"));
        ui->clipboard = QStringLiteral("before");
        UploadTasks tasks(state);
        // An entry of an earlier run of the same window is not copied again.
        tasks.UploadedLinks->AddEntry(QStringLiteral("old.image_link"),
                                      QStringLiteral("http://old.example/0.png"));
        tasks.AddTaskFiles({Picture(QStringLiteral("1.png")), Picture(QStringLiteral("2.png")),
                            Picture(QStringLiteral("3.png"))});
        tasks.RunUpload();
        QCOMPARE(ui->clipboard, clipboard);
        QCOMPARE(tasks.LastRun.First, 1);
        QCOMPARE(tasks.LastRun.Added, accepted);
        QCOMPARE(tasks.LastRun.Failed, accepted < 3);
        if (accepted < 3) {
            QVERIFY(!ui->boxes.isEmpty());
            QCOMPARE(tasks.LastRun.Message, ui->boxes.last().text);
        } else {
            QCOMPARE(tasks.LastRun.Message, QString());
        }
        QCOMPARE(&state.Ui(), ui.get());
    }

    void runOfAcceptedTasksEndsWithOneBeep() {
        host->Enqueue("/index.php", HostStandIn::Ok(Answer(1)));
        host->Enqueue("/transload.php", HostStandIn::Ok(Answer(2)));
        UploadTasks tasks(state);
        tasks.AddTaskFiles({Picture(QStringLiteral("1.png"))});
        tasks.AddTaskFromText(QStringLiteral("http://web.example/2.png"));
        QSignalSpy status(&tasks, &UploadTasks::statusChanged);
        tasks.RunUpload();
        QCOMPARE(tasks.Count(), 0);
        QCOMPARE(tasks.StatusText(), Succeeded);
        QCOMPARE(ui->beeps, 1);
        QVERIFY(status.first().at(0).toString().startsWith(QStringLiteral(" Отправлено: ")));
        // The transload task has no local file: nothing in the cache for it.
        QVERIFY(!QFile::exists(state.PictureCachePath(QStringLiteral("http://i.tarnlow.example/2.png"))));
        QVERIFY(QFile::exists(UploadJournal::Path(state)));
    }

    // A run sends all its pictures, files and addresses alike, over one kept connection to the host:
    // no new handshake for every picture.
    void runSendsItsTasksOverOneConnection() {
        for (int n = 1; n <= 3; ++n)
            host->Enqueue("/index.php", HostStandIn::Ok(Answer(n)));
        host->Enqueue("/transload.php", HostStandIn::Ok(Answer(4)));
        UploadTasks tasks(state);
        tasks.AddTaskFiles({Picture(QStringLiteral("1.png")), Picture(QStringLiteral("2.png")),
                            Picture(QStringLiteral("3.png"))});
        tasks.AddTaskFromText(QStringLiteral("http://web.example/4.png"));
        tasks.RunUpload();
        QCOMPARE(tasks.StatusText(), Succeeded);
        QCOMPARE(tasks.UploadedLinks->Count(), 4);
        QCOMPARE(host->ConnectionCount(), 1);
    }

    // The cache copies go on beside the uploads that follow; each is whole, and told of in the order of
    // the pictures, when the run ends.
    void runLeavesACacheCopyOfEveryPicture() {
        QStringList files;
        for (int n = 1; n <= 3; ++n) {
            host->Enqueue("/index.php", HostStandIn::Ok(Answer(n)));
            files << Picture(QStringLiteral("%1.png").arg(n), QByteArray("picture ").repeated(n * 10000));
        }
        static QStringList lines;
        lines.clear();
        const QtMessageHandler old = qInstallMessageHandler(
            [](QtMsgType, const QMessageLogContext&, const QString& text) { lines << text; });
        outside::ShowDebugLines();
        UploadTasks tasks(state);
        tasks.AddTaskFiles(files);
        tasks.RunUpload();
        qInstallMessageHandler(old);
        QCOMPARE(tasks.StatusText(), Succeeded);
        QStringList expected;
        for (int n = 1; n <= 3; ++n) {
            const QString url = QStringLiteral("http://i.tarnlow.example/%1.png").arg(n);
            QCOMPARE(ReadFile(state.PictureCachePath(url)), ReadFile(files.at(n - 1)));
            expected << QStringLiteral("frmUploadImages::CopyLocalImageToBase() ==>")
                     << QStringLiteral("   FileName:       ") + files.at(n - 1)
                     << QStringLiteral("   URL:            ") + url
                     << QStringLiteral("   TargetFileName: ") + state.PictureCachePath(url)
                     << QStringLiteral("   RC:             1");
        }
        QCOMPARE(lines.filter(QStringLiteral("CopyLocalImageToBase")).size(), 3);
        QStringList copyLines;
        for (qsizetype i = 0; i < lines.size(); ++i) {
            if (lines.at(i) == expected.first())
                copyLines << lines.mid(i, 5);
        }
        QCOMPARE(copyLines, expected);
        QCOMPARE(QDir(state.PicturesFolder).entryList(QDir::Files | QDir::Hidden).size(), 3);
    }

    void copyDebugLines_data() {
        QTest::addColumn<bool>("transload");
        QTest::addColumn<QString>("rc");
        QTest::newRow("file copied") << false << QStringLiteral("1");
        QTest::newRow("transload address") << true << QStringLiteral("0");
    }
    void copyDebugLines() {
        QFETCH(bool, transload);
        QFETCH(QString, rc);
        const QString source =
            transload ? QStringLiteral("http://web.example/x.png") : Picture(QStringLiteral("x.png"));
        const QString url = QStringLiteral("http://i.tarnlow.example/x.png");
        static QStringList lines;
        lines.clear();
        const QtMessageHandler old = qInstallMessageHandler(
            [](QtMsgType, const QMessageLogContext&, const QString& text) { lines << text; });
        outside::ShowDebugLines();
        UploadTasks(state).CopyLocalImageToBase(source, url);
        qInstallMessageHandler(old);
        QCOMPARE(lines, (QStringList{QStringLiteral("frmUploadImages::CopyLocalImageToBase() ==>"),
                                     QStringLiteral("   FileName:       ") + source,
                                     QStringLiteral("   URL:            ") + url,
                                     QStringLiteral("   TargetFileName: ") + state.PictureCachePath(url),
                                     QStringLiteral("   RC:             ") + rc}));
        QCOMPARE(QFile::exists(state.PictureCachePath(url)), !transload);
    }

    void cacheCopyNeitherFollowsLinksNorBreaksTheOldFile() {
        const QString url = QStringLiteral("http://i.tarnlow.example/l.png");
        const QString target = state.PictureCachePath(url);
        const QString outside = QDir(pictures).filePath(QStringLiteral("victim"));
        QVERIFY(WriteFile(outside, "keep me"));
        QVERIFY(QFile::link(outside, target));
        UploadTasks tasks(state);
        tasks.CopyLocalImageToBase(Picture(QStringLiteral("l.png"), "new picture"), url);
        QCOMPARE(ReadFile(outside), QByteArray("keep me"));
        QVERIFY(!QFileInfo(target).isSymLink());
        QCOMPARE(ReadFile(target), QByteArray("new picture"));

        tasks.CopyLocalImageToBase(QDir(pictures).filePath(QStringLiteral("gone.png")), url);
        QCOMPARE(ReadFile(target), QByteArray("new picture"));
        QCOMPARE(QDir(state.PicturesFolder).entryList(QDir::Files | QDir::Hidden).size(), 1);
    }

    // The window's events run while a copy is waited for: a large picture never freezes the window.
    void eventsRunWhileACacheCopyIsWaitedFor() {
        QByteArray bytes(24 * 1024 * 1024 + 13, Qt::Uninitialized);
        for (qsizetype i = 0; i < bytes.size(); ++i)
            bytes[i] = char(i * 131 % 251);
        const QString source = Picture(QStringLiteral("large.png"), bytes);
        const QString url = QStringLiteral("http://i.tarnlow.example/large.png");
        bool delivered = false;
        QMetaObject::invokeMethod(
            this, [&delivered] { delivered = true; }, Qt::QueuedConnection);
        UploadTasks(state).CopyLocalImageToBase(source, url);
        QVERIFY(delivered);
        QCOMPARE(ReadFile(state.PictureCachePath(url)), bytes);
    }

    void pictureDeletedBeforeTheRun() {
        const QString path = Picture(QStringLiteral("d.png"));
        UploadTasks tasks(state);
        tasks.AddTaskFiles({path});
        QFile::remove(path);
        tasks.RunUpload();
        QCOMPARE(tasks.StatusText(), FailedWithErrors);
        QCOMPARE(tasks.Count(), 1);
        QCOMPARE(ui->boxes.size(), 1);
        QVERIFY(ui->boxes.at(0).text.endsWith(path));
        QCOMPARE(host->RequestCount(), 0);
    }

    void stopDuringARequest_data() {
        QTest::addColumn<bool>("busy");
        QTest::newRow("while the host is slow to answer") << false;
        QTest::newRow("in the pause after a busy answer") << true;
    }
    // Esc while a request runs and Esc while the run waits to ask a busy host again are the same stop.
    void stopDuringARequest() {
        QFETCH(bool, busy);
        HostStandIn::Answer slow = HostStandIn::Ok(Answer(1));
        slow.delayMs = 30000;
        host->SetDefault("/index.php", busy ? HostStandIn::Status(503, "busy") : slow);
        UploadTasks tasks(state);
        tasks.AddTaskFiles({Picture(QStringLiteral("s.png"))});
        connect(&tasks, &UploadTasks::statusChanged, &tasks, [&tasks, busy](const QString& text) {
            if (!busy)
                tasks.Stop();
            else if (text.startsWith(QStringLiteral("Получено: ")))
                // The busy answer's body ends the exchange: the next turn of the events is in the pause.
                QTimer::singleShot(0, &tasks, [&tasks] { tasks.Stop(); });
        });
        tasks.RunUpload();
        QCOMPARE(tasks.StatusText(), FailedWithErrors);
        QCOMPARE(tasks.Count(), 1);
        QVERIFY(host->RequestCount() <= 1); // nothing is sent again
        QCOMPARE(ui->boxes.size(), 1);
        QCOMPARE(ui->boxes.at(0).text,
                 QStringLiteral("Не удалось загрузить картинку на сервер Tarnlow.\r\n\r\n"
                                "Передача остановлена пользователем."));
        QCOMPARE(ui->boxes.at(0).style, outside::BoxStyle(16));
    }

    // On a full disk the cache copy of an accepted picture fails: its entry stays, as the host has it,
    // and the run ends with errors and names the picture.
    void cacheCopyOntoFullDisk() {
        host->Enqueue("/index.php", HostStandIn::Ok(Answer(1)));
        host->Enqueue("/index.php", HostStandIn::Ok(Answer(2)));
        const QString large =
            Picture(QStringLiteral("large.png"), "\x89PNG\r\n\x1a\n" + QByteArray(64 * 1024, 'p'));
        const QString small = Picture(QStringLiteral("small.png"));
        UploadTasks tasks(state);
        tasks.AddTaskFiles({large, small});
        {
            // The disk fills up 8 KB into every file.
            const skellion::test::FullDiskHere full(8192);
            QVERIFY(full.Set());
            tasks.RunUpload();
        }
        QCOMPARE(tasks.StatusText(), FailedWithErrors);
        QCOMPARE(tasks.Count(), 0);
        QCOMPARE(tasks.UploadedLinks->Count(), 2);
        QCOMPARE(ui->beeps, 0);
        QCOMPARE(ui->boxes.size(), 1);
        const QString told = QStringLiteral("Картинка закачана на сервер, но её копию не удалось сохранить в "
                                            "кэше. Ссылка на неё попадёт в базу.\r\n\r\nИмя файла: ") +
                             large + QStringLiteral("\r\n\r\n");
        QVERIFY2(ui->boxes.at(0).text.startsWith(told) && ui->boxes.at(0).text.size() > told.size(),
                 qPrintable(ui->boxes.at(0).text));
        QCOMPARE(ui->boxes.at(0).style, outside::mb::Critical);
        QVERIFY(!QFile::exists(state.PictureCachePath(QStringLiteral("http://i.tarnlow.example/1.png"))));
        QCOMPARE(ReadFile(state.PictureCachePath(QStringLiteral("http://i.tarnlow.example/2.png"))),
                 ReadFile(small));

        // The entries join the base at the close, the one without its cache copy too.
        tasks.MergeUploadedLinks();
        QCOMPARE(state.BaseLinks->Count(), 2);
    }

    void lateStopDoesNotCancelTheNextRun() {
        host->Enqueue("/index.php", HostStandIn::Ok(Answer(1)));
        UploadTasks tasks(state);
        tasks.AddTaskFiles({Picture(QStringLiteral("1.png"))});
        tasks.Stop();
        tasks.RunUpload();
        QCOMPARE(tasks.StatusText(), Succeeded);
    }

    void closingMergesOnlyWhatWasAccepted() {
        UploadTasks none(state);
        none.MergeUploadedLinks();
        QVERIFY(!QFile::exists(state.LinksXmlPath));
        QVERIFY(Backups(state).isEmpty());

        QVERIFY(
            WriteFile(state.LinksXmlPath, "<?xml version=\"1.0\" encoding=\"utf-8\"?>\r\n<Links></Links>"));
        host->Enqueue("/index.php", HostStandIn::Ok(Answer(1)));
        host->Enqueue("/index.php", HostStandIn::Ok(Answer(2)));
        host->Enqueue("/index.php", HostStandIn::Ok(Answer(1))); // a picture the base holds already
        UploadTasks tasks(state);
        tasks.AddTaskFiles({Picture(QStringLiteral("1.png")), Picture(QStringLiteral("2.png")),
                            Picture(QStringLiteral("3.png"))});
        tasks.RunUpload();
        QCOMPARE(tasks.UploadedLinks->Count(), 3);
        tasks.MergeUploadedLinks();
        QCOMPARE(Backups(state).size(), 1);
        QCOMPARE(state.BaseLinks->Count(), 2);
        QCOMPARE(state.BaseLinks->Item(1)->Location, outside::qsGetFullUserName());
        const std::shared_ptr<CLinks> saved = skellion::test::LoadBase(state.LinksXmlPath);
        QVERIFY(saved);
        QCOMPARE(saved->Count(), 2);
        QVERIFY(!QFile::exists(UploadJournal::Path(state)));
    }

    void journalOfAKilledRunJoinsTheBaseAtStart() {
        QVERIFY(
            WriteFile(state.LinksXmlPath, "<?xml version=\"1.0\" encoding=\"utf-8\"?>\r\n<Links></Links>"));
        host->Enqueue("/index.php", HostStandIn::Ok(Answer(1)));
        host->Enqueue("/index.php", HostStandIn::Ok(Answer(2)));
        HostStandIn::Answer never = HostStandIn::Ok(Answer(3));
        never.delayMs = 60000;
        host->Enqueue("/index.php", never);
        QProcess child;
        child.setProcessChannelMode(QProcess::ForwardedChannels);
        child.start(QStringLiteral(SKELLION_UPLOAD_RUN_CHILD),
                    {Picture(QStringLiteral("1.png")), Picture(QStringLiteral("2.png")),
                     Picture(QStringLiteral("3.png"))});
        QVERIFY(child.waitForStarted());
        QTRY_COMPARE_WITH_TIMEOUT(host->RequestCount(), 3, 30000);
        child.kill();
        QVERIFY(child.waitForFinished());

        UploadJournal::MergeLeftOver(state);
        QCOMPARE(state.BaseLinks->Count(), 2);
        QCOMPARE(state.BaseLinks->Item(0)->image_link, QStringLiteral("http://i.tarnlow.example/1.png"));
        QCOMPARE(state.BaseLinks->Item(1)->Location, outside::qsGetFullUserName());
        QCOMPARE(skellion::test::LoadBase(state.LinksXmlPath)->Count(), 2);
        QVERIFY(!QFile::exists(UploadJournal::Path(state)));
        UploadJournal::MergeLeftOver(state); // nothing left to merge
        QCOMPARE(Backups(state).size(), 1);
    }

    // What a power loss can leave of a journal: the base still loads, the whole entries join it, and a
    // journal that does not read whole goes aside for the person to look at.
    void leftOverJournalAsAPowerLossLeavesIt_data() {
        const QByteArray head = "<?xml version=\"1.0\" encoding=\"utf-8\"?>\r\n<Links>";
        const QByteArray one = "\r\n  <Link><image_link>http://i.tarnlow.example/1.png</image_link></Link>";
        const QByteArray two = "\r\n  <Link><image_link>http://i.tarnlow.example/2.png</image_link></Link>";
        QTest::addColumn<QByteArray>("journal");
        QTest::addColumn<int>("taken");
        QTest::addColumn<bool>("setAside");
        QTest::newRow("entries as appended, no end") << head + one + two << 2 << false;
        QTest::newRow("written whole with its end") << head + one + two + "\r\n</Links>" << 2 << false;
        QTest::newRow("empty: removed") << QByteArray() << 0 << false;
        QTest::newRow("last entry cut short: the whole ones taken") << head + one + two.left(30) << 1 << true;
        QTest::newRow("cut inside its head") << head.left(20) << 0 << true;
        QTest::newRow("no XML") << QByteArray("\0\0\0\0", 4) << 0 << true;
        QTest::newRow("a whole entry behind a cut one") << head + one.left(40) + two << 1 << true;
        QTest::newRow("a damaged entry between whole ones")
            << head + one + QByteArray(one).replace("</image_link>", "</image>") + two << 2 << true;
    }
    void leftOverJournalAsAPowerLossLeavesIt() {
        QFETCH(QByteArray, journal);
        QFETCH(int, taken);
        QFETCH(bool, setAside);
        QVERIFY(WriteFile(state.LinksXmlPath, "<?xml version=\"1.0\" encoding=\"utf-8\"?>\r\n<Links>\r\n  "
                                              "<Link><image_link>http://i.tarnlow.example/0.png</image_link>"
                                              "</Link>\r\n</Links>"));
        QVERIFY(WriteFile(UploadJournal::Path(state), journal));
        state.BaseLinks = skellion::test::LoadBase(state.LinksXmlPath);
        QVERIFY(state.BaseLinks);

        UploadJournal::MergeLeftOver(state);
        QCOMPARE(state.BaseLinks->Count(), 1 + taken);
        QCOMPARE(skellion::test::LoadBase(state.LinksXmlPath)->Count(), 1 + taken);
        QCOMPARE(state.BaseLinks->Item(0)->image_link, QStringLiteral("http://i.tarnlow.example/0.png"));
        QVERIFY(!QFile::exists(UploadJournal::Path(state)));
        const QStringList aside = SetAside(state);
        QCOMPARE(aside.size(), setAside ? 1 : 0);
        QCOMPARE(ui->boxes.size(), setAside ? 1 : 0);
        if (setAside) {
            QCOMPARE(ReadFile(QDir(state.XmlFolder).filePath(aside[0])), journal);
            QCOMPARE(ui->boxes.at(0).text, DamagedJournal(state, aside[0], taken));
        }
    }

    // An append that a full disk cut short is taken back: the journal still reads whole.
    void journalAppendOntoFullDisk() {
        CLinks entries;
        entries.AddEntry(QStringLiteral("history(1).image_link"),
                         QStringLiteral("http://i.tarnlow.example/1.png"));
        QVERIFY(UploadJournal::Record(state, entries, 0));
        const QByteArray journal = ReadFile(UploadJournal::Path(state));
        entries.AddEntry(QStringLiteral("history(2).image_link"),
                         QStringLiteral("http://i.tarnlow.example/2.png"));
        entries.AddEntry(QStringLiteral("history(2).image_name"), QString(16 * 1024, u'x'));
        {
            const skellion::test::FullDiskHere full(static_cast<rlim_t>(journal.size()) + 100);
            QVERIFY(full.Set());
            QVERIFY(!UploadJournal::Record(state, entries, 1));
        }
        QCOMPARE(ReadFile(UploadJournal::Path(state)), journal);
        UploadJournal::MergeLeftOver(state);
        QCOMPARE(state.BaseLinks->Count(), 1);
        QVERIFY(ui->boxes.isEmpty());
    }

    // A journal cut at every byte of its head and its first two entries, as a power loss during the
    // first writes leaves it, alone or with a whole entry that a later run appended behind the cut: each
    // whole entry joins the base, the damaged file goes aside once, and the next run begins a new journal.
    void journalCutAnywhereLosesNoWholeEntry_data() {
        QTest::addColumn<bool>("appended");
        QTest::newRow("nothing behind the cut") << false;
        QTest::newRow("a whole entry appended behind the cut") << true;
    }
    void journalCutAnywhereLosesNoWholeEntry() {
        QFETCH(bool, appended);
        CLinks entries;
        for (int n = 1; n <= 4; ++n)
            entries.AddEntry(QStringLiteral("history(%1).image_link").arg(n),
                             QStringLiteral("http://i.tarnlow.example/%1.png").arg(n));
        const QByteArray head = modXML::LinksFileHead();
        const QByteArray first = modXML::LinkFileText(*entries.Item(0));
        const QByteArray second = modXML::LinkFileText(*entries.Item(1));
        const QByteArray behind = appended ? modXML::LinkFileText(*entries.Item(2)) : QByteArray();
        const QByteArray written = head + first + second;
        // Where the head and each entry end: a cut there, or in the blanks after it, leaves a whole journal.
        const QList<qsizetype> ends{head.size(), head.size() + first.size(), written.size()};
        const QString path = UploadJournal::Path(state);

        for (qsizetype cut = 0; cut < written.size(); ++cut) {
            const QString where = QStringLiteral("cut at byte %1").arg(cut);
            const QByteArray journal = written.left(cut) + behind;
            QStringList expected{QStringLiteral("http://i.tarnlow.example/0.png")};
            bool whole = cut == 0 && !appended;
            for (int i = 0; i < ends.size(); ++i) {
                if (cut < ends[i])
                    continue;
                if (i > 0)
                    expected << QStringLiteral("http://i.tarnlow.example/%1.png").arg(i);
                whole = written.mid(ends[i], cut - ends[i]).trimmed().isEmpty();
            }
            if (appended)
                expected << QStringLiteral("http://i.tarnlow.example/3.png");
            state.BaseLinks = std::make_shared<CLinks>();
            state.BaseLinks->AddEntry(QStringLiteral("history(0).image_link"), expected[0]);
            QVERIFY(WriteFile(path, journal));
            ui->boxes.clear();

            UploadJournal::MergeLeftOver(state);
            QStringList merged;
            for (qint32 i = 0; i < state.BaseLinks->Count(); ++i)
                merged << state.BaseLinks->Item(i)->image_link;
            QVERIFY2(merged == expected, qPrintable(where + QStringLiteral(": ") + merged.join(u' ')));
            QVERIFY2(!QFile::exists(path), qPrintable(where));
            const QStringList aside = SetAside(state);
            QVERIFY2(aside.size() == (whole ? 0 : 1), qPrintable(where));
            QVERIFY2(ui->boxes.size() == (whole ? 0 : 1), qPrintable(where));
            if (!whole) {
                QVERIFY2(ReadFile(QDir(state.XmlFolder).filePath(aside[0])) == journal, qPrintable(where));
                QCOMPARE(ui->boxes.at(0).text, DamagedJournal(state, aside[0], qint32(expected.size()) - 1));
                QVERIFY(QFile::remove(QDir(state.XmlFolder).filePath(aside[0])));
            }

            // The next run's journal is a new one, and the next start takes it whole.
            QVERIFY(UploadJournal::Record(state, entries, 3));
            UploadJournal::MergeLeftOver(state);
            QVERIFY2(state.BaseLinks->Count() == expected.size() + 1, qPrintable(where));
            QVERIFY2(ui->boxes.size() == (whole ? 0 : 1) && SetAside(state).isEmpty(), qPrintable(where));
            for (const QString& backup : Backups(state))
                QVERIFY(QFile::remove(QDir(state.XmlFolder).filePath(backup)));
        }
    }
};

SKELLION_TEST_MAIN(tst_UploadTasks)
#include "tst_UploadTasks.moc"
