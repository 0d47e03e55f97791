// The figure a load is held against: zlib's uncompress of the same clock file's
// image records, already in memory, into buffers already made, and nothing else.
#pragma once

#include <benchmark/benchmark.h>

#include <string>

// Registers BareUncompress/<name> for the clock file at hostPath, its records found
// by the item's own loader. False with *error when the file does not load.
bool RegisterBareUncompress(const std::string& name, const std::string& hostPath, std::string* error);
