// Copies of the files a scene uses (textures, sounds) into a folder beside
// a written file, from the lists the engine writes, and the picture
// conversions they need.
#ifndef DOMORA2_CORE_UTL_COPY_FILES_H
#define DOMORA2_CORE_UTL_COPY_FILES_H

#include <QString>
#include <QStringList>

#include <cstdint>

#include "core/utl_failed_copies.h"

// Copies one file; the target is replaced only once the copy is whole and
// on the disk (false leaves it as it was, with the system's reason in
// errno, and `sourceFailed`, when given, set when it was the source that
// could not be read).
bool Utl_CopyFileWhole(const QString& source, const QString& target, bool* sourceFailed = nullptr);

// Copies every file of a used-file list (a count line, then "%6d  path"
// lines, or in the VRML sound list "\"path\" \"copy\"" lines for files whose
// copies are named otherwise or whose names hold control characters) into
// `folder`, made when the first file goes into it, each under its own name
// or the copy name its line gives. In the quoted fields of the lists a '"'
// is written twice and a control character (a line break) as '"' and its
// code in two hexadecimal digits. A "\"name\"" line names a file the engine
// found nowhere: it is missing, whatever lies under that name here.
// Missing sources are named together in one box afterwards. 1; -1 when the
// list cannot be read or a copy fails. With `failed` the copying goes on
// past a file that cannot be read or copied, and every such file (missing
// ones too) is added there instead, for the caller's box; without it, the
// file whose copy stopped the list goes to `stopped`, when given (a source
// that could not be read, or a copy that could not be written, as `failed`
// would hold it). With `failed`, a file gone from the disk that the files
// carrying it have is copied from them (Utl_CopyOwnedFile).
int32_t Utl_CopyFiles(const QString& folder, const QString& listFile, UtlFailedCopies* failed = nullptr,
                      UtlFailedCopy* stopped = nullptr);
// The paths of a used-file list, in order (empty when it cannot be read).
QStringList Utl_ListedFiles(const QString& listFile);
// The name of an image's copy in the picture format `mode`: the last
// component of `name` with its last extension (from the last '.') replaced
// by the format's, as the engine names it in the world's urls
// ("wood.old.bmp" gives "wood.old.jpg").
QString Utl_ConvertedImageName(const QString& name, int32_t mode);
// A file name as the engine names the copies of pictures, which the lists
// and outputs hold in quotes: each quotation mark and control character
// made '_' ("say \"hi\".bmp" gives "say _hi_.bmp").
QString Utl_QuotableName(QString name);
// Copies every image of a VRML texture list ("\"source\" \"size\" \"name\""
// lines, quoted as above) into `folder` in the picture format `mode` (0
// JPEG, 1 BMP, 2 GIF, 3 PNG), converting to JPEG or PNG where the source is
// of another kind. A line that cannot be read or an image that cannot be
// copied is passed over and the others are still copied; missing sources
// are named together in one box afterwards. 1; -1 when the list cannot be
// read or any line or copy failed (errno then holds the reason of the first
// copy that failed, 0 when only lines failed). With `failed` every image that
// is missing, cannot be read or cannot be copied is added there instead of
// the box, for the caller's, and an image gone from the disk that the files
// carrying it have is copied from them (Utl_CopyOwnedFile).
int32_t Utl_CopyImageFiles(const QString& folder, const QString& listFile, int32_t mode,
                           UtlFailedCopies* failed = nullptr);

// Picture conversions: the target is written from the source (any picture
// QImage reads); replaced only when written whole. True on success, else
// false with the system's reason in errno.
bool Utl_ConvertToJpeg(const QString& source, const QString& target);
bool Utl_ConvertToPng(const QString& source, const QString& target, int32_t sizeCode);
// The same from a picture's bytes.
bool Utl_ConvertToJpeg(const QByteArray& picture, const QString& target);
bool Utl_ConvertToPng(const QByteArray& picture, const QString& target);

// The copy `target` of the file `file` (as the engine names it) when it is
// gone from the disk and the files that carry it have it (its owners, by
// exactly that name): written from their bytes, converted to JPEG (`mode`
// 0) or PNG (3), else as they are; made with its folder. False when it is
// not such a file (nothing done); true when it is, with a copy that could
// not be written added to `failed`.
bool Utl_CopyOwnedFile(const QString& file, const QString& target, int32_t mode, UtlFailedCopies& failed);

#endif
