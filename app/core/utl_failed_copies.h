// The files an output could not copy beside itself (pictures, sounds), and
// the one box that names them all with the cause of each once the output
// is done. The copies that were made stay.
#ifndef DOMORA2_CORE_UTL_FAILED_COPIES_H
#define DOMORA2_CORE_UTL_FAILED_COPIES_H

#include <QByteArray>
#include <QList>
#include <QString>

#include <cstdint>

class QWidget;

struct UtlFailedCopy {
    // The engine's kinds (Vxi_GetFailedCopy) and this program's alike;
    // Unfound: a file the engine found nowhere, named as the scene keeps
    // it (which may be relative to no folder at all).
    enum Why { Unreadable = 1, Unwritten = 2, Unpacked = 3, Unfound = 4 };
    QString file;    // the file that was to be copied
    Why why = Unreadable;
    int error = 0;   // the system's error number; 0 when none told
    QString folder;  // Unwritten: the folder the copy was to go into
};
using UtlFailedCopies = QList<UtlFailedCopy>;

// 0 when `path` is a regular file (or a link to one) that opens for reading;
// else the system's error number (ENOENT for a name that leads nowhere,
// EISDIR for a folder, EINVAL for a FIFO, socket or device, which are never
// opened for reading: a FIFO would wait for a writer).
int Utl_ReadError(const QString& path);

// The error number of a copy of `source` to `target` that has just failed
// to be written, with `error` the system's error number it left (0 when
// none): that number where it names a cause of a failed write; else a full
// disk when the target's disk has less room than the source takes; else
// what the target's folder tells now (0 when nothing does).
int Utl_CopyWriteError(int error, const QString& source, const QString& target);

// The box of a write of the user's `file` that stopped because `source`,
// which was to be copied beside it, could not be read (`error` the
// system's reason): it names both and why ("確認", stop icon).
void Utl_SourceReadFailed(QWidget* parent, const QString& file, const QString& source, int error);

// The box that names each file of `failed` and why it was not copied ("確認",
// stop icon); nothing when the list is empty.
void Utl_ShowFailedCopies(QWidget* parent, const UtlFailedCopies& failed);

// The box of an output `file` that was not written because it could not
// carry the files of `failed` (a render file that packs its pictures): it
// names the output and each file and why ("確認", stop icon). The old file
// stays as it was.
void Utl_ShowUncarriedOutput(QWidget* parent, const QString& file, const UtlFailedCopies& failed);

// The lines that tell why the engine's last save failed when it was for the
// files it was to carry (Vxi_GetUncarriedFile): each file (one the work
// folder held, by its carried name) and why; empty when the save failed
// for none.
QString Utl_UncarriedFilesText();
// The same without its first line: each file on lines of its own after an
// empty line.
QString Utl_UncarriedFilesLines();
// The lines of one such file, `file` (as the scene names it), with the
// system's reason `error` and the engine's code `code` (-2000: not whole,
// or its owners hold it no more as they did).
QString Utl_UnreadFileLines(const QString& file, int error, int32_t code);

// What the files that carry a file gone from the disk (its owners, by
// exactly its name) have of it: its bytes (Had), nothing of a file the
// scene never had (Unread: a save goes without it and keeps its name, as
// a carrying save does), or nothing of a file it had (Lacking: named, and
// gone without only when the user says so). `name` is the engine's name
// of it, or `file` its path; `code` the engine's answer (0 when had).
enum class UtlOwned { Had, Unread, Lacking };
UtlOwned Utl_OwnedBytes(const QByteArray& name, QByteArray& bytes, int32_t* code = nullptr);
UtlOwned Utl_OwnedBytes(const QString& file, QByteArray& bytes, int32_t* code = nullptr);

#endif
