// An auto-saved copy of the scene on offer, as after a run of the program
// that ended abnormally.
#ifndef DOMORA2_TESTS_AUTO_SAVED_COPY_H
#define DOMORA2_TESTS_AUTO_SAVED_COPY_H

#include <QString>

// Saves the scene shown as `copy` and offers it in the File menu as the
// auto-saved copy of a run that ended abnormally; false when the copy
// could not be saved.
bool OfferAutoSavedCopy(const QString& copy);

#endif
