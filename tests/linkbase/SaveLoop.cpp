// SPDX-License-Identifier: GPL-3.0-or-later
// Saves two different bases to the Links.XML named by its argument, in turn, until it is killed;
// prints a line after every save. The crash test of SaveLinks kills it at random moments.

#include "linkbase/modXML.h"
#include "state/ProgramState.h"
#include "state/modMain.h"
#include "tests/linkbase/SampleBases.h"

#include <cstdio>

int main(int argc, char** argv) {
    if (argc != 2)
        return 2;
    ProgramState state;
    state.LinksXmlPath = QString::fromLocal8Bit(argv[1]);
    const std::shared_ptr<CLinks> bases[] = {skellion::test::SampleBase(0), skellion::test::SampleBase(1)};
    for (;;) {
        for (const std::shared_ptr<CLinks>& base : bases) {
            state.BaseLinks = base;
            if (!modXML::SaveLinks(state))
                return 1;
            std::fputs("saved\n", stdout);
            std::fflush(stdout);
        }
    }
}
