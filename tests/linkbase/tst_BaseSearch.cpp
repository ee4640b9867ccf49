// SPDX-License-Identifier: GPL-3.0-or-later
#include "linkbase/BaseSearch.h"

#include "linkbase/CLinks.h"
#include "state/ProgramState.h"
#include "tests/linkbase/SampleBases.h"
#include "tests/support/TestMain.h"

#include <memory>

using skellion::test::AddSampleEntry;
using skellion::test::FindSample;
using skellion::test::FindSampleBase;

namespace {

// Entries "photo 0" to "photo count-1", each of them the only one with its number.
std::shared_ptr<CLinks> NumberedBase(int count) {
    auto links = std::make_shared<CLinks>();
    for (int i = 0; i < count; ++i)
        AddSampleEntry(*links, i, QStringLiteral("photo <%1>").arg(i),
                       QStringLiteral("http://i.tarnlow.example/%1").arg(i), QStringLiteral("Иван"));
    return links;
}

} // namespace

class tst_BaseSearch : public QObject {
    Q_OBJECT

    ProgramState state;

    qint32 Find(BaseSearch& search, const QString& text, qint32 start,
                SearchDirection direction = SearchDirection::Forward) {
        return search.Find(SearchFolded(text), start, direction);
    }

private Q_SLOTS:
    void init() { state.BaseLinks = FindSampleBase(); }

    void folds_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("folded");
        QTest::newRow("Latin capitals")
            << QStringLiteral("Screenshot.PNG") << QStringLiteral("screenshot.png");
        QTest::newRow("Cyrillic capitals") << QStringLiteral("ЗАКАТ Иван") << QStringLiteral("закат иван");
        QTest::newRow("Ё and ё as е") << QStringLiteral("Ёлка, ёж, ЕЛЬ") << QStringLiteral("елка, еж, ель");
        QTest::newRow("Cyrillic outside А to я") << QStringLiteral("ЇЖАК Ґ") << QStringLiteral("їжак ґ");
        QTest::newRow("Latin with marks") << QStringLiteral("ÄÖÜ Été") << QStringLiteral("äöü été");
        QTest::newRow("Greek final sigma") << QStringLiteral("ΟΔΟΣ οδος") << QStringLiteral("οδοσ οδοσ");
        QTest::newRow("Kelvin sign into ASCII") << QStringLiteral("\u212A") << QStringLiteral("k");
        QTest::newRow("beyond the BMP")
            << QString::fromUcs4(U"\U00010400 \U0001F600") << QString::fromUcs4(U"\U00010428 \U0001F600");
        QTest::newRow("control characters dropped")
            << QStringLiteral("a\u0001b\u001Fc\td") << QStringLiteral("abc\td");
        QTest::newRow("empty") << QString() << QString();
    }
    void folds() {
        QFETCH(QString, text);
        QFETCH(QString, folded);
        QCOMPARE(SearchFolded(text), folded.toUtf8());
    }

    void finds_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("start");
        QTest::addColumn<bool>("backward");
        QTest::addColumn<int>("found");
        QTest::newRow("name, Cyrillic") << QStringLiteral("закат") << 0 << false << 0;
        QTest::newRow("name, Latin, other case") << QStringLiteral("SCREENSHOT.png") << 0 << false << 2;
        QTest::newRow("name, Cyrillic typed in capitals") << QStringLiteral("НА МОРЕ") << 0 << false << 0;
        QTest::newRow("direct link") << QStringLiteral("d4.gif") << 0 << false << 3;
        QTest::newRow("direct link, other case") << QStringLiteral("c3.JPG") << 0 << false << 2;
        QTest::newRow("owner, Latin") << QStringLiteral("anna") << 0 << false << 1;
        QTest::newRow("owner, Cyrillic capitals") << QStringLiteral("ПЕТРОВ") << 1 << false << 4;
        QTest::newRow("е typed finds Ё") << QStringLiteral("елка") << 0 << false << 1;
        QTest::newRow("Ё typed finds Ё") << QStringLiteral("ЁЛКА") << 0 << false << 1;
        QTest::newRow("ё typed finds Е") << QStringLiteral("ёжик") << 0 << false << 3;
        QTest::newRow("е typed finds ё") << QStringLiteral("петр") << 1 << false << 2;
        QTest::newRow("the start entry itself") << QStringLiteral("sea") << 4 << false << 4;
        QTest::newRow("next after a match") << QStringLiteral("иван") << 1 << false << 4;
        QTest::newRow("next wraps to the first") << QStringLiteral("закат") << 1 << false << 0;
        QTest::newRow("start past the end counts from the first")
            << QStringLiteral("иван") << 5 << false << 0;
        QTest::newRow("previous") << QStringLiteral("иван") << 3 << true << 0;
        QTest::newRow("previous, the start entry itself") << QStringLiteral("ежик") << 3 << true << 3;
        QTest::newRow("previous wraps to the last") << QStringLiteral("anna") << 0 << true << 1;
        QTest::newRow("previous from before the first") << QStringLiteral("иван") << -1 << true << 4;
        QTest::newRow("no match") << QStringLiteral("кошка") << 2 << false << -1;
        QTest::newRow("no match, previous") << QStringLiteral("кошка") << 2 << true << -1;
        QTest::newRow("not across two fields") << QStringLiteral("море.jpghttp") << 0 << false << -1;
        QTest::newRow("not across two entries") << QStringLiteral("петровелка") << 0 << false << -1;
        QTest::newRow("not in the other fields") << QStringLiteral("view") << 0 << false << -1;
        QTest::newRow("empty text") << QString() << 0 << false << -1;
    }
    void finds() {
        QFETCH(QString, text);
        QFETCH(int, start);
        QFETCH(bool, backward);
        QFETCH(int, found);
        BaseSearch search(state);
        QCOMPARE(Find(search, text, start, backward ? SearchDirection::Backward : SearchDirection::Forward),
                 found);
    }

    // The backward find looks at the entries some at a time; the nearest match wins in any part.
    void previousAmongManyEntries_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("start");
        QTest::addColumn<int>("found");
        QTest::newRow("every entry, the start one") << QStringLiteral("photo") << 150 << 150;
        QTest::newRow("one far behind") << QStringLiteral("<3>") << 190 << 3;
        QTest::newRow("one far behind, wrapping") << QStringLiteral("<190>") << 3 << 190;
        QTest::newRow("the nearest of several behind") << QStringLiteral("<14") << 150 << 149;
        QTest::newRow("the last of the first window") << QStringLiteral("<63>") << 199 << 63;
    }
    void previousAmongManyEntries() {
        QFETCH(QString, text);
        QFETCH(int, start);
        QFETCH(int, found);
        state.BaseLinks = NumberedBase(200);
        BaseSearch search(state);
        QCOMPARE(Find(search, text, start, SearchDirection::Backward), found);
    }

    void emptyBase_data() {
        QTest::addColumn<bool>("none");
        QTest::newRow("no collection") << true;
        QTest::newRow("a collection without entries") << false;
    }
    void emptyBase() {
        QFETCH(bool, none);
        state.BaseLinks = none ? nullptr : std::make_shared<CLinks>();
        BaseSearch search(state);
        QCOMPARE(Find(search, QStringLiteral("a"), 0), -1);
        QCOMPARE(Find(search, QStringLiteral("a"), 0, SearchDirection::Backward), -1);
        QCOMPARE(search.Bytes(), 0);
    }

    void followsAddedEntries() {
        BaseSearch search(state);
        search.Prepare();
        AddSampleEntry(*state.BaseLinks, 5, QStringLiteral("Новый кадр"),
                       QStringLiteral("http://i.tarnlow.example/f6.jpg"), QStringLiteral("Anna"));
        state.Events().TellEntriesAdded(5, 1);
        QCOMPARE(Find(search, QStringLiteral("кадр"), 0), 5);
        QCOMPARE(Find(search, QStringLiteral("anna"), 2), 5);
        QCOMPARE(Find(search, QStringLiteral("sea"), 0), 4);
    }

    void followsAChangedEntry() {
        BaseSearch search(state);
        search.Prepare();
        state.BaseLinks->Item(1)->image_name = QStringLiteral("Длинное новое имя ёлки.png");
        state.Events().TellEntryChanged(1);
        QCOMPARE(Find(search, QStringLiteral("2023"), 0), -1);
        QCOMPARE(Find(search, QStringLiteral("имя елки"), 0), 1);
        // The entries after it are where they were.
        QCOMPARE(Find(search, QStringLiteral("screenshot"), 0), 2);
        QCOMPARE(Find(search, QStringLiteral("e5.jpg"), 0, SearchDirection::Backward), 4);
    }

    void followsAReplacedBase() {
        BaseSearch search(state);
        QCOMPARE(Find(search, QStringLiteral("закат"), 0), 0);
        state.BaseLinks = NumberedBase(3);
        state.Events().TellBaseReplaced();
        QCOMPARE(Find(search, QStringLiteral("закат"), 0), -1);
        QCOMPARE(Find(search, QStringLiteral("<2>"), 0), 2);
    }

    void buildsAnewAfterARemoval() {
        BaseSearch search(state);
        QCOMPARE(Find(search, QStringLiteral("sea"), 0), 4);
        // A base without the first entry, told as a removal of it.
        auto smaller = std::make_shared<CLinks>();
        for (int i = 1; i < 5; ++i)
            AddSampleEntry(*smaller, i, FindSample[i]);
        state.BaseLinks = smaller;
        state.Events().TellEntryRemoved(0);
        QCOMPARE(Find(search, QStringLiteral("sea"), 0), 3);
        QCOMPARE(Find(search, QStringLiteral("закат"), 0), -1);
    }

    // Whatever the base was not told of is found all the same.
    void seesEntriesAddedUntold() {
        BaseSearch search(state);
        search.Prepare();
        AddSampleEntry(*state.BaseLinks, 5, QStringLiteral("Тихий"),
                       QStringLiteral("http://i.tarnlow.example/g7.jpg"), QStringLiteral("Anna"));
        QCOMPARE(Find(search, QStringLiteral("тихий"), 0), 5);
    }
};

SKELLION_TEST_MAIN(tst_BaseSearch)
#include "tst_BaseSearch.moc"
