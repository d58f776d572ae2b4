// Every file VANDO creates or replaces is written whole under a temporary
// name beside it and then put in its place: the file is its old self or the
// new one, never a mix, and no link or file found at either name is written
// through. The temporary is created exclusively under an unpredictable name
// (".vando-" and six letters or digits), so nobody can plant a link there.
#pragma once

#include <filesystem>
#include <streambuf>
#include <string>
#include <string_view>

namespace vando {

class FileReplacement : public std::streambuf {
 public:
  FileReplacement() = default;
  FileReplacement(const FileReplacement&) = delete;
  FileReplacement& operator=(const FileReplacement&) = delete;
  ~FileReplacement() override;  // a temporary never put in place is removed

  // Creates the temporary beside `target`, with the mode of the file it
  // replaces (else the mode a plain create gives). 0, or the errno, which
  // Commit then returns.
  int Begin(const std::filesystem::path& target);
  // Writes, syncs and renames the temporary over the target (a link there
  // is replaced, its target left alone). 0, or the errno of the first
  // failure, the target then as it was and the temporary removed.
  int Commit();
  // The same, but only where nothing is at the target yet: EEXIST else.
  int CommitNew();
  // Removes the temporary; the target stays as it was.
  void Abandon();

 protected:
  int overflow(int c) override;
  int sync() override;

 private:
  int Finish(bool replace);
  bool Drain();
  void Note(int err);
  int fd_ = -1;
  int error_ = 0;
  std::filesystem::path target_, temporary_;
  char buffer_[65536];
};

// `content` as the file `target`, through a FileReplacement: 0 or the errno.
int WriteFileAtomically(const std::filesystem::path& target, const std::string& content);
// `content` as the new file `target`, which must not be there: 0 or the
// errno (EEXIST when something is).
int WriteNewFile(const std::filesystem::path& target, const std::string& content);

// The run's last words when an option file cannot be rewritten:
// ` Cannot rewrite "RUNOPT.DEF": No space left on device.  Program ends.`
std::string CannotRewrite(std::string_view file, int err);

// A temporary's name: never one of the program's outputs.
bool IsTemporaryName(std::string_view name);
// Removes the temporaries that writers killed part way left in `folder`;
// one that a running writer holds is left alone. Returns how many went.
int RemoveStaleTemporaries(const std::filesystem::path& folder);

}  // namespace vando
