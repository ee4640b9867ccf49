// SPDX-License-Identifier: GPL-3.0-or-later
// Saves two different upload task lists and writes two different upload journals in turn, into the data
// folder and the XML folder named by its arguments, until it is killed; prints a line after every
// pair of saves. The crash test of the list file and the journal kills it at random moments.

#include "state/ProgramState.h"
#include "state/modMain.h"
#include "tests/support/UploadSamples.h"
#include "upload/UploadJournal.h"
#include "upload/UploadTasks.h"

#include <cstdio>

int main(int argc, char** argv) {
    if (argc != 3)
        return 2;
    ProgramState state;
    state.DataFolder = QString::fromLocal8Bit(argv[1]);
    state.XmlFolder = QString::fromLocal8Bit(argv[2]);
    std::unique_ptr<UploadTasks> lists[2];
    std::shared_ptr<CLinks> journals[2];
    for (int variant = 0; variant < 2; ++variant) {
        lists[variant] = skellion::test::SampleTaskList(state, variant);
        journals[variant] = skellion::test::SampleJournal(variant);
    }
    for (;;) {
        for (int variant = 0; variant < 2; ++variant) {
            lists[variant]->SaveTaskList();
            // A journal is started whole and then grows entry by entry.
            UploadJournal::Remove(state);
            if (!UploadJournal::Record(state, *journals[variant], 0) ||
                !UploadJournal::Record(state, *journals[variant], journals[variant]->Count() - 1))
                return 1;
            std::fputs("saved\n", stdout);
            std::fflush(stdout);
        }
    }
}
