// Wave files for the tests that give the scene sounds.
#ifndef DOMORA2_TESTS_WAVE_FILE_H
#define DOMORA2_TESTS_WAVE_FILE_H

#include <QByteArray>

// A wave file of 8-bit mono PCM at 8000 samples a second holding
// `samples`.
QByteArray WaveFile(const QByteArray& samples);

#endif
