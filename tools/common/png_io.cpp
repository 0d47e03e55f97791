#include "common/png_io.h"

#include "common/input_file.h"

#include <png.h>

#include <cerrno>
#include <csetjmp>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <system_error>

namespace {

// Everything the libpng callbacks touch lives here, outside the frame that calls
// setjmp, so that nothing in that frame changes between setjmp and a longjmp.
struct ReadContext {
  const std::vector<uint8_t>* bytes = nullptr;
  size_t offset = 0;
  int maxSide = 0;
  uint64_t maxBytes = UINT64_MAX;
  std::string error;
  RgbaImage image;
  std::vector<png_bytep> rows;
};

void OnPngError(png_structp png, png_const_charp message) {
  auto* error = static_cast<std::string*>(png_get_error_ptr(png));
  if (error->empty()) *error = std::string("cannot be decoded: ") + message;
  png_longjmp(png, 1);
}

void OnPngWarning(png_structp, png_const_charp) {}

void ReadFromMemory(png_structp png, png_bytep out, png_size_t count) {
  auto* context = static_cast<ReadContext*>(png_get_io_ptr(png));
  if (context->bytes->size() - context->offset < count) png_error(png, "the file ends early");
  std::memcpy(out, context->bytes->data() + context->offset, count);
  context->offset += count;
}

// Returns true when the picture was decoded into context->image.
bool DecodeWithLibpng(ReadContext* context) {
  png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, &context->error, OnPngError, OnPngWarning);
  if (png == nullptr) {
    context->error = "out of memory";
    return false;
  }
  png_infop info = png_create_info_struct(png);
  if (info == nullptr) {
    png_destroy_read_struct(&png, nullptr, nullptr);
    context->error = "out of memory";
    return false;
  }
  if (setjmp(png_jmpbuf(png))) {
    png_destroy_read_struct(&png, &info, nullptr);
    return false;
  }
  png_set_read_fn(png, context, ReadFromMemory);
  // A damaged checksum is an error, not something to step over.
  png_set_crc_action(png, PNG_CRC_ERROR_QUIT, PNG_CRC_ERROR_QUIT);
  png_read_info(png, info);

  png_uint_32 width = png_get_image_width(png, info);
  png_uint_32 height = png_get_image_height(png, info);
  if (width == 0 || height == 0 || width > static_cast<png_uint_32>(context->maxSide) ||
      height > static_cast<png_uint_32>(context->maxSide)) {
    context->error = "is " + std::to_string(width) + " x " + std::to_string(height) +
                     " pixels; each side must be 1 to " + std::to_string(context->maxSide);
    png_destroy_read_struct(&png, &info, nullptr);
    return false;
  }
  if (static_cast<uint64_t>(width) * height > context->maxBytes / 4) {
    context->error = "is " + std::to_string(width) + " x " + std::to_string(height) +
                     " pixels, more than " + std::to_string(context->maxBytes) + " bytes of pixels";
    png_destroy_read_struct(&png, &info, nullptr);
    return false;
  }

  int colorType = png_get_color_type(png, info);
  int bitDepth = png_get_bit_depth(png, info);
  if (colorType == PNG_COLOR_TYPE_PALETTE) png_set_palette_to_rgb(png);
  if (colorType == PNG_COLOR_TYPE_GRAY && bitDepth < 8) png_set_expand_gray_1_2_4_to_8(png);
  if (png_get_valid(png, info, PNG_INFO_tRNS)) png_set_tRNS_to_alpha(png);
  if (bitDepth == 16) png_set_scale_16(png);
  if (colorType == PNG_COLOR_TYPE_GRAY || colorType == PNG_COLOR_TYPE_GRAY_ALPHA) png_set_gray_to_rgb(png);
  if (!(colorType & PNG_COLOR_MASK_ALPHA) && !png_get_valid(png, info, PNG_INFO_tRNS))
    png_set_add_alpha(png, 0xFF, PNG_FILLER_AFTER);
  png_set_interlace_handling(png);
  png_read_update_info(png, info);
  if (png_get_rowbytes(png, info) != static_cast<size_t>(width) * 4) {
    context->error = "cannot be converted to 8-bit RGBA";
    png_destroy_read_struct(&png, &info, nullptr);
    return false;
  }

  context->image = RgbaImage(static_cast<int>(width), static_cast<int>(height));
  context->rows.resize(height);
  for (png_uint_32 y = 0; y < height; ++y) context->rows[y] = context->image.At(0, static_cast<int>(y));
  png_read_image(png, context->rows.data());
  png_read_end(png, nullptr);
  png_destroy_read_struct(&png, &info, nullptr);
  return true;
}

struct WriteContext {
  std::vector<uint8_t> bytes;
  std::string error;
  const RgbaImage* image = nullptr;
  std::vector<png_const_bytep> rows;
};

void WriteToMemory(png_structp png, png_bytep data, png_size_t count) {
  auto* context = static_cast<WriteContext*>(png_get_io_ptr(png));
  context->bytes.insert(context->bytes.end(), data, data + count);
}

void FlushNothing(png_structp) {}

bool EncodeWithLibpng(WriteContext* context) {
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, &context->error, OnPngError, OnPngWarning);
  if (png == nullptr) return false;
  png_infop info = png_create_info_struct(png);
  if (info == nullptr) {
    png_destroy_write_struct(&png, nullptr);
    return false;
  }
  if (setjmp(png_jmpbuf(png))) {
    png_destroy_write_struct(&png, &info);
    return false;
  }
  const RgbaImage& image = *context->image;
  png_set_write_fn(png, context, WriteToMemory, FlushNothing);
  // zlib's default level: within a few per cent of 9's size at a fraction of its time.
  png_set_compression_level(png, 6);
  png_set_IHDR(png, info, static_cast<png_uint_32>(image.width), static_cast<png_uint_32>(image.height), 8,
               PNG_COLOR_TYPE_RGB_ALPHA, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
               PNG_FILTER_TYPE_DEFAULT);
  png_write_info(png, info);
  context->rows.resize(static_cast<size_t>(image.height));
  for (int y = 0; y < image.height; ++y) context->rows[static_cast<size_t>(y)] = image.At(0, y);
  png_write_image(png, const_cast<png_bytepp>(context->rows.data()));
  png_write_end(png, nullptr);
  png_destroy_write_struct(&png, &info);
  return true;
}

}  // namespace

PngReadResult ReadPngMemory(const std::vector<uint8_t>& bytes, int maxSide, uint64_t maxBytes) {
  PngReadResult result;
  if (bytes.size() < 8 || png_sig_cmp(bytes.data(), 0, 8) != 0) {
    result.error = "is not a PNG file";
    return result;
  }
  ReadContext context;
  context.bytes = &bytes;
  context.maxSide = maxSide;
  context.maxBytes = maxBytes;
  if (!DecodeWithLibpng(&context)) {
    result.error = context.error.empty() ? "cannot be decoded" : context.error;
    return result;
  }
  result.ok = true;
  result.image = std::move(context.image);
  return result;
}

PngReadResult ReadPngFile(const std::string& path, int maxSide, uint64_t maxBytes) {
  std::vector<uint8_t> bytes;
  PngReadResult result;
  std::string error;
  if (!ReadInputFile(path, InputKind::PngPicture, &bytes, &error)) {
    result.error = "cannot be read: " + error;
    return result;
  }
  return ReadPngMemory(bytes, maxSide, maxBytes);
}

std::vector<uint8_t> EncodePng(const RgbaImage& image) {
  if (image.width <= 0 || image.height <= 0 ||
      image.rgba.size() != static_cast<size_t>(image.width) * image.height * 4)
    return {};
  WriteContext context;
  context.image = &image;
  if (!EncodeWithLibpng(&context)) return {};
  return std::move(context.bytes);
}

std::string WritePngFile(const std::string& path, const RgbaImage& image) {
  std::vector<uint8_t> bytes = EncodePng(image);
  if (bytes.empty()) return "cannot encode a " + std::to_string(image.width) + " x " +
                            std::to_string(image.height) + " picture";
  return WriteWholeFile(path, bytes);
}

namespace {

std::string TemporaryBeside(const std::string& path) { return path + ".partial"; }

// Only the cause: the caller names the file and what it was doing.
std::string WriteTemporary(const std::string& path, const std::vector<uint8_t>& bytes) {
  std::error_code folder;
  if (std::filesystem::is_directory(path, folder)) return "is a folder, not a file";
  std::string temporary = TemporaryBeside(path);
  errno = 0;
  std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
  if (!out) return errno != 0 ? std::strerror(errno) : "cannot be opened";
  out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  out.close();
  if (!out) {
    std::error_code ignored;
    std::filesystem::remove(temporary, ignored);
    return "the write failed (disk full?)";
  }
  return {};
}

}  // namespace

std::string WriteWholeFile(const std::string& path, const std::vector<uint8_t>& bytes) {
  std::string failed;
  return WriteFilesTogether({{path, &bytes}}, &failed);
}

std::string WriteFilesTogether(const std::vector<OutputFile>& files, std::string* failedPath) {
  size_t written = 0;
  std::string error;
  for (; written < files.size() && error.empty(); ++written) {
    error = WriteTemporary(files[written].path, *files[written].bytes);
    if (!error.empty()) *failedPath = files[written].path;
  }
  if (error.empty()) {
    for (const OutputFile& file : files) {
      std::error_code code;
      std::filesystem::rename(TemporaryBeside(file.path), file.path, code);
      if (code && error.empty()) {
        error = code.message();
        *failedPath = file.path;
      }
    }
  }
  // Whatever was not renamed into place goes.
  for (size_t i = 0; i < files.size(); ++i) {
    std::error_code ignored;
    std::filesystem::remove(TemporaryBeside(files[i].path), ignored);
  }
  return error;
}
