// SPDX-License-Identifier: GPL-3.0-or-later
#include "commands/BaseMerge.h"

#include "files/FileServices.h"
#include "linkbase/CLinks.h"
#include "linkbase/modXML.h"
#include "platform/SettingsStore.h"
#include "platform/SystemErrorText.h"
#include "prompts/UiPort.h"
#include "state/ProgramState.h"
#include "tests/support/ScriptedUi.h"
#include "tests/support/TestFiles.h"
#include "tests/support/TestMain.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>

#include <cerrno>
#include <memory>

using skellion::test::ReadFile;
using skellion::test::ScriptedUi;
using skellion::test::WriteFile;
using skellion::test::WrittenForm;

namespace {

QString Address(int i) {
    return QStringLiteral("http://i.example/%1.jpg").arg(i);
}

std::shared_ptr<CLinks> Links(int from, int to) {
    auto links = std::make_shared<CLinks>();
    for (int i = from; i < to; ++i)
        links->AddEntry(QStringLiteral("history(%1).image_link").arg(i), Address(i));
    return links;
}

QString RefusedBox(const QString& path) {
    return QStringLiteral("Не удаётся сохранить файл \"") + path +
           QStringLiteral("\". проверьте доступность каталога или устройства, а также наличие доступа к "
                          "нему.\r\n\r\n") +
           outside::SystemErrorText(EACCES);
}

void MakeWritable(const QString& path) {
    QFile::setPermissions(path, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
}

} // namespace

// The one merge of an incoming set into the base, against a Links.XML that its owner made read-only.
class tst_BaseMerge : public QObject {
    Q_OBJECT

    ProgramState state;
    std::unique_ptr<QTemporaryDir> dir_;

private Q_SLOTS:
    void init() {
        dir_ = std::make_unique<QTemporaryDir>();
        QVERIFY(dir_->isValid());
        state.LinksXmlPath = dir_->filePath(QStringLiteral("Links.XML"));
        state.BaseLinks = Links(0, 2);
    }

    void cleanup() {
        MakeWritable(state.LinksXmlPath);
        dir_.reset();
    }

    void refusedSave_data() {
        QTest::addColumn<bool>("saveWhenAdded");
        QTest::addColumn<int>("incomingTo"); // the incoming set holds entries 1 to incomingTo - 1
        QTest::addColumn<QList<int>>("answers");
        QTest::addColumn<bool>("writableAtFirstBox");
        QTest::addColumn<int>("boxes");
        QTest::addColumn<bool>("saved");

        QTest::newRow("new entries, Cancel at the box") << false << 4 << QList<int>{2} << false << 1 << false;
        QTest::newRow("new entries, Retry once writable") << false << 4 << QList<int>{4} << true << 1 << true;
        QTest::newRow("new entries, Retry while read-only, then Cancel")
            << false << 4 << QList<int>{4, 2} << false << 2 << false;
        QTest::newRow("nothing new, saved all the same")
            << false << 2 << QList<int>{2} << false << 1 << false;
        QTest::newRow("after the sync import's save, new entries")
            << true << 4 << QList<int>{2} << false << 1 << false;
        QTest::newRow("after the sync import's save, nothing new: no save")
            << true << 2 << QList<int>{} << false << 0 << true;
    }

    void refusedSave() {
        QFETCH(bool, saveWhenAdded);
        QFETCH(int, incomingTo);
        QFETCH(QList<int>, answers);
        QFETCH(bool, writableAtFirstBox);
        QFETCH(int, boxes);
        QFETCH(bool, saved);

        const QString& path = state.LinksXmlPath;
        QVERIFY(WriteFile(path, "old base"));
        QVERIFY(QFile::setPermissions(path, QFileDevice::ReadOwner | QFileDevice::ReadGroup));
        ScriptedUi person(state);
        for (const int answer : answers)
            person.answers << outside::BoxAnswer(answer);
        person.onBox = [&](const ScriptedUi::Box&) {
            if (writableAtFirstBox)
                MakeWritable(path);
        };
        QSignalSpy added(&state.Events(), &BaseEvents::entriesAdded);

        const BaseMerge::Added merged = BaseMerge::Merge(state, *Links(1, incomingTo), QString(),
                                                         saveWhenAdded ? BaseMerge::Steps::SaveWhenAdded
                                                                       : BaseMerge::Steps::BackupAndSave);

        const int expectedLinks = incomingTo > 2 ? incomingTo - 2 : 0;
        QCOMPARE(merged.Links, expectedLinks);
        QCOMPARE(merged.Saved, saved);
        QCOMPARE(person.boxes.size(), boxes);
        for (const ScriptedUi::Box& box : std::as_const(person.boxes)) {
            QCOMPARE(box.text, RefusedBox(path));
            QCOMPARE(box.style, outside::mb::Critical | outside::mb::RetryCancel);
        }
        QCOMPARE(state.BaseLinks->Count(), 2 + expectedLinks);
        // The entries joined the base in memory whether or not the file took them.
        QCOMPARE(added.size(), expectedLinks > 0 ? 1 : 0);
        if (expectedLinks > 0)
            QCOMPARE(added[0], (QVariantList{2, expectedLinks}));
        QCOMPARE(ReadFile(path) == "old base", !saved || boxes == 0);
        QCOMPARE(QFile::exists(path + QStringLiteral(".BAK00")), !saveWhenAdded);
    }

    // The close's save: Links.XML is written again after any change that went through the base, and
    // left alone, bytes and times, while it holds the base as it is.
    void saveChangedBase_data() {
        QTest::addColumn<QString>("change");
        QTest::addColumn<int>("entries"); // in the file afterwards
        QTest::addColumn<bool>("rewritten");

        QTest::newRow("nothing changed") << QStringLiteral("none") << 2 << false;
        QTest::newRow("an entry merged") << QStringLiteral("merge") << 3 << true;
        QTest::newRow("entries merged from a sync folder") << QStringLiteral("sync") << 4 << true;
        QTest::newRow("a field changed through an import") << QStringLiteral("field") << 2 << true;
        QTest::newRow("the owner set on every entry") << QStringLiteral("owner") << 2 << true;
        QTest::newRow("an entry removed") << QStringLiteral("remove") << 1 << true;
        QTest::newRow("a merge whose save the person cancelled") << QStringLiteral("refused") << 3 << true;
        QTest::newRow("the base replaced by an equal one") << QStringLiteral("replaced") << 2 << true;
        QTest::newRow("the file written by another program") << QStringLiteral("written") << 2 << true;
        QTest::newRow("the file removed") << QStringLiteral("deleted") << 2 << true;
    }

    void saveChangedBase() {
        QFETCH(QString, change);
        QFETCH(int, entries);
        QFETCH(bool, rewritten);

        const QString& path = state.LinksXmlPath;
        state.PicturesFolder = dir_->filePath(QStringLiteral("Pictures"));
        state.ThumbsFolder = dir_->filePath(QStringLiteral("Thumbs"));
        ScriptedUi person(state);
        QVERIFY(modXML::SaveLinks(state).Ok());
        const QByteArray saved = ReadFile(path);
        const std::optional<outside::FileServices::Stamp> before = outside::FileServices::StampOf(path);
        QVERIFY(before);

        qint32 pictures = 0;
        qint32 thumbs = 0;
        if (change == QLatin1String("merge")) {
            state.BaseLinks->Update(*Links(0, 3), QString(), pictures, thumbs, state);
        } else if (change == QLatin1String("sync")) {
            QVERIFY(QDir().mkpath(dir_->filePath(QStringLiteral("unpacked"))));
            state.BaseLinks->Update(*Links(2, 4), dir_->filePath(QStringLiteral("unpacked")), pictures,
                                    thumbs, state);
        } else if (change == QLatin1String("field")) {
            state.BaseLinks->AddEntry(state.BaseLinks->Key(1) + QStringLiteral(".image_name"),
                                      QStringLiteral("Новое имя.jpg"));
        } else if (change == QLatin1String("owner")) {
            state.BaseLinks->SetCurrentLocation();
        } else if (change == QLatin1String("remove")) {
            state.BaseLinks->Remove(0);
        } else if (change == QLatin1String("refused")) {
            QVERIFY(QFile::setPermissions(path, QFileDevice::ReadOwner));
            person.answers << outside::mb::Cancel;
            QVERIFY(!BaseMerge::Merge(state, *Links(2, 3), QString(), BaseMerge::Steps::SaveWhenAdded).Saved);
            MakeWritable(path);
        } else if (change == QLatin1String("replaced")) {
            state.BaseLinks = std::make_shared<CLinks>(*state.BaseLinks);
        } else if (change == QLatin1String("written")) {
            QVERIFY(WriteFile(path, "another program's text"));
        } else if (change == QLatin1String("deleted")) {
            QVERIFY(QFile::remove(path));
        }
        const QByteArray expected = [&] {
            ProgramState other;
            other.LinksXmlPath = dir_->filePath(QStringLiteral("expected.XML"));
            other.BaseLinks = state.BaseLinks;
            return modXML::SaveLinks(other).Ok() ? ReadFile(other.LinksXmlPath) : QByteArray();
        }();

        QVERIFY(BaseMerge::SaveChangedBase(state));

        QCOMPARE(ReadFile(path), rewritten ? expected : saved);
        QCOMPARE(outside::FileServices::StampOf(path) == before, !rewritten);
        outside::Result failure;
        const std::shared_ptr<CLinks> read = modXML::LoadLinks(path, failure);
        QVERIFY(read);
        QCOMPARE(read->Count(), entries);
        if (change == QLatin1String("field"))
            QCOMPARE(read->Link(1).image_name, QStringLiteral("Новое имя.jpg"));
        // Once written, the file holds the base: the next close leaves it alone.
        const std::optional<outside::FileServices::Stamp> after = outside::FileServices::StampOf(path);
        QVERIFY(BaseMerge::SaveChangedBase(state));
        QVERIFY(outside::FileServices::StampOf(path) == after);
        QCOMPARE(person.boxes.size(), change == QLatin1String("refused") ? 1 : 0);
    }

    // The close after a start that changed nothing: Links.XML is left alone, bytes and times, only when
    // the program wrote it last, in its own form. Any other file is written once in that form, and the
    // next start and close leave it alone.
    void unchangedCloseAfterLoad_data() {
        QTest::addColumn<QString>("form"); // what stands in place of the file that the program wrote
        QTest::addColumn<bool>("rewritten");

        QTest::newRow("the file as the program wrote it") << QStringLiteral("written") << false;
        QTest::newRow("a windows-1251 file") << QStringLiteral("windows-1251.xml") << true;
        QTest::newRow("an older program's indentation") << QStringLiteral("tab-indented.xml") << true;
        QTest::newRow("elements and attributes that the reader drops")
            << QStringLiteral("reordered-fields.xml") << true;
        QTest::newRow("empty fields as empty-element tags") << QStringLiteral("empty tags") << true;
        QTest::newRow("the program's file touched by another program") << QStringLiteral("touched") << true;
        QTest::newRow("the program's file, its record lost in an end before it was kept")
            << QStringLiteral("unrecorded") << true;
    }

    void unchangedCloseAfterLoad() {
        QFETCH(QString, form);
        QFETCH(bool, rewritten);

        const QString& path = state.LinksXmlPath;
        QVERIFY(BaseMerge::SaveBase(state));
        if (form == QLatin1String("empty tags")) {
            QByteArray bytes = ReadFile(path);
            QVERIFY(bytes.contains("<ad_link></ad_link>"));
            QVERIFY(WriteFile(path, bytes.replace("<ad_link></ad_link>", "<ad_link/>")));
        } else if (form == QLatin1String("touched")) {
            QFile file(path);
            QVERIFY(file.open(QIODevice::ReadWrite));
            QVERIFY(file.setFileTime(QDateTime(QDate(2020, 5, 17), QTime(12, 0), Qt::UTC),
                                     QFileDevice::FileModificationTime));
        } else if (form == QLatin1String("unrecorded")) {
            outside::SettingsStore().Remove(outside::settings::LinksWrittenStamp);
        } else if (form != QLatin1String("written")) {
            QVERIFY(WriteFile(path, ReadFile(QStringLiteral(SKELLION_TEST_DATA "/linkbase/") + form)));
        }
        const QByteArray found = ReadFile(path);
        const std::optional<outside::FileServices::Stamp> before = outside::FileServices::StampOf(path);

        // Each start loads the file into a state of its own, and closes with nothing changed.
        for (int start = 0; start < 2; ++start) {
            ProgramState run;
            run.LinksXmlPath = path;
            outside::Result failure;
            QVERIFY(modXML::LoadBase(run, failure));
            const QByteArray own = WrittenForm(*run.BaseLinks);
            const std::optional<outside::FileServices::Stamp> loaded = outside::FileServices::StampOf(path);

            QVERIFY(BaseMerge::SaveChangedBase(run));

            const bool written = rewritten && start == 0;
            QCOMPARE(ReadFile(path), rewritten ? own : found);
            QCOMPARE(outside::FileServices::StampOf(path) == loaded, !written);
            QCOMPARE(outside::FileServices::StampOf(path) == before, !rewritten);
        }
    }
};

SKELLION_TEST_MAIN(tst_BaseMerge)
#include "tst_BaseMerge.moc"
