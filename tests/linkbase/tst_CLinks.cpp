// SPDX-License-Identifier: GPL-3.0-or-later
#include "linkbase/CLinks.h"

#include "linkbase/modXML.h"
#include "platform/SupportLibrary.h"
#include "state/ProgramState.h"
#include "state/modMain.h"
#include "tests/support/ScriptedUi.h"
#include "tests/support/TestFiles.h"
#include "tests/support/TestMain.h"

#include <QDir>
#include <QFile>
#include <QSet>
#include <QTemporaryDir>

#include <sys/stat.h>

using skellion::test::ModeOf;
using skellion::test::ReadFile;
using skellion::test::WriteFile;

namespace {

using Pairs = QList<QPair<QString, QString>>;

// A temporary set whose entries carry the given addresses, filled the way every source fills one.
CLinks SetOf(const QStringList& addresses) {
    // Each address gets a numbered key of its own, so equal addresses stay separate entries and a
    // test can hand Update duplicates.
    CLinks links;
    for (qsizetype i = 0; i < addresses.size(); ++i)
        links.AddEntry(QStringLiteral("history(%1).image_link").arg(i), addresses[i]);
    return links;
}

// In collection order, so a comparison checks the positions as well as the addresses.
QStringList AddressesOf(const CLinks& links) {
    QStringList addresses;
    for (qint32 i = 0; i < links.Count(); ++i)
        addresses << links.Item(i)->image_link;
    return addresses;
}

// Keys come back as the collection stores them, in lower case, whatever case they were added in.
QStringList KeysOf(const CLinks& links) {
    QStringList keys;
    for (qint32 i = 0; i < links.Count(); ++i)
        keys << links.Key(i);
    return keys;
}

} // namespace

class tst_CLinks : public QObject {
    Q_OBJECT

    ProgramState state;
private Q_SLOTS:
    void init();

    void addEntry_data();
    void addEntry();
    void thumbLinkFallsBackToImageLink();
    void copiesKeepCodesOfTheirOwn();
    void positionOutOfRange_data();
    void positionOutOfRange();
    void setCurrentLocation();

    void update_data();
    void update();
    void updateOfLargeSets();
    void updatePutsTheVeryEntriesIntoTheBase();
    void updateSeesAddressesChangedAfterInsertion();
    void updateOfItself();
    void keysAfterLoadAndMerge();
    void mergedEntriesOutliveTheirFile_data();
    void mergedEntriesOutliveTheirFile();
    void mergeKeepsTheDeletionAddress();
    void updateStepsOverAKeyInUse();
    void remove_data();
    void remove();
    void mergeAfterRemoveMakesUnusedKeys();

    void syncCopies_data();
    void syncCopies();

private:
    // Owns the folder that the modMain paths point into; replacing it deletes the previous row's
    // folder with all its files.
    std::unique_ptr<QTemporaryDir> data_;
};

void tst_CLinks::init() {
    data_ = std::make_unique<QTemporaryDir>();
    QVERIFY(data_->isValid());
    state.PicturesFolder = data_->filePath(QStringLiteral("Pictures"));
    state.ThumbsFolder = data_->filePath(QStringLiteral("Thumbs"));
    QVERIFY(QDir().mkpath(state.PicturesFolder));
    QVERIFY(QDir().mkpath(state.ThumbsFolder));
    QVERIFY(QDir().mkpath(data_->filePath(QStringLiteral("sync"))));
}

void tst_CLinks::addEntry_data() {
    QTest::addColumn<Pairs>("calls");
    QTest::addColumn<QStringList>("keys");
    QTest::addColumn<QString>("field"); // of the first entry
    QTest::addColumn<QString>("value");

    QTest::newRow("key and field lower-cased, value kept")
        << Pairs{{QStringLiteral("History(3).IMAGE_LINK"), QStringLiteral("Http://I.Example/A B.JPG ")},
                 {QStringLiteral("history(3).thumb_link"), QStringLiteral("http://t.example/a.jpg")}}
        << QStringList{QStringLiteral("history(3)")} << QStringLiteral("image_link")
        << QStringLiteral("Http://I.Example/A B.JPG ");
    QTest::newRow("second field of the same entry")
        << Pairs{{QStringLiteral("History(3).IMAGE_LINK"), QStringLiteral("a")},
                 {QStringLiteral("history(3).thumb_link"), QStringLiteral("http://t.example/a.jpg")}}
        << QStringList{QStringLiteral("history(3)")} << QStringLiteral("thumb_link")
        << QStringLiteral("http://t.example/a.jpg");
    QTest::newRow("field with capitals in its name")
        << Pairs{{QStringLiteral("h.LOCATION"), QStringLiteral("Иван")}} << QStringList{QStringLiteral("h")}
        << QStringLiteral("Location") << QStringLiteral("Иван");
    QTest::newRow("no such field: empty entry")
        << Pairs{{QStringLiteral("history(7).colour"), QStringLiteral("red")}}
        << QStringList{QStringLiteral("history(7)")} << QStringLiteral("image_link") << QString();
    QTest::newRow("split at the first dot")
        << Pairs{{QStringLiteral("a.b.c"), QStringLiteral("x")}} << QStringList{QStringLiteral("a")}
        << QStringLiteral("image_link") << QString();
    QTest::newRow("empty field name")
        << Pairs{{QStringLiteral("history(1)."), QStringLiteral("x")}}
        << QStringList{QStringLiteral("history(1)")} << QStringLiteral("image_link") << QString();
    QTest::newRow("no dot: nothing") << Pairs{{QStringLiteral("history(1)"), QStringLiteral("x")}}
                                     << QStringList{} << QString() << QString();
    QTest::newRow("later value overwrites")
        << Pairs{{QStringLiteral("h(0).image_name"), QStringLiteral("old")},
                 {QStringLiteral("H(0).Image_Name"), QStringLiteral("new")}}
        << QStringList{QStringLiteral("h(0)")} << QStringLiteral("image_name") << QStringLiteral("new");
    QTest::newRow("a code of the host, its name in capitals")
        << Pairs{{QStringLiteral("history(2).Image_BB2"), QStringLiteral("[img]a[/img]")}}
        << QStringList{QStringLiteral("history(2)")} << QStringLiteral("image_bb2")
        << QStringLiteral("[img]a[/img]");
    QTest::newRow("a code set empty after another")
        << Pairs{{QStringLiteral("h.thumb_html"), QStringLiteral("<a>")},
                 {QStringLiteral("h.image_bb"), QString()}}
        << QStringList{QStringLiteral("h")} << QStringLiteral("thumb_html") << QStringLiteral("<a>");
    QTest::newRow("keys without regard to case, in order of first use")
        << Pairs{{QStringLiteral("B.image_name"), QStringLiteral("1")},
                 {QStringLiteral("a.image_name"), QStringLiteral("2")},
                 {QStringLiteral("b.ad_link"), QStringLiteral("3")}}
        << QStringList{QStringLiteral("b"), QStringLiteral("a")} << QStringLiteral("ad_link")
        << QStringLiteral("3");
}

void tst_CLinks::addEntry() {
    QFETCH(Pairs, calls);
    QFETCH(QStringList, keys);
    QFETCH(QString, field);
    QFETCH(QString, value);

    CLinks links;
    for (const auto& [name, text] : calls)
        links.AddEntry(name, text);
    QCOMPARE(KeysOf(links), keys);
    // Item throws on an empty set, so the row that expects no keys has no field to look at.
    if (!keys.isEmpty())
        QCOMPARE(links.Item(0)->Field(field), value);
}

// The fallback is worked out at each read and not stored: once the thumbnail address is cleared,
// the getter gives b.jpg, the image address of that moment, and not the a.jpg it gave at first. An
// empty text counts as no address.
void tst_CLinks::thumbLinkFallsBackToImageLink() {
    CLink link;
    link.image_link = QStringLiteral("http://i.example/a.jpg");
    QCOMPARE(link.thumb_link(), link.image_link);
    link.set_thumb_link(QStringLiteral("http://t.example/a.jpg"));
    QCOMPARE(link.thumb_link(), QStringLiteral("http://t.example/a.jpg"));
    link.image_link = QStringLiteral("http://i.example/b.jpg");
    QCOMPARE(link.thumb_link(), QStringLiteral("http://t.example/a.jpg"));
    link.set_thumb_link(QString());
    QCOMPARE(link.thumb_link(), QStringLiteral("http://i.example/b.jpg"));
}

void tst_CLinks::copiesKeepCodesOfTheirOwn() {
    CLink link;
    link.image_link = QStringLiteral("http://i.example/a.jpg");
    link.set_thumb_bb(QStringLiteral("[img]a[/img]"));
    CLink copy = link;
    copy.set_thumb_bb(QStringLiteral("[img]b[/img]"));
    copy.set_image_html(QStringLiteral("<img>"));
    QCOMPARE(link.thumb_bb(), QStringLiteral("[img]a[/img]"));
    QVERIFY(link.image_html().isEmpty());
    link = copy;
    QCOMPARE(link.Field(u"thumb_bb"), QStringLiteral("[img]b[/img]"));
    QCOMPARE(link.Field(u"IMAGE_HTML"), QStringLiteral("<img>"));
    QCOMPARE(link.image_link, QStringLiteral("http://i.example/a.jpg"));
}

void tst_CLinks::positionOutOfRange_data() {
    QTest::addColumn<qint32>("index");
    QTest::newRow("negative") << -1;
    // The set under test has two entries, so 2 is the first position past the end.
    QTest::newRow("Count") << 2;
    QTest::newRow("far beyond") << 1000000;
}

void tst_CLinks::positionOutOfRange() {
    QFETCH(qint32, index);
    const CLinks links = SetOf({QStringLiteral("a"), QStringLiteral("b")});
    QVERIFY_THROWS_EXCEPTION(std::out_of_range, links.Item(index));
    QVERIFY_THROWS_EXCEPTION(std::out_of_range, links.Key(index));
    CLinks changed = links;
    QVERIFY_THROWS_EXCEPTION(std::out_of_range, changed.Remove(index));
    QCOMPARE(AddressesOf(changed), AddressesOf(links));
}

void tst_CLinks::setCurrentLocation() {
    CLinks links = SetOf({QStringLiteral("a"), QStringLiteral("b")});
    // One entry has a location already and the other has none, so the test shows that the call
    // overwrites as well as fills in.
    links.AddEntry(QStringLiteral("history(0).Location"), QStringLiteral("somebody else"));
    links.SetCurrentLocation();
    const QString name = outside::qsGetFullUserName(0);
    // An empty name would equal the location of an entry that was never touched, and the
    // comparisons below would then prove nothing.
    QVERIFY(!name.isEmpty());
    QCOMPARE(links.Item(0)->Location, name);
    QCOMPARE(links.Item(1)->Location, name);
}

void tst_CLinks::update_data() {
    QTest::addColumn<QStringList>("base");
    QTest::addColumn<QStringList>("incoming");
    QTest::addColumn<qint32>("added");
    QTest::addColumn<QStringList>("result");

    const QString a = QStringLiteral("http://i.example/A.jpg");
    const QString b = QStringLiteral("http://i.example/b.jpg");
    // The base's spelling wins: a match leaves the entry as it was and does not take over the
    // incoming letters.
    QTest::newRow("letter case only differs")
        << QStringList{a} << QStringList{QStringLiteral("HTTP://I.EXAMPLE/a.JPG")} << 0 << QStringList{a};
    // The first incoming address counts as known as soon as it is added, so the second spelling is
    // already a duplicate.
    QTest::newRow("two incoming of one address: the first")
        << QStringList{} << QStringList{b, QStringLiteral("http://I.example/B.jpg")} << 1 << QStringList{b};
    // The known address in the middle is skipped without leaving a gap: 2 are added, in the order
    // b, c.
    QTest::newRow("new ones appended in their order")
        << QStringList{a} << QStringList{b, a, QStringLiteral("c")} << 2
        << QStringList{a, b, QStringLiteral("c")};
    QTest::newRow("empty equals empty")
        << QStringList{QString()} << QStringList{QString()} << 0 << QStringList{QString()};
    // An empty address is compared like any other: the base lacks it, so the first is added and
    // the second is a duplicate.
    QTest::newRow("first empty address is added once")
        << QStringList{a} << QStringList{QString(), QString()} << 1 << QStringList{a, QString()};
    QTest::newRow("no trimming") << QStringList{a} << QStringList{a + QLatin1Char(' ')} << 1
                                 << QStringList{a, a + QLatin1Char(' ')};
    QTest::newRow("nothing incoming") << QStringList{a} << QStringList{} << 0 << QStringList{a};
}

void tst_CLinks::update() {
    QFETCH(QStringList, base);
    QFETCH(QStringList, incoming);
    QFETCH(qint32, added);
    QFETCH(QStringList, result);

    CLinks links = SetOf(base);
    qint32 pictures = 0;
    qint32 thumbs = 0;
    QCOMPARE(links.Update(SetOf(incoming), QString(), pictures, thumbs, state), added);
    QCOMPARE(AddressesOf(links), result);
}

void tst_CLinks::updateOfLargeSets() {
    // Large enough to be hashed in parts side by side; the result is checked against a plain set.
    QStringList base;
    QStringList incoming;
    for (int i = 0; i < 34000; ++i) {
        base << QStringLiteral("http://i.example/%1.jpg").arg(i);
        switch (i % 5) {
        case 0: // known, in other letters
            incoming << QStringLiteral("HTTP://I.EXAMPLE/%1.JPG").arg(i);
            break;
        case 1: // new, and twice
            incoming << QStringLiteral("http://i.example/new%1.jpg").arg(i)
                     << QStringLiteral("http://i.example/NEW%1.jpg").arg(i);
            break;
        case 2: // new, Cyrillic in both cases
            incoming << QStringLiteral("http://i.example/Ёлка%1.jpg").arg(i)
                     << QStringLiteral("http://i.example/ёлка%1.jpg").arg(i);
            break;
        default:
            incoming << QStringLiteral("http://i.example/other%1.jpg").arg(i);
        }
    }
    incoming << QString() << QString();

    QStringList expected = base;
    QSet<QString> known;
    for (const QString& address : std::as_const(base))
        known.insert(address.toLower());
    for (const QString& address : std::as_const(incoming))
        if (!known.contains(address.toLower())) {
            known.insert(address.toLower());
            expected << address;
        }

    CLinks links = SetOf(base);
    qint32 pictures = 0;
    qint32 thumbs = 0;
    QCOMPARE(links.Update(SetOf(incoming), QString(), pictures, thumbs, state),
             expected.size() - base.size());
    QCOMPARE(AddressesOf(links), expected);
    QCOMPARE(links.Key(links.Count() - 1), QStringLiteral("new_history(%1)").arg(links.Count()));
    // The same again adds nothing.
    QCOMPARE(links.Update(SetOf(incoming), QString(), pictures, thumbs, state), 0);
}

void tst_CLinks::updatePutsTheVeryEntriesIntoTheBase() {
    CLinks base = SetOf({QStringLiteral("a")});
    base.AddEntry(QStringLiteral("history(0).image_name"), QStringLiteral("kept"));
    CLinks incoming;
    incoming.AddEntry(QStringLiteral("x.image_link"), QStringLiteral("A"));
    incoming.AddEntry(QStringLiteral("x.image_name"), QStringLiteral("dropped"));
    incoming.AddEntry(QStringLiteral("y.image_link"), QStringLiteral("b"));
    qint32 pictures = 0;
    qint32 thumbs = 0;
    QCOMPARE(base.Update(incoming, QString(), pictures, thumbs, state), 1);
    QCOMPARE(base.Item(0)->image_name, QStringLiteral("kept"));
    QCOMPARE(base.Item(1).get(), incoming.Item(1).get());
}

void tst_CLinks::updateSeesAddressesChangedAfterInsertion() {
    CLinks base = SetOf({QStringLiteral("a")});
    qint32 pictures = 0;
    qint32 thumbs = 0;
    QCOMPARE(base.Update(SetOf({QStringLiteral("b")}), QString(), pictures, thumbs, state), 1);
    // Both addresses change through the public field, after the collection has seen them.
    base.Item(1)->image_link = QStringLiteral("c");
    base.AddEntry(QStringLiteral("history(0).image_link"), QStringLiteral("d"));
    QCOMPARE(base.Update(
                 SetOf({QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c"), QStringLiteral("D")}),
                 QString(), pictures, thumbs, state),
             2);
    QCOMPARE(AddressesOf(base), (QStringList{QStringLiteral("d"), QStringLiteral("c"), QStringLiteral("a"),
                                             QStringLiteral("b")}));
}

void tst_CLinks::updateOfItself() {
    CLinks base = SetOf({QStringLiteral("a"), QStringLiteral("b")});
    qint32 pictures = 0;
    qint32 thumbs = 0;
    QCOMPARE(base.Update(base, QString(), pictures, thumbs, state), 0);
    QCOMPARE(base.Count(), 2);
}

void tst_CLinks::keysAfterLoadAndMerge() {
    skellion::test::ScriptedUi ui(state);
    const std::shared_ptr<CLinks> base =
        skellion::test::LoadBase(QStringLiteral(SKELLION_TEST_DATA "/linkbase/three-entries.xml"));
    QVERIFY(base);
    qint32 pictures = 0;
    qint32 thumbs = 0;
    QCOMPARE(base->Update(SetOf({QStringLiteral("http://i.tarnlow.example/new1.jpg"),
                                 QStringLiteral("http://i.tarnlow.example/1.jpg"),
                                 QStringLiteral("http://i.tarnlow.example/new2.jpg")}),
                          QString(), pictures, thumbs, state),
             2);
    QCOMPARE(KeysOf(*base), (QStringList{QStringLiteral("history(0)"), QStringLiteral("history(1)"),
                                         QStringLiteral("history(2)"), QStringLiteral("new_history(4)"),
                                         QStringLiteral("new_history(5)")}));
    QVERIFY(ui.boxes.isEmpty());
}

void tst_CLinks::mergedEntriesOutliveTheirFile_data() {
    QTest::addColumn<bool>("asTheBase");
    QTest::newRow("a file read to be merged") << false;
    // Its entries lie in shared blocks, as their texts do.
    QTest::newRow("a file read as the base") << true;
}

void tst_CLinks::mergedEntriesOutliveTheirFile() {
    // The entries of a file share memory with each other: those merged keep their texts when the rest
    // goes.
    QFETCH(bool, asTheBase);
    skellion::test::ScriptedUi ui(state);
    std::shared_ptr<CLinks> file;
    if (asTheBase) {
        ProgramState read;
        read.LinksXmlPath = QStringLiteral(SKELLION_TEST_DATA "/linkbase/three-entries.xml");
        outside::Result failure;
        QVERIFY(modXML::LoadBase(read, failure));
        file = std::move(read.BaseLinks);
    } else {
        file = skellion::test::LoadBase(QStringLiteral(SKELLION_TEST_DATA "/linkbase/three-entries.xml"));
    }
    QVERIFY(file);
    QCOMPARE(file->Count(), 3);
    QList<QStringList> expected;
    for (qint32 i = 1; i < 3; ++i) {
        const CLink& link = *file->Item(i);
        expected << QStringList{link.Location, link.image_link, link.image_name, link.thumb_link()};
    }
    CLinks base = SetOf({AddressesOf(*file)[0]});
    qint32 pictures = 0;
    qint32 thumbs = 0;
    QCOMPARE(base.Update(*file, QString(), pictures, thumbs, state), 2);
    QCOMPARE(base.Item(1).get(), file->Item(1).get());
    file.reset();
    QList<QStringList> merged;
    for (qint32 i = 1; i < 3; ++i) {
        const CLink& link = *base.Item(i);
        merged << QStringList{link.Location, link.image_link, link.image_name, link.thumb_link()};
    }
    QCOMPARE(merged, expected);
    QVERIFY(ui.boxes.isEmpty());
}

void tst_CLinks::mergeKeepsTheDeletionAddress() {
    skellion::test::ScriptedUi ui(state);
    std::shared_ptr<CLinks> file =
        skellion::test::LoadBase(QStringLiteral(SKELLION_TEST_DATA "/linkbase/deletion-address.xml"));
    QVERIFY(file);
    CLinks base;
    qint32 pictures = 0;
    qint32 thumbs = 0;
    QCOMPARE(base.Update(*file, QString(), pictures, thumbs, state), 2);
    file.reset();
    QCOMPARE(base.Item(0)->delete_link, QStringLiteral("http://i.tarnlow.example/delete/a1?key=x&y=1"));
    QCOMPARE(base.Item(1)->delete_link, QString());
}

void tst_CLinks::updateStepsOverAKeyInUse() {
    CLinks base;
    base.AddEntry(QStringLiteral("new_history(2).image_link"), QStringLiteral("a"));
    qint32 pictures = 0;
    qint32 thumbs = 0;
    QCOMPARE(base.Update(SetOf({QStringLiteral("b")}), QString(), pictures, thumbs, state), 1);
    QCOMPARE(KeysOf(base), (QStringList{QStringLiteral("new_history(2)"), QStringLiteral("new_history(3)")}));
    QCOMPARE(AddressesOf(base), (QStringList{QStringLiteral("a"), QStringLiteral("b")}));
}

void tst_CLinks::remove_data() {
    QTest::addColumn<QStringList>("addresses");
    // The first entries are made by AddEntry, which indexes their keys; Update appends the rest, which are
    // indexed when a key is next looked for.
    QTest::addColumn<qint32>("indexed");
    QTest::addColumn<qint32>("index");
    const QStringList four{QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c"),
                           QStringLiteral("d")};
    QTest::newRow("first of an indexed base") << four << 4 << 0;
    QTest::newRow("middle of an indexed base") << four << 4 << 2;
    QTest::newRow("last of an indexed base") << four << 4 << 3;
    QTest::newRow("the only entry") << QStringList{QStringLiteral("a")} << 1 << 0;
    QTest::newRow("indexed, before entries not indexed yet") << four << 2 << 1;
    QTest::newRow("not indexed yet") << four << 1 << 2;
}

void tst_CLinks::remove() {
    QFETCH(QStringList, addresses);
    QFETCH(qint32, indexed);
    QFETCH(qint32, index);
    CLinks links = SetOf(addresses.mid(0, indexed));
    qint32 pictures = 0;
    qint32 thumbs = 0;
    QCOMPARE(links.Update(SetOf(addresses.mid(indexed)), QString(), pictures, thumbs, state),
             addresses.size() - indexed);
    QStringList keys = KeysOf(links);
    const QString removedKey = keys.takeAt(index);
    addresses.removeAt(index);

    links.Remove(index);
    QCOMPARE(AddressesOf(links), addresses);
    QCOMPARE(KeysOf(links), keys);
    // Every key that stays still names its own entry, and the removed one none.
    for (const QString& key : keys)
        links.AddEntry(key + QStringLiteral(".Location"), key);
    QCOMPARE(links.Count(), keys.size());
    for (qint32 i = 0; i < links.Count(); ++i)
        QCOMPARE(links.Item(i)->Location, links.Key(i));
    links.AddEntry(removedKey + QStringLiteral(".image_link"), QStringLiteral("again"));
    QCOMPARE(links.Count(), keys.size() + 1);
    QCOMPARE(links.Key(links.Count() - 1), removedKey);
    QCOMPARE(links.Item(links.Count() - 1)->image_link, QStringLiteral("again"));
}

void tst_CLinks::mergeAfterRemoveMakesUnusedKeys() {
    CLinks base;
    qint32 pictures = 0;
    qint32 thumbs = 0;
    QCOMPARE(base.Update(SetOf({QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c")}), QString(),
                         pictures, thumbs, state),
             3);
    base.Remove(0);
    QCOMPARE(base.Update(SetOf({QStringLiteral("d")}), QString(), pictures, thumbs, state), 1);
    QCOMPARE(KeysOf(base), (QStringList{QStringLiteral("new_history(2)"), QStringLiteral("new_history(3)"),
                                        QStringLiteral("new_history(4)")}));
    QCOMPARE(AddressesOf(base), (QStringList{QStringLiteral("b"), QStringLiteral("c"), QStringLiteral("d")}));
}

void tst_CLinks::syncCopies_data() {
    QTest::addColumn<bool>("known");    // the base holds the entry already
    QTest::addColumn<bool>("withSync"); // a SyncPath is given
    QTest::addColumn<bool>("picture");  // the sync folder carries the picture
    QTest::addColumn<bool>("thumb");    // ... and the thumbnail
    QTest::addColumn<bool>("ownThumb"); // the entry has a thumbnail address of its own
    QTest::addColumn<bool>("readOnly"); // the local cached files are read-only

    // The sync folder does hold both files in this row, so only the empty path can be what
    // prevents the copying.
    QTest::newRow("no sync path: nothing copied") << false << false << true << true << true << false;
    QTest::newRow("new entry: both copied") << false << true << true << true << true << false;
    // An entry that is not added still brings its files: the count of added entries is 0 while
    // both copy counters rise.
    QTest::newRow("known entry: local files replaced") << true << true << true << true << true << false;
    // Without a thumbnail address the getter falls back to image_link, so the thumbnail's file
    // name derives from that address too.
    QTest::newRow("thumbnail named after image_link") << true << true << true << true << false << false;
    // Each file is handled by itself: the missing picture neither removes the local one nor keeps
    // the thumbnail from being copied.
    QTest::newRow("missing in sync: local file kept") << true << true << false << true << true << false;
    QTest::newRow("read-only local files replaced") << true << true << true << true << true << true;
}

void tst_CLinks::syncCopies() {
    QFETCH(bool, known);
    QFETCH(bool, withSync);
    QFETCH(bool, picture);
    QFETCH(bool, thumb);
    QFETCH(bool, ownThumb);
    QFETCH(bool, readOnly);

    const QString image = QStringLiteral("http://i.example/pic.jpg?s=1");
    const QString thumbAddress = ownThumb ? QStringLiteral("http://t.example/pic.jpg") : image;
    CLinks incoming;
    incoming.AddEntry(QStringLiteral("history(0).image_link"), image);
    if (ownThumb)
        incoming.AddEntry(QStringLiteral("history(0).thumb_link"), thumbAddress);

    CLinks base;
    if (known)
        base.AddEntry(QStringLiteral("history(0).image_link"), image.toUpper());
    const QString localPicture = state.PictureCachePath(image);
    const QString localThumb = state.ThumbCachePath(thumbAddress);
    WriteFile(localPicture, "old picture");
    WriteFile(localThumb, "old thumb");
    if (readOnly) {
        QFile::setPermissions(localPicture, QFileDevice::ReadOwner);
        QFile::setPermissions(localThumb, QFileDevice::ReadOwner);
    }

    const QString sync = data_->filePath(QStringLiteral("sync"));
    if (picture)
        WriteFile(sync + QStringLiteral("/Pictures_") + modMain::CacheFileName(image), "new picture");
    if (thumb)
        WriteFile(sync + QStringLiteral("/Thumbs_") + modMain::CacheFileName(thumbAddress), "new thumb");

    qint32 pictures = 5;
    qint32 thumbs = 7;
    const mode_t umask = ::umask(027);
    const qint32 added = base.Update(incoming, withSync ? sync : QString(), pictures, thumbs, state);
    ::umask(umask);
    QCOMPARE(added, known ? 0 : 1);

    const bool pictureCopied = withSync && picture;
    const bool thumbCopied = withSync && thumb;
    QCOMPARE(pictures, 5 + (pictureCopied ? 1 : 0));
    QCOMPARE(thumbs, 7 + (thumbCopied ? 1 : 0));
    QCOMPARE(ReadFile(localPicture), QByteArray(pictureCopied ? "new picture" : "old picture"));
    QCOMPARE(ReadFile(localThumb), QByteArray(thumbCopied ? "new thumb" : "old thumb"));
    // A copied cache file has the mode of every cache file: 0644 less the umask.
    if (pictureCopied)
        QCOMPARE(ModeOf(localPicture), 0640);
    if (thumbCopied)
        QCOMPARE(ModeOf(localThumb), 0640);
    QCOMPARE(QDir(state.PicturesFolder).entryList(QDir::Files | QDir::Hidden).size(), 1);
}

SKELLION_TEST_MAIN(tst_CLinks)
#include "tst_CLinks.moc"
