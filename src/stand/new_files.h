// Pictures are never written over: a stem's files are made new, as
// STEM.EXT, else STEM-2.EXT, STEM-3.EXT ...
#pragma once

#include <filesystem>
#include <string>
#include <vector>

namespace vando {

struct NewFile {
  std::string ext;    // ".png"
  std::string bytes;  // the whole file
};

struct NewFilesWritten {
  std::string base;    // "oak-guide-2010-2"; empty when none was written
  std::string failed;  // else the file that could not be written,
  int error = 0;       // and the errno
  // "FILE: the system's reason", for a message.
  std::string Why() const;
};

// Writes each of `files` under the first base none of whose files is there
// yet (a link, even one to nothing, counts), each through a temporary put in
// place only where nothing is: a file appears whole or not at all, and
// nothing that was there, nor what a link there points at, is touched. When
// one cannot be written, those of its set already written are taken back.
NewFilesWritten WriteNewFiles(const std::filesystem::path& folder, const std::string& stem,
                              const std::vector<NewFile>& files);

}  // namespace vando
