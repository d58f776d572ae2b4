// A module file that is wrong is named, never loaded: the loader would stop
// the program with SIGBUS on one cut short.
#include "stand/modules.h"

#include <elf.h>
#include <link.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>

#include "stand/test_folder.h"

namespace vando {
namespace fs = std::filesystem;
namespace {

// A file that cannot be opened gives an empty string, which the size check in the test below
// catches.
std::string Bytes(const fs::path& f) {
  std::ifstream in(f, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), {}};
}

// The bytes the loader maps: to the end of the last segment.
std::size_t Needs(const std::string& module) {
  // Copied out because the string's bytes need not be aligned for the header type. Nothing here
  // checks lengths, so the module must be whole.
  ElfW(Ehdr) h;
  std::memcpy(&h, module.data(), sizeof h);
  std::size_t end = 0;
  for (int i = 0; i < h.e_phnum; ++i) {
    ElfW(Phdr) ph;
    std::memcpy(&ph, module.data() + h.e_phoff + i * sizeof ph, sizeof ph);
    // NotLoadable also counts PT_DYNAMIC and the program header table; the two figures agree as
    // long as those lie inside the load segments.
    if (ph.p_type == PT_LOAD) end = std::max<std::size_t>(end, ph.p_offset + ph.p_filesz);
  }
  return end;
}

// The temporary stream is closed at the end of the statement, so the bytes are in the file before
// ModuleAt opens it.
void Put(const fs::path& f, const std::string& bytes) { std::ofstream(f, std::ios::binary) << bytes; }

TEST(Modules, AWrongFileIsNamedAndTheRightOneLoads) {
  // The charts' module of this build lies beside the tests.
  const fs::path real = fs::read_symlink("/proc/self/exe").parent_path() / "vando-cairo.so";
  const std::string module = Bytes(real);
  ASSERT_GT(module.size(), 10000u) << real;
  TestFolder f;
  const fs::path at = f.dir / "vando-cairo.so";
  // Changes one byte in a copy, leaving the module's own bytes intact for the later cases.
  auto patched = [&](std::size_t offset, char value) {
    std::string b = module;
    b[offset] = value;
    Put(at, b);
  };
  // The 5000 bytes of the cut file still hold the ELF header, so it passes the type and machine
  // checks and fails only on its length.
  struct Case {
    const char* what;
    std::function<void()> make;
    std::string says;
  } cases[] = {
      {"empty", [&] { Put(at, ""); }, " is not a shared object"},
      {"text", [&] { Put(at, "not a module\n"); }, " is not a shared object"},
      {"cut short", [&] { Put(at, module.substr(0, 5000)); },
       " is cut short: it holds 5000 of the " + std::to_string(Needs(module)) + " bytes it needs"},
      {"another machine", [&] { patched(offsetof(ElfW(Ehdr), e_machine), 0x7f); },
       " is built for another kind of machine"},
      {"32 bits", [&] { patched(EI_CLASS, ELFCLASS32); }, " is built for another kind of machine"},
      {"a link to /dev/zero", [&] { fs::create_symlink("/dev/zero", at); }, " is a device, not a module"},
      {"a folder", [&] { fs::create_directory(at); }, " is a folder, not a module"},
      {"a link to nothing", [&] { fs::create_symlink("nothing", at); }, " is a link that leads nowhere, not a module"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Without this, Put would write through a link left by the case before, and a folder or link
    // could not be made where a name already stands.
    fs::remove_all(at);
    c.make();
    std::string error;
    EXPECT_EQ(ModuleAt(at, "vando_cairo_api", error), nullptr);
    EXPECT_EQ(error.rfind(at.string() + c.says, 0), 0u) << error;
  }
  fs::remove_all(at);
  Put(at, module);
  std::string error;
  // The file loads but lacks this entry, so the failure comes from dlsym and not from the checks
  // on the file.
  EXPECT_EQ(ModuleAt(at, "vando_serve_api", error), nullptr);
  EXPECT_EQ(error, at.string() + " is not a module of this program");
  // ModuleAt leaves the error text alone on success, so the old message would fail the last check.
  error.clear();
  EXPECT_NE(ModuleAt(at, "vando_cairo_api", error), nullptr) << error;
  EXPECT_EQ(error, "");
}

}  // namespace
}  // namespace vando
