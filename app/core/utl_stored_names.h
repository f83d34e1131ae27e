// Names that files keep. A scene file keeps the names of its textures,
// sounds, background picture and linked files as CP932 text, where a
// backslash separates folders. A picture or sound whose name cannot be
// kept so is taken in under one that can; any other such name is refused
// before anything changes, never written damaged.
#ifndef DOMORA2_CORE_UTL_STORED_NAMES_H
#define DOMORA2_CORE_UTL_STORED_NAMES_H

#include <QString>

#include <cstdint>
#include <optional>

class QWidget;

// The folder where pictures and sounds that a file cannot name where they
// lie are taken in: "domora2/imported/" in the user's data folder
// ($XDG_DATA_HOME), with a closing '/'. It is a folder of the engine's
// search paths, so a scene keeps the names of the files in it without the
// folder and finds them there again.
QString Utl_TakenInFolder();
// True when `path` lies in that folder.
bool Utl_IsTakenIn(const QString& path);

// The file a scene keeps for the picture or sound `path`: the path itself
// when a file can keep its name; otherwise the file taken in under a name
// CP932 holds (its own name where it can, see vxb::FittingText; a short
// hash of its bytes is added where another file has that name). It is
// linked where it can be, else copied; one taken in before with the same
// bytes is used again. Nothing, after a box naming the file and the cause,
// when it cannot be taken in.
std::optional<QString> Utl_StoredFile(QWidget* owner, const QString& path);

// The file a picture's name typed by the user stands for, found where
// every save finds the names of a scene: a name from the root is the name
// itself; any other is taken relative to the folder of the open file (when
// it has one), then to each folder of the engine's search paths in their
// order, and the first of them where something of that name is there is
// the file (its path cleaned). Never relative to the folder the program
// was started in, where no save looks. Empty when none holds it.
QString Utl_TypedFile(const QString& typed);

// As Utl_TypedFile; for a name found nowhere, a box (over `owner`) says so
// and where it was looked for, and the answer is nothing.
std::optional<QString> Utl_FindTypedFile(QWidget* owner, const QString& typed);

// Names a parts made from a drawing the engine read through an alias (and
// its model) after the file the user chose, as the engine names it after
// the file it read.
void Utl_NameAfterFile(int32_t parts, const QString& path);

// The text of the refusal: the path and its first character a file cannot
// keep.
QString Utl_UnstorableNameText(const QString& path, const QString& character);

// True when a file can keep `path` as it is. Otherwise a box (over `owner`)
// names the path and the character, and the answer is false: the caller
// then leaves everything as it was.
bool Utl_CheckStoredName(QWidget* owner, const QString& path);

#endif
