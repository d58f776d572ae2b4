/*
 * Turns the graphics screen into a PNG file and into printer lines. SavePicture has WritePng draw
 * into memory and passes the bytes to WriteNewFiles; the name or error text that results goes on
 * to PrintScreen, which states it through PictureLine above the text drawing. An empty name stands
 * for failure throughout.
 */
#include "guides/picture.h"

#include <png.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "stand/new_files.h"

namespace vando {

bool WritePng(const Screen& s, std::FILE* file) {
  constexpr int kRows = 2 * kScreenHeight;
  // 1 on a 640-pixel screen and 2 on a 320-pixel one, where picture columns 20 and 21 both read
  // pixel 10.
  const int across = kScreenWidth / s.width();
  std::vector<png_byte> index(static_cast<std::size_t>(kScreenWidth) * kRows);
  for (int y = 0; y < kRows; ++y)
    for (int x = 0; x < kScreenWidth; ++x)
      index[y * kScreenWidth + x] = s.at(x / across, y / 2);
  // Grey levels from light to dark; the two-colour screen uses the ends.
  const png_byte twoColours[] = {255, 255, 255, 0, 0, 0};
  const png_byte fourColours[] = {255, 255, 255, 170, 170, 170, 85, 85, 85, 0, 0, 0};
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  image.width = kScreenWidth;
  image.height = kRows;
  image.format = PNG_FORMAT_RGB_COLORMAP;
  image.colormap_entries = s.kind == kMediumGraphics ? 4 : 2;
  const png_byte* colours = s.kind == kMediumGraphics ? fourColours : twoColours;
  const bool ok = png_image_write_to_stdio(&image, file, 0, index.data(), kScreenWidth, colours);
  png_image_free(&image);
  // Bytes may still sit in the stream's buffer, so the flush has to succeed as well.
  return ok && std::fflush(file) == 0;
}

std::string SavePicture(const Screen& s, const std::filesystem::path& folder, const std::string& stem,
                        std::string& error) {
  char* buf = nullptr;
  std::size_t size = 0;
  // Drawing to memory first means a failed drawing leaves no file behind.
  std::FILE* memory = open_memstream(&buf, &size);
  if (!memory) {
    error = std::strerror(errno);
    return "";
  }
  const bool drawn = WritePng(s, memory);
  // The buffer's address and size can be relied on once the stream is closed, so the copy comes
  // after this; free then releases the buffer.
  std::fclose(memory);
  std::string png(buf, drawn ? size : 0);
  std::free(buf);
  if (!drawn) {
    error = "the picture could not be drawn";
    return "";
  }
  const NewFilesWritten made = WriteNewFiles(folder, stem, {{".png", std::move(png)}});
  if (made.base.empty()) error = std::strerror(made.error);
  return made.base.empty() ? "" : made.base + ".png";
}

std::string PictureLine(std::string_view pictureName, std::string_view error) {
  if (pictureName.empty()) return " No picture of the stocking guide could be written: " + std::string(error) + ".";
  return " Stocking guide picture: " + std::string(pictureName);
}

int PrintScreen(const Screen& s, Console& con, std::string_view pictureName, std::string_view error) {
  con.Line(Dev::Printer, PictureLine(pictureName, error));
  con.Line(Dev::Printer, "");
  auto rows = CellDrawing(s);
  // Empty rows at the bottom are dropped, those between drawn rows stay.
  int last = kTextRows;
  while (last > 0 && rows[last - 1].empty()) --last;
  for (int r = 0; r < last; ++r) con.Line(Dev::Printer, " " + rows[r]);
  return pictureName.empty() ? 255 : 0;
}

}  // namespace vando
