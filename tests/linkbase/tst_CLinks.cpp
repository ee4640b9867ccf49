#include "linkbase/CLinks.h"

#include "tests/support/TestMain.h"

class tst_CLinks : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void emptyCollection();
};

void tst_CLinks::emptyCollection() {
    CLinks links;
    QCOMPARE(links.Count(), 0);
    QVERIFY_THROWS_EXCEPTION(std::out_of_range, links.Item(0));
}

SKELLION_TEST_MAIN(tst_CLinks)
#include "tst_CLinks.moc"
