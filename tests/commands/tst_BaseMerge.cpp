// SPDX-License-Identifier: GPL-3.0-or-later
#include "commands/BaseMerge.h"

#include "linkbase/CLinks.h"
#include "linkbase/modXML.h"
#include "platform/SystemErrorText.h"
#include "prompts/UiPort.h"
#include "state/ProgramState.h"
#include "tests/support/ScriptedUi.h"
#include "tests/support/TestFiles.h"
#include "tests/support/TestMain.h"

#include <QDir>
#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>

#include <cerrno>
#include <memory>

using skellion::test::ReadFile;
using skellion::test::ScriptedUi;
using skellion::test::WriteFile;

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
};

SKELLION_TEST_MAIN(tst_BaseMerge)
#include "tst_BaseMerge.moc"
