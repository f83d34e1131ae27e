// Pictures and sounds for the scenes of the tests on the files a scene
// carries, what a scene shows of them, and the roads a file is opened and
// read in by.
#ifndef DOMORA2_TESTS_CARRIED_FILES_H
#define DOMORA2_TESTS_CARRIED_FILES_H

#include <QByteArray>
#include <QColor>
#include <QList>
#include <QMap>
#include <QString>

#include <cstdint>

// A BMP picture of one colour, `side` pixels square, 24 bits a pixel.
QByteArray Bitmap(QColor colour, int side = 8);

// `count` pictures, each of a colour of its own.
QList<QByteArray> Pictures(int count);

// A short sound of its own: a square wave of the period `period`.
QByteArray Sound(int period);

// Where the data of the entry `name` that a scene file carries begins (its
// size field just before), or -1.
qsizetype CarriedAt(const QByteArray& file, const QByteArray& name);

// The bytes the entry `name` of a scene file carries; "<none>" when it
// carries no entry of that name.
QByteArray CarriedBytes(const QByteArray& file, const QByteArray& name);

// The scene file `file` with what its entry `name` carries replaced by
// `bytes` (its size field with them); as it is when it has no such entry.
QByteArray WithCarried(QByteArray file, const QByteArray& name, const QByteArray& bytes);

// The files a binary render file carries: each one's name and its archive
// unpacked by lhasa (empty bytes for one that does not unpack).
QMap<QString, QByteArray> RenderFilePictures(const QString& file);

// The model the top-level parts `child` shows, or the first parts below
// it shows (a file read in as parts is the parts of its root).
int32_t ModelOfChild(int32_t child);

// The bytes of the picture of the shape `shape` of the top-level parts
// `child`, read where the engine names it now; "<none>" when it wears none.
QByteArray PictureOf(int32_t child, int32_t shape = 0);

// The bytes of the first event sound of the top-level parts `child`, read
// where the engine names it now; "<none>" when it rings none.
QByteArray SoundOf(int32_t child);

// Opened through the path the recent files and the hand-over take.
void Open(const QString& file, int16_t kind = 0);

// A new scene of one box that wears the picture `picture` and, when
// `sound` is given, rings it when clicked, marked changed; false when a
// step of it failed.
bool MakeBox(const QString& picture, const QString& sound);

// The scene saved through the File command WriteMenu `command` (1 Save As,
// 2 the level as a parts file), its file dialog answered with `file` and
// with carrying the pictures and sounds (`choice` 1) or naming them where
// they lie (0); whether the command ran.
bool SaveThroughFileDialog(const QString& file, int16_t choice, int command = 1);

// Read into the scene through パーツを読み込む, the browser's OK choosing
// `file`.
bool Import(const QString& file);

#endif
