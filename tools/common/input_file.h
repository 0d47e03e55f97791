// Every file a tool or the host takes as input is read here: a regular file only
// (a folder, a pipe, a device or a socket is refused by name, before anything is
// read from it, so that neither /dev/zero nor a FIFO can stall or swell a tool),
// no larger than its kind allows, and read in one pass into the buffer that is
// then used in place.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

enum class InputKind { PngPicture, SvgPicture, Manifest, ClockFile, RegFile };

// The largest file of a kind, in bytes.
uint64_t MaxInputBytes(InputKind kind);
// "a PNG picture", "a manifest", ...
const char* InputKindName(InputKind kind);
// One line for a tool's --help, e.g. "Inputs are regular files of at most: ...".
std::string InputLimitsHelp(const std::vector<InputKind>& kinds);

// Checks that path names a regular file within the kind's limit, without reading
// it; *size is its size. On failure *error says why, without the path.
bool CheckInputFile(const std::string& path, InputKind kind, uint64_t* size, std::string* error);
// Reads the whole file. On failure *error says why, without the path; bytes is
// then empty.
bool ReadInputFile(const std::string& path, InputKind kind, std::vector<uint8_t>* bytes, std::string* error);
// The same for an open descriptor such as standard input ("-"): a pipe is read
// too, but never beyond the kind's limit.
bool ReadInputStream(int fd, InputKind kind, std::vector<uint8_t>* bytes, std::string* error);

// A file name as the user may see it: bytes that are not UTF-8 (and control
// characters) are written as \xNN, so a message or a JSON text stays valid.
std::string PrintableFileName(const std::string& path);
