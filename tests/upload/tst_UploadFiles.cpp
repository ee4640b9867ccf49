// SPDX-License-Identifier: GPL-3.0-or-later
// The upload window's files on disk when the program is killed or the disk is full: the task list
// Uplods.LST and the journal of accepted uploads.

#include "files/FileServices.h"
#include "platform/SystemErrorText.h"
#include "state/ProgramState.h"
#include "state/modMain.h"
#include "tests/support/FullDisk.h"
#include "tests/support/KillTest.h"
#include "tests/support/ScriptedUi.h"
#include "tests/support/TestFiles.h"
#include "tests/support/TestMain.h"
#include "tests/support/UploadSamples.h"
#include "upload/UploadJournal.h"
#include "upload/UploadTasks.h"

#include <QDir>
#include <QProcess>
#include <QRandomGenerator>
#include <QTemporaryDir>

#include <cerrno>

using skellion::test::ReadFile;
using skellion::test::WriteFile;

class tst_UploadFiles : public QObject {
    Q_OBJECT

    ProgramState state;

    std::unique_ptr<QTemporaryDir> dir_;

    static QStringList Files(const QString& folder) {
        return QDir(folder).entryList(QDir::Files | QDir::Hidden);
    }

private Q_SLOTS:
    void init() {
        dir_ = std::make_unique<QTemporaryDir>();
        QVERIFY(dir_->isValid());
        state.DataFolder = dir_->filePath(QStringLiteral("data"));
        state.XmlFolder = dir_->filePath(QStringLiteral("data/XML"));
        QVERIFY(QDir().mkpath(state.XmlFolder));
    }

    // Killed at any moment, the list is its old or its new content, the journal is missing, whole or
    // whole with the start of its last append, and what the kill left beside them goes at the next
    // start.
    void listAndJournalSurviveKill() {
        QByteArray lists[2];
        QByteArray journals[2]; // as started
        QByteArray grown[2];    // after the append
        for (int variant = 0; variant < 2; ++variant) {
            skellion::test::SampleTaskList(state, variant)->SaveTaskList();
            lists[variant] = ReadFile(UploadTasks::TaskListPath(state));
            const std::shared_ptr<CLinks> journal = skellion::test::SampleJournal(variant);
            UploadJournal::Remove(state);
            QVERIFY(UploadJournal::Record(state, *journal, 0));
            journals[variant] = ReadFile(UploadJournal::Path(state));
            QVERIFY(UploadJournal::Record(state, *journal, journal->Count() - 1));
            grown[variant] = ReadFile(UploadJournal::Path(state));
        }
        QVERIFY(lists[0] != lists[1] && journals[0] != journals[1]);

        QRandomGenerator random(20261219);
        int leftovers = 0;
        for (int round = 0; round < skellion::test::KillRounds(); ++round) {
            QString why;
            QVERIFY2(skellion::test::KillDuringSave(QStringLiteral(SKELLION_LIST_LOOP),
                                                    {state.DataFolder, state.XmlFolder}, random, why),
                     qPrintable(why));
            const QByteArray list = ReadFile(UploadTasks::TaskListPath(state));
            const QByteArray journal = QFile::exists(UploadJournal::Path(state))
                                           ? ReadFile(UploadJournal::Path(state))
                                           : QByteArray();
            const QString where = QStringLiteral("round %1").arg(round);
            QVERIFY2(list == lists[0] || list == lists[1], qPrintable(where));
            const auto within = [&journal](const QByteArray& started, const QByteArray& full) {
                return journal.startsWith(started) && full.startsWith(journal);
            };
            QVERIFY2(journal.isEmpty() || within(journals[0], grown[0]) || within(journals[1], grown[1]),
                     qPrintable(where));
            UploadTasks tasks(state);
            tasks.LoadTaskList();
            QCOMPARE(tasks.Count(), list == lists[0] ? 300 : 200);

            leftovers += int(Files(state.DataFolder).size() + Files(state.XmlFolder).size()) - 2;
            // What the next start does in every data folder.
            outside::FileServices::RemoveLeftovers(state.DataFolder);
            outside::FileServices::RemoveLeftovers(state.XmlFolder);
            QCOMPARE(Files(state.DataFolder), QStringList{QStringLiteral("Uplods.LST")});
            QCOMPARE(Files(state.XmlFolder),
                     journal.isEmpty() ? QStringList() : QStringList{QStringLiteral("Uploaded.XML")});
        }
        qInfo("%d kills, %d temporary files left behind", skellion::test::KillRounds(), leftovers);
    }

    void listOntoFullDisk() {
        skellion::test::SampleTaskList(state, 1)->SaveTaskList();
        const QByteArray old = ReadFile(UploadTasks::TaskListPath(state));

        // The disk fills up 1 KB into the new file.
        const skellion::test::FullDiskRun run =
            skellion::test::RunFullDisk({QStringLiteral("1024"), QStringLiteral("list"), state.DataFolder});
        QVERIFY(run.finished);
        QCOMPARE(run.exitCode, 0);
        QCOMPARE(run.shown, QStringList{QStringLiteral("Не удалось сохранить список закачек.\r\n\r\n") +
                                        outside::SystemErrorText(EFBIG)});
        QCOMPARE(ReadFile(UploadTasks::TaskListPath(state)), old);
        QCOMPARE(Files(state.DataFolder), QStringList{QStringLiteral("Uplods.LST")});
    }

    // A folder stands where the list goes: the person reads why in Russian, and the folder stays.
    void listWhereAFolderStands() {
        const QString list = UploadTasks::TaskListPath(state);
        QVERIFY(QDir().mkpath(list + QStringLiteral("/inside")));
        skellion::test::ScriptedUi ui(state);
        skellion::test::SampleTaskList(state, 1)->SaveTaskList();
        QCOMPARE(ui.Texts(), QStringList{QStringLiteral("Не удалось сохранить список закачек.\r\n\r\n"
                                                        "На этом месте каталог, а не файл.")});
        QVERIFY(QDir(list + QStringLiteral("/inside")).exists());
        QVERIFY(QDir(list).removeRecursively());
    }
};

SKELLION_TEST_MAIN(tst_UploadFiles)
#include "tst_UploadFiles.moc"
