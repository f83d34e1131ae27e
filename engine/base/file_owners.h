// The owners of the pictures and sounds a scene names: where the bytes of
// a file are had when no file of its name is on the disk. A scene or parts
// file that carries a file owns it from the load that took it out of it
// (or named it without taking it out) and from the save that carried it:
// the entry of that file for exactly that name, as long as it holds the
// bytes it held then. A name finds only its own owners, never an entry of
// another name or a file of the same base name elsewhere.
#ifndef VX_BASE_FILE_OWNERS_H
#define VX_BASE_FILE_OWNERS_H

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "base/embedded_files.h"

namespace vx {

// A check of a file's bytes: the same bytes give the same value (not a
// cryptographic one: files changed by accident are told apart).
uint64_t FileDigest(const uint8_t* data, std::size_t n);

// One owner of a name: the file `carrier` (stored form; the host may give
// a path that leads to a descriptor it holds open), whose data begin at
// `offset`, carries the name's bytes in its block of `kind` as the entry
// `entry` (the name the entry is taken out under: its safe name, or the
// safe name of its archive's member), bytes whose digest is `digest`.
struct FileOwner {
    std::string carrier;
    int32_t offset = 0;
    std::string entry;
    CarriedKind kind = CarriedKind::Picture;
    uint64_t digest = 0;
};

// Adds an owner of `name` (exact bytes): tried before those added earlier;
// the same carrier's entry for it is not kept twice.
void AddFileOwner(const std::string& name, FileOwner owner);
// True when `name` has an owner.
bool HasFileOwner(const std::string& name);
// The owners of `name` now lead to the name `to` (the host moved the file
// into another folder, or took it out there).
void RenameFileOwners(const std::string& from, const std::string& to);
// The names owned by `carrier`.
std::vector<std::string> NamesOwnedBy(const std::string& carrier);
// Forgets every owner (the scene that named the files goes).
void ForgetFileOwners();

// The bytes the owners of `name` hold, from the newest owner that still
// holds what it held: 0; -11 no owner, or no owner's file can be opened
// (`error` the system's reason); -12 an owner's file ends early; -2000 no
// owner's file holds that entry with the bytes it had (changed since).
int32_t ReadOwnedFile(const std::string& name, std::vector<uint8_t>& bytes, int& error);

}  // namespace vx

#endif
