// Bounded reads of regular files for the tools and the host.
#include "common/input_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <zlib.h>

#include <cerrno>
#include <cstring>

#include "clockfile/clock_format.h"

namespace {

constexpr uint64_t kMebibyte = 1024 * 1024;

// The largest clock file that can be valid: a full layer table and, for each layer,
// a record of the largest image stored without any gain from compression.
uint64_t MaxClockFileBytes() {
  uint64_t record = kImageHeaderSize + compressBound(static_cast<uLong>(kMaxSurfaceBytes));
  return kClockHeaderSize + static_cast<uint64_t>(kMaxLayers) * (kLayerEntrySize + record);
}

std::string SizeInWords(uint64_t bytes) {
  if (bytes >= kMebibyte && bytes % kMebibyte == 0) return std::to_string(bytes / kMebibyte) + " MiB";
  return std::to_string(bytes) + " bytes";
}

// Why a file of this type is no input, or empty for a regular file.
std::string RefusedType(mode_t mode) {
  if (S_ISREG(mode)) return {};
  if (S_ISDIR(mode)) return "is a folder, not a file";
  if (S_ISFIFO(mode)) return "is a pipe (FIFO), not a regular file";
  if (S_ISCHR(mode) || S_ISBLK(mode)) return "is a device, not a regular file";
  if (S_ISSOCK(mode)) return "is a socket, not a regular file";
  return "is not a regular file";
}

std::string TooLarge(uint64_t size, InputKind kind) {
  return "is " + std::to_string(size) + " bytes, more than the " + SizeInWords(MaxInputBytes(kind)) + " " +
         InputKindName(kind) + " may have";
}

class Descriptor {
 public:
  explicit Descriptor(int fd) : fd_(fd) {}
  ~Descriptor() {
    if (fd_ >= 0) close(fd_);
  }
  Descriptor(const Descriptor&) = delete;
  Descriptor& operator=(const Descriptor&) = delete;
  int get() const { return fd_; }

 private:
  int fd_;
};

// Opened without waiting: a FIFO opens at once for reading (and is then refused
// by its type), and opening a terminal does not make it ours.
int OpenForReading(const std::string& path) {
  return open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
}

bool CheckOpened(int fd, InputKind kind, uint64_t* size, std::string* error) {
  struct stat info;
  if (fstat(fd, &info) != 0) {
    *error = std::strerror(errno);
    return false;
  }
  *error = RefusedType(info.st_mode);
  if (!error->empty()) return false;
  *size = static_cast<uint64_t>(info.st_size);
  if (*size > MaxInputBytes(kind)) {
    *error = TooLarge(*size, kind);
    return false;
  }
  return true;
}

}  // namespace

uint64_t MaxInputBytes(InputKind kind) {
  switch (kind) {
    case InputKind::PngPicture:
      return 64 * kMebibyte;  // a layer of the largest side stored uncompressed is under 19 MiB
    case InputKind::SvgPicture:
      return 16 * kMebibyte;
    case InputKind::Manifest:
      return 4 * kMebibyte;
    case InputKind::ClockFile:
      return MaxClockFileBytes();
    case InputKind::RegFile:
      return 256 * kMebibyte;  // room for an export of a few million values
  }
  return 0;
}

const char* InputKindName(InputKind kind) {
  switch (kind) {
    case InputKind::PngPicture:
      return "a PNG picture";
    case InputKind::SvgPicture:
      return "an SVG picture";
    case InputKind::Manifest:
      return "a manifest";
    case InputKind::ClockFile:
      return "a clock file";
    case InputKind::RegFile:
      return "a .reg file";
  }
  return "an input";
}

std::string InputLimitsHelp(const std::vector<InputKind>& kinds) {
  std::string text = "Input files must be regular files (not folders, pipes or devices) of at most:";
  for (InputKind kind : kinds) {
    text += "\n  " + SizeInWords(MaxInputBytes(kind)) + " for " + InputKindName(kind);
  }
  return text;
}

bool CheckInputFile(const std::string& path, InputKind kind, uint64_t* size, std::string* error) {
  Descriptor fd(OpenForReading(path));
  if (fd.get() < 0) {
    *error = std::strerror(errno);
    return false;
  }
  return CheckOpened(fd.get(), kind, size, error);
}

bool ReadInputFile(const std::string& path, InputKind kind, std::vector<uint8_t>* bytes, std::string* error) {
  bytes->clear();
  Descriptor fd(OpenForReading(path));
  if (fd.get() < 0) {
    *error = std::strerror(errno);
    return false;
  }
  uint64_t size = 0;
  if (!CheckOpened(fd.get(), kind, &size, error)) return false;
  // Sized once from the file's length; a file that grows meanwhile is read as it was.
  bytes->resize(static_cast<size_t>(size));
  size_t done = 0;
  while (done < bytes->size()) {
    ssize_t got = read(fd.get(), bytes->data() + done, bytes->size() - done);
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) {
      *error = std::strerror(errno);
      bytes->clear();
      return false;
    }
    if (got == 0) {
      *error = "was cut short while it was read";
      bytes->clear();
      return false;
    }
    done += static_cast<size_t>(got);
  }
  return true;
}

bool ReadInputStream(int fd, InputKind kind, std::vector<uint8_t>* bytes, std::string* error) {
  bytes->clear();
  struct stat info;
  if (fstat(fd, &info) != 0) {
    *error = std::strerror(errno);
    return false;
  }
  if (S_ISDIR(info.st_mode)) {
    *error = RefusedType(info.st_mode);
    return false;
  }
  uint64_t limit = MaxInputBytes(kind);
  uint8_t chunk[65536];
  for (;;) {
    ssize_t got = read(fd, chunk, sizeof(chunk));
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) {
      *error = std::strerror(errno);
      bytes->clear();
      return false;
    }
    if (got == 0) return true;
    if (bytes->size() + static_cast<uint64_t>(got) > limit) {
      *error = "holds more than the " + SizeInWords(limit) + " " + InputKindName(kind) + " may have";
      bytes->clear();
      return false;
    }
    bytes->insert(bytes->end(), chunk, chunk + got);
  }
}

std::string PrintableFileName(const std::string& path) {
  static const char kHex[] = "0123456789ABCDEF";
  std::string out;
  size_t i = 0;
  auto escape = [&](unsigned char byte) {
    out += "\\x";
    out.push_back(kHex[byte >> 4]);
    out.push_back(kHex[byte & 15]);
  };
  while (i < path.size()) {
    unsigned char lead = static_cast<unsigned char>(path[i]);
    if (lead < 0x20 || lead == 0x7F) {
      escape(lead);
      ++i;
      continue;
    }
    if (lead < 0x80) {
      out.push_back(static_cast<char>(lead));
      ++i;
      continue;
    }
    // The length and the smallest value of a well-formed sequence for this lead.
    size_t length = lead >= 0xF0 && lead <= 0xF4 ? 4 : lead >= 0xE0 && lead <= 0xEF ? 3 : lead >= 0xC2 && lead <= 0xDF ? 2 : 0;
    bool valid = length != 0 && i + length <= path.size();
    uint32_t code = length == 2 ? lead & 0x1F : length == 3 ? lead & 0x0F : lead & 0x07;
    for (size_t k = 1; valid && k < length; ++k) {
      unsigned char next = static_cast<unsigned char>(path[i + k]);
      if ((next & 0xC0) != 0x80) valid = false;
      code = (code << 6) | (next & 0x3F);
    }
    if (valid) {
      bool overlong = (length == 3 && code < 0x800) || (length == 4 && code < 0x10000);
      bool surrogate = code >= 0xD800 && code <= 0xDFFF;
      valid = !overlong && !surrogate && code <= 0x10FFFF;
    }
    if (!valid) {
      escape(lead);
      ++i;
      continue;
    }
    out.append(path, i, length);
    i += length;
  }
  return out;
}
