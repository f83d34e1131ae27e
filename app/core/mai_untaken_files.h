// The pictures and sounds a file carries that its load could not take out:
// with no usable temporary folder there is nowhere to take them to, and
// nothing is written anywhere else. What the scene then finds nowhere else
// (no file of the same name stands in for it) stays in the file it came
// from, which is kept open from the load on, so that its bytes outlive a
// rename or a removal of its name. Every save takes them out of it first,
// as soon as a folder of the work folder can hold them, and reads them into
// the scene; a file changed since the load is not trusted. Until they are
// taken out, no save replaces that file (名前を付けて保存 to another file
// goes on and names what it does not carry). Opening another scene lets
// them go.
#ifndef DOMORA2_CORE_MAI_UNTAKEN_FILES_H
#define DOMORA2_CORE_MAI_UNTAKEN_FILES_H

#include <QString>

#include <cstdint>

class QWidget;

// The file `path` a load is about to read, open for reading; -1 when it
// cannot be opened.
int Mai_OpenLoadSource(const QString& path);

// After a load that had nowhere to take out what `path` carries (read from
// `offset` on, open as `fd`, which this takes over): the carried pictures
// and sounds the engine names as not taken out (Vxi_GetUnreadImage, -11)
// that nothing stands in for are kept to be taken out later; the file stays
// open while any are.
void Mai_KeepUntakenFiles(int fd, const QString& path, int32_t offset);

// True when `name` (a base name) is a picture a file carries that its load
// could not take out yet: its texture is named in the box after the load
// and not asked about.
bool Mai_IsUntakenPicture(const QString& name);

// Takes out of their files what loads left in them, each file into a load
// folder of its own in the work folder, and reads it into the scene, where
// a work folder can hold it now and the file is as it was at its load.
// Every save calls it before it writes anything.
void Mai_TakeOutUntakenFiles();

// Whether a save may write `target`: false after a box (over `parent`)
// when `target` is a file that carries files not taken out of it yet and
// that cannot be taken out now: replacing it would lose them. The box names
// them, why they cannot be taken out and what the user can do.
bool Mai_UntakenFilesLetSave(QWidget* parent, const QString& target);

// After a save wrote `target`: a box (over `parent`) names the files left
// in the files loads read that `target` does not carry, and why; nothing
// when there are none. Those of a file changed since its load are let go
// then: they are told once.
void Mai_TellUntakenFilesNotCarried(QWidget* parent, const QString& target);

// Lets go of everything left to take out (the scene that named it goes).
void Mai_ReleaseUntakenFiles();

#endif
