// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>

// Many texts of the link base, kept side by side in shared blocks: one allocation for thousands of
// them instead of one each, which is what reading a large base mostly spent. A QString may point into
// the middle of its block, as Qt's own strings do after a prepend. Each text holds a reference to its
// block, which goes when the last of them does; a text that is written to is copied out first, as any
// shared one is, or, the last one left, has the block to itself. Each ends in a '\0', as Qt expects of
// its strings.
class TextBlocks {
public:
    // expected, when known, is how many characters the texts will take with their ends; the first
    // block is made for them.
    explicit TextBlocks(qsizetype expected = 0) {
        if (expected > 0)
            blockSize_ = expected / 2 + 1;
    }

    // Room for size characters, to be written and then taken.
    char16_t* Room(qsizetype size) {
        if (end_ - used_ <= size)
            NewBlock(size + 1);
        return used_;
    }
    // The text written from Room() to end; not empty.
    QString Take(char16_t* end) {
        *end = u'\0';
        block_.d_ptr()->ref();
        QString text(QStringPrivate(block_.d_ptr(), used_, end - used_));
        used_ = end + 1;
        return text;
    }

private:
    void NewBlock(qsizetype least);

    qsizetype blockSize_ = 16 * 1024; // in characters; the next block is twice as large
    QStringPrivate block_;            // a reference of its own while the block fills
    char16_t* used_ = nullptr;
    char16_t* end_ = nullptr;
};
