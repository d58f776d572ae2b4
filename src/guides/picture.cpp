/*
 * Turns the graphics screen into a PNG or into text rows for the printer. SavePicture reserves an
 * unused name, has WritePng fill the file and returns the name, or an empty string on failure;
 * PictureLine and PrintScreen take that result and report an empty name as a missing picture.
 */
#include "guides/picture.h"

#include <png.h>

#include <vector>

#include "stand/new_files.h"

namespace vando {

bool WritePng(const Screen& s, std::FILE* file) {
  constexpr int kRows = 2 * kScreenHeight;
  // Picture columns per screen pixel: 1 on a 640-pixel screen, 2 on a 320-pixel one.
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
  // Flushed here so that a write error still held in the buffer counts as failure.
  return ok && std::fflush(file) == 0;
}

std::string SavePicture(const Screen& s, const std::filesystem::path& folder,
                        const std::string& stem) {
  std::string error;
  const NewFiles made = CreateNewFiles(folder, stem, {".png"}, error);
  if (made.base.empty()) return "";
  const std::string name = made.base + ".png";
  const bool ok = WritePng(s, made.files[0]);
  // fclose stands first so that the file is closed even when writing failed; a partial picture is
  // then removed.
  if (std::fclose(made.files[0]) == 0 && ok) return name;
  std::filesystem::remove(folder / name);
  return "";
}

std::string PictureLine(std::string_view pictureName) {
  if (pictureName.empty()) return " No picture of the stocking guide could be written.";
  return " Stocking guide picture: " + std::string(pictureName);
}

int PrintScreen(const Screen& s, Console& con, std::string_view pictureName) {
  con.Line(Dev::Printer, PictureLine(pictureName));
  con.Line(Dev::Printer, "");
  auto rows = CellDrawing(s);
  // Drops blank rows at the bottom only.
  int last = kTextRows;
  while (last > 0 && rows[last - 1].empty()) --last;
  for (int r = 0; r < last; ++r) con.Line(Dev::Printer, " " + rows[r]);
  return pictureName.empty() ? 255 : 0;
}

}  // namespace vando
