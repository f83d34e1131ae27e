// The main window's minute tick, driven by the tests of the auto-save.
#ifndef DOMORA2_TESTS_AUTO_SAVE_TICK_H
#define DOMORA2_TESTS_AUTO_SAVE_TICK_H

class MainWindow;

// One minute of the timer of `w` with an auto-save due at once (every
// minute, the scene changed, no failure told yet); returns when the tick
// has put the timer back to its minute, and stops it.
void AutoSaveTick(MainWindow& w);

#endif
