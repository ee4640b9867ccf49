// SPDX-License-Identifier: GPL-3.0-or-later
#include "linkbase/EntryBlocks.h"

#include "tests/support/TestMain.h"

#include <QTest>

#include <algorithm>
#include <memory>
#include <thread>
#include <vector>

namespace {

std::vector<std::shared_ptr<CLink>> MakeEntries(EntryBlocks& blocks, int count) {
    std::vector<std::shared_ptr<CLink>> entries;
    for (int i = 0; i < count; ++i) {
        entries.push_back(blocks.Make());
        entries.back()->image_link = QStringLiteral("https://host.example/%1.png").arg(i);
        entries.back()->Location = QStringLiteral("Иван");
    }
    return entries;
}

bool HoldTheirFields(const std::vector<std::shared_ptr<CLink>>& entries) {
    for (size_t i = 0; i < entries.size(); ++i)
        if (!entries[i] || entries[i]->image_link != QStringLiteral("https://host.example/%1.png").arg(i) ||
            entries[i]->Location != QStringLiteral("Иван") || !entries[i]->image_name.isEmpty())
            return false;
    return true;
}

} // namespace

class tst_EntryBlocks : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // The sanitizers of the test build see a block that goes too early or never.
    void entriesOutliveTheirMaker_data() {
        QTest::addColumn<int>("count");
        QTest::addColumn<bool>("lastFirst");
        QTest::newRow("one entry") << 1 << false;
        QTest::newRow("the first block filled, released from the first") << 200 << false;
        QTest::newRow("blocks up to the largest, released from the first") << 60000 << false;
        QTest::newRow("blocks up to the largest, released from the last") << 60000 << true;
    }
    void entriesOutliveTheirMaker() {
        QFETCH(int, count);
        QFETCH(bool, lastFirst);
        std::vector<std::shared_ptr<CLink>> entries;
        {
            EntryBlocks blocks;
            entries = MakeEntries(blocks, count);
        }
        QVERIFY(HoldTheirFields(entries));
        if (lastFirst)
            std::reverse(entries.begin(), entries.end());
        // A share kept of every hundredth entry keeps its block after the others have gone.
        std::vector<std::shared_ptr<CLink>> kept;
        for (size_t i = 0; i < entries.size(); i += 100)
            kept.push_back(entries[i]);
        entries.clear();
        for (const std::shared_ptr<CLink>& entry : kept)
            QCOMPARE(entry->Location, QStringLiteral("Иван"));
    }

    // Entries handed to another thread end there while their maker goes on making others.
    void entriesEndOnAnotherThread() {
        EntryBlocks blocks;
        std::vector<std::shared_ptr<CLink>> handed = MakeEntries(blocks, 30000);
        std::thread other([&handed] { handed.clear(); });
        std::vector<std::shared_ptr<CLink>> more = MakeEntries(blocks, 30000);
        other.join();
        QVERIFY(handed.empty());
        QVERIFY(HoldTheirFields(more));
    }
};

SKELLION_TEST_MAIN(tst_EntryBlocks)
#include "tst_EntryBlocks.moc"
