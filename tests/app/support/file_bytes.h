// Whole files read and written by the tests.
#ifndef DOMORA2_TESTS_FILE_BYTES_H
#define DOMORA2_TESTS_FILE_BYTES_H

#include <QByteArray>
#include <QString>

// The bytes of the file `path`; empty when it cannot be opened.
QByteArray ReadAll(const QString& path);

// `bytes` written as the whole file `path`, its folder made first when it
// is not there; false unless every byte was written and flushed.
bool WriteFile(const QString& path, const QByteArray& bytes);

#endif
