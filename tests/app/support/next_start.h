// The next start of the program after a run that ended, made in the test's
// own process on the settings in force: what it tells and offers.
#ifndef DOMORA2_TESTS_NEXT_START_H
#define DOMORA2_TESTS_NEXT_START_H

// With `offered`, the start tells of the abnormal end in its one box and its
// newest auto-saved copy holds `levels` new parts levels, opened as unsaved
// work; without, it says nothing and offers no copy. The start then ends
// without saving. Fails the test function it is called from (as its last
// step).
void NextStartOffers(bool offered, int levels = 1);

#endif
