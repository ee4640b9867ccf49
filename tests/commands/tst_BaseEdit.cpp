// SPDX-License-Identifier: GPL-3.0-or-later
#include "commands/BaseEdit.h"

#include "linkbase/CLink.h"
#include "linkbase/CLinks.h"
#include "linkbase/modXML.h"
#include "prompts/UiPort.h"
#include "state/ProgramState.h"
#include "tests/support/ScriptedUi.h"
#include "tests/support/TestFiles.h"
#include "tests/support/TestMain.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSignalSpy>
#include <QTemporaryDir>

#include <memory>

using skellion::test::LoadBase;
using skellion::test::ReadFile;
using skellion::test::ScriptedUi;
using skellion::test::WriteFile;

namespace {

QString PictureAddress(int i) {
    return QStringLiteral("http://i.example/p/%1.jpg").arg(i);
}
QString ThumbAddress(int i) {
    return QStringLiteral("http://t.example/p/%1.jpg").arg(i);
}
QString Name(int i) {
    return QStringLiteral("кот %1.jpg").arg(i);
}

QStringList AddressesOf(const CLinks& links) {
    QStringList addresses;
    for (qint32 i = 0; i < links.Count(); ++i)
        addresses << links.Item(i)->image_link;
    return addresses;
}

QString Question(int i) {
    return QStringLiteral("Удалить из базы картинку \"") + Name(i) +
           QStringLiteral("\"? Картинка и её предпросмотр будут удалены из кэша.");
}

} // namespace

// Removing an entry by hand, on a base saved in Links.XML with its cached files beside it.
class tst_BaseEdit : public QObject {
    Q_OBJECT

    ProgramState state;
    std::unique_ptr<QTemporaryDir> dir_;

    QString Backup() const { return state.LinksXmlPath + QStringLiteral(".BAK00"); }

    // A base of count entries, saved, with both cache files of each entry.
    void MakeBase(int count) {
        state.BaseLinks = std::make_shared<CLinks>();
        for (int i = 0; i < count; ++i) {
            const QString key = QStringLiteral("history(%1).").arg(i);
            state.BaseLinks->AddEntry(key + QStringLiteral("image_link"), PictureAddress(i));
            state.BaseLinks->AddEntry(key + QStringLiteral("thumb_link"), ThumbAddress(i));
            state.BaseLinks->AddEntry(key + QStringLiteral("image_name"), Name(i));
            QVERIFY(WriteFile(state.PictureCachePath(PictureAddress(i)), "picture " + QByteArray::number(i)));
            QVERIFY(WriteFile(state.ThumbCachePath(ThumbAddress(i)), "thumb " + QByteArray::number(i)));
        }
        QVERIFY(modXML::SaveLinks(state));
    }

    QStringList Saved() const {
        const std::shared_ptr<CLinks> saved = LoadBase(state.LinksXmlPath);
        return saved ? AddressesOf(*saved) : QStringList{QStringLiteral("no base")};
    }

private Q_SLOTS:
    void init() {
        dir_ = std::make_unique<QTemporaryDir>();
        QVERIFY(dir_->isValid());
        state.LinksXmlPath = dir_->filePath(QStringLiteral("Links.XML"));
        state.PicturesFolder = dir_->filePath(QStringLiteral("Pictures"));
        state.ThumbsFolder = dir_->filePath(QStringLiteral("Thumbs"));
        QVERIFY(QDir().mkpath(state.PicturesFolder));
        QVERIFY(QDir().mkpath(state.ThumbsFolder));
    }

    void cleanup() {
        QFile::setPermissions(state.LinksXmlPath, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
        state.BaseLinks.reset();
        dir_.reset();
    }

    void yesRemovesTheEntryAndItsCacheFiles_data() {
        QTest::addColumn<int>("count");
        QTest::addColumn<int>("index");
        QTest::newRow("first of three") << 3 << 0;
        QTest::newRow("middle of three") << 3 << 1;
        QTest::newRow("last of three") << 3 << 2;
        QTest::newRow("the only entry: an empty base") << 1 << 0;
    }

    void yesRemovesTheEntryAndItsCacheFiles() {
        QFETCH(int, count);
        QFETCH(int, index);
        MakeBase(count);
        const QByteArray before = ReadFile(state.LinksXmlPath);
        QStringList expected = AddressesOf(*state.BaseLinks);
        expected.removeAt(index);
        ScriptedUi person(state);
        person.answers << outside::mb::Yes;
        QSignalSpy removed(&state.Events(), &BaseEvents::entryRemoved);

        QVERIFY(BaseEdit::RemoveEntry(state, index));

        QCOMPARE(person.Texts(), QStringList{Question(index)});
        QCOMPARE(person.boxes[0].style, outside::mb::YesNo | outside::mb::Question);
        QCOMPARE(AddressesOf(*state.BaseLinks), expected);
        QCOMPARE(Saved(), expected);
        QCOMPARE(ReadFile(Backup()), before);
        QCOMPARE(removed.size(), 1);
        QCOMPARE(removed[0][0].toInt(), index);
        for (int i = 0; i < count; ++i) {
            QCOMPARE(QFileInfo::exists(state.PictureCachePath(PictureAddress(i))), i != index);
            QCOMPARE(QFileInfo::exists(state.ThumbCachePath(ThumbAddress(i))), i != index);
        }
    }

    void noOrAClosedBoxLeavesEverything_data() {
        QTest::addColumn<QList<int>>("answers");
        QTest::newRow("No") << QList<int>{int(outside::mb::No)};
        QTest::newRow("box closed") << QList<int>{};
    }

    void noOrAClosedBoxLeavesEverything() {
        QFETCH(QList<int>, answers);
        MakeBase(2);
        const QByteArray before = ReadFile(state.LinksXmlPath);
        const QStringList addresses = AddressesOf(*state.BaseLinks);
        ScriptedUi person(state);
        for (const int answer : answers)
            person.answers << outside::BoxAnswer(answer);
        QSignalSpy removed(&state.Events(), &BaseEvents::entryRemoved);

        QVERIFY(!BaseEdit::RemoveEntry(state, 1));

        QCOMPARE(person.Texts(), QStringList{Question(1)});
        QCOMPARE(AddressesOf(*state.BaseLinks), addresses);
        QCOMPARE(ReadFile(state.LinksXmlPath), before);
        QVERIFY(!QFileInfo::exists(Backup()));
        QVERIFY(removed.isEmpty());
        QVERIFY(QFileInfo::exists(state.PictureCachePath(PictureAddress(1))));
        QVERIFY(QFileInfo::exists(state.ThumbCachePath(ThumbAddress(1))));
    }

    void noEntryAtTheIndexAsksNothing_data() {
        QTest::addColumn<int>("index");
        QTest::newRow("no line selected") << -1;
        QTest::newRow("past the last entry") << 2;
    }

    void noEntryAtTheIndexAsksNothing() {
        QFETCH(int, index);
        MakeBase(2);
        ScriptedUi person(state);
        person.answers << outside::mb::Yes;
        QVERIFY(!BaseEdit::RemoveEntry(state, index));
        QVERIFY(person.boxes.isEmpty());
        QCOMPARE(state.BaseLinks->Count(), 2);
    }

    void missingCacheFilesAreFine() {
        MakeBase(2);
        QVERIFY(QFile::remove(state.PictureCachePath(PictureAddress(0))));
        QVERIFY(QFile::remove(state.ThumbCachePath(ThumbAddress(0))));
        ScriptedUi person(state);
        person.answers << outside::mb::Yes;
        QVERIFY(BaseEdit::RemoveEntry(state, 0));
        QCOMPARE(person.Texts(), QStringList{Question(0)});
        QCOMPARE(Saved(), QStringList{PictureAddress(1)});
    }

    void aLinkInTheCacheIsRemovedNotFollowed() {
        MakeBase(2);
        const QString outside = dir_->filePath(QStringLiteral("elsewhere.jpg"));
        QVERIFY(WriteFile(outside, "someone else's"));
        const QString picture = state.PictureCachePath(PictureAddress(0));
        QVERIFY(QFile::remove(picture));
        QVERIFY(QFile::link(outside, picture));
        const QString thumb = state.ThumbCachePath(ThumbAddress(0));
        QVERIFY(QFile::remove(thumb));
        QVERIFY(QFile::link(dir_->filePath(QStringLiteral("nowhere")), thumb));
        ScriptedUi person(state);
        person.answers << outside::mb::Yes;

        QVERIFY(BaseEdit::RemoveEntry(state, 0));

        QCOMPARE(person.Texts(), QStringList{Question(0)});
        QVERIFY(!QFileInfo(picture).isSymLink());
        QVERIFY(!QFileInfo(thumb).isSymLink());
        QCOMPARE(ReadFile(outside), QByteArray("someone else's"));
    }

    void aCacheFileThatAnotherEntryNamesStays() {
        MakeBase(2);
        // Both entries show the same thumbnail.
        state.BaseLinks->Item(1)->set_thumb_link(ThumbAddress(0));
        ScriptedUi person(state);
        person.answers << outside::mb::Yes;
        QVERIFY(BaseEdit::RemoveEntry(state, 0));
        QVERIFY(!QFileInfo::exists(state.PictureCachePath(PictureAddress(0))));
        QCOMPARE(ReadFile(state.ThumbCachePath(ThumbAddress(0))), QByteArray("thumb 0"));
    }

    void aCacheFileThatCannotGoIsTold() {
        MakeBase(2);
        const QString picture = state.PictureCachePath(PictureAddress(0));
        QVERIFY(QFile::remove(picture));
        QVERIFY(QDir().mkpath(picture + QStringLiteral("/inside")));
        ScriptedUi person(state);
        person.answers << outside::mb::Yes;

        QVERIFY(BaseEdit::RemoveEntry(state, 0));

        QCOMPARE(person.Texts(), (QStringList{Question(0), QStringLiteral("Не удалось удалить файл \"") +
                                                               picture + QStringLiteral("\".")}));
        QCOMPARE(person.boxes[1].style, outside::mb::OkOnly | outside::mb::Critical);
        QCOMPARE(Saved(), QStringList{PictureAddress(1)});
        QVERIFY(!QFileInfo::exists(state.ThumbCachePath(ThumbAddress(0))));
    }

    void aRefusedSaveStillTellsTheRemoval() {
        MakeBase(2);
        const QByteArray before = ReadFile(state.LinksXmlPath);
        QVERIFY(QFile::setPermissions(state.LinksXmlPath, QFileDevice::ReadOwner));
        ScriptedUi person(state);
        person.answers << outside::mb::Yes << outside::mb::Cancel;
        QSignalSpy removed(&state.Events(), &BaseEvents::entryRemoved);

        QVERIFY(BaseEdit::RemoveEntry(state, 0));

        QCOMPARE(person.boxes.size(), 2);
        QCOMPARE(person.boxes[1].style, outside::mb::RetryCancel | outside::mb::Critical);
        QCOMPARE(ReadFile(state.LinksXmlPath), before);
        // The window shows the base as it is in memory, where it is saved again when the window closes.
        QCOMPARE(AddressesOf(*state.BaseLinks), QStringList{PictureAddress(1)});
        QCOMPARE(removed.size(), 1);
    }
};

SKELLION_TEST_MAIN(tst_BaseEdit)
#include "tst_BaseEdit.moc"
