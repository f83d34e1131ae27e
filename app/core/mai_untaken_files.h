// The files loads read whose carried pictures and sounds the scene has only
// through them: what a load could not take out (no usable temporary folder,
// or a work folder whose disk refused the files), and what it took out but
// could not hold (mai_work_folder.h). Such a file is kept open from the
// load on, so that its bytes outlive a rename or a removal of its name, and
// the engine knows it as their owner (Vxi_OwnTakenOutFiles): every save
// carries them from it, by its entry for exactly that name. What it holds
// that was not taken out is named in the scene as it would lie in a folder
// of its own that is never made (UntakenFolder), so that no other file's
// picture of the same name is taken for it; every save takes it out first,
// as soon as a folder of the work folder can hold it, into a load folder of
// its own, and reads exactly those names into the scene. Opening another
// scene lets them go.
#ifndef DOMORA2_CORE_MAI_UNTAKEN_FILES_H
#define DOMORA2_CORE_MAI_UNTAKEN_FILES_H

#include <QString>
#include <QStringList>

#include <cstdint>

// The file `path` a load is about to read, open for reading; -1 when it
// cannot be opened.
int Mai_OpenLoadSource(const QString& path);

// A new folder name for what a load cannot take out: a folder that is not
// there and that nothing makes (beside the work folders in the temporary
// folder), with a closing separator.
QString Mai_UntakenFolder();

// After a load that read `path` (from `offset` on, open as `fd`, which this
// takes over): the engine is told that the file owns what the load took out
// or named without taking it out, the carried pictures and sounds the
// engine names as not taken out (Vxi_GetUnreadImage, -11) that nothing
// stands in for are kept to be taken out later (`untaken`: the folder they
// are named in), and the file stays open while any are, or while `unheld`
// (the load took out files that could not be held); else it is named by
// its path.
void Mai_KeepLoadSource(int fd, const QString& path, int32_t offset, const QString& untaken, bool unheld);

// True when `name` (a path) is a picture a file carries that its load could
// not take out yet: its texture is named in the box after the load and not
// asked about.
bool Mai_IsUntakenPicture(const QString& name);

// The folders the pictures and sounds not taken out yet are named in
// (Mai_UntakenFolder, with a closing separator).
QStringList Mai_UntakenFolders();

// Takes out of their files what loads left in them, each file into a load
// folder of its own in the work folder, and reads it into the scene, where
// a work folder can hold it now and the file holds it as it was at its
// load. Every save calls it before it writes anything.
void Mai_TakeOutUntakenFiles();

// Lets go of everything left to take out (the scene that named it goes).
void Mai_ReleaseUntakenFiles();

#endif
