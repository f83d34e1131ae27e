// What the last scene or parts load found but could not read: pictures and
// sounds the scene goes on without, each kept under its name so that it can
// be put back, and named to the user after the load (Vxi_GetUnreadImage).
#ifndef VX_BASE_UNREAD_FILES_H
#define VX_BASE_UNREAD_FILES_H

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace vx {

// One file the scene was loaded without. Kinds as Vxi_GetUnreadImage hands
// them out.
struct UnreadImage {
    enum Kind : int32_t { Texture = 1, Background = 2, Carried = 3, CarriedSound = 4, Sound = 5 };
    // The path it was found at (stored form); a file found nowhere: the name
    // as the scene stores it; Carried and CarriedSound: the carried name.
    std::string file;
    Kind kind = Texture;
    // The reader's code (-2000, -2200 .. -2203, -16, -12; a sound that is
    // there but no whole wave file -2000); for a file found nowhere -1, for
    // one that is there but cannot be opened (a folder, a pipe or device, no
    // permission) -11.
    int32_t error = 0;
    // Carried and CarriedSound: the file the scene uses in its place, one of
    // the same name (the name the scene stores ends in the carried name)
    // that the search paths found (stored form); empty when none was.
    std::string standIn;
};

// The files of the last load, in the order they were met, each file and
// kind once. A load empties the list as it starts and when it fails.
std::vector<UnreadImage>& UnreadImages();
void NoteUnreadImage(UnreadImage::Kind kind, const std::string& file, int32_t error);

// For a stored name that ResolveFilePath does not find: notes it as `kind`
// under the path where something of that name is there but cannot be
// opened (-11), else under the stored name (-1).
void NoteUnfoundFile(UnreadImage::Kind kind, const std::string& stored);

// A picture (`carried` Carried) or a sound (CarriedSound) that the scene
// names `stored` was found at `found`: it stands in for a carried file of
// that base name that could not be taken out (UnreadImage::standIn).
void NoteFoundFile(UnreadImage::Kind carried, const std::string& stored, const std::string& found);

// A file the last load took out of the file it read: its name in the folder
// it went into, and the block it came from (Carried: the pictures,
// CarriedSound: the sounds). A load empties the list as it starts and when
// it fails.
struct TakenOutFile {
    std::string name;
    UnreadImage::Kind kind = UnreadImage::Carried;
};
std::vector<TakenOutFile>& TakenOutFiles();

// A whole file the last load met in the blocks of the file it read, taken
// out or not: its name as it is taken out, its block (Carried: the pictures,
// CarriedSound: the sounds), the digest of its bytes, and the name the
// scene gives it: the file it went into in the first folder of search-path
// row 0, or, when it was not taken out, the name it would have there (it
// is not there: only the owners of that name have it, file_owners.h);
// empty when that folder was empty. A load empties the list as it starts
// and when it fails.
struct LoadedEntry {
    std::string name;
    UnreadImage::Kind kind = UnreadImage::Carried;
    uint64_t digest = 0;
    bool takenOut = false;
    std::string file;
};
std::vector<LoadedEntry>& LoadedEntries();

// The name the scene gives a picture (`kind` Carried) or a sound
// (CarriedSound) that it names `stored` and finds nowhere, when the file
// being read carries it and it was not taken out: its file in the first
// folder of row 0 (LoadedEntry::file); empty when none of the load's
// entries is its.
std::string NotTakenOutFile(UnreadImage::Kind kind, std::string_view stored);

}  // namespace vx

#endif
