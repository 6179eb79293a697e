// The running program's property list, read from its own `__info_plist` section through its ELF section headers.
#include <elf.h>

#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "platform/linux/process/info_plist.h"

namespace orvane::linux_process {

namespace {

// Seeks to offset and reads count raw T values; a short read past the end of the file leaves the
// stream failed and gives false.
template <typename T>
bool readAt(std::ifstream& file, std::streamoff offset, T* out, std::size_t count = 1) {
  file.seekg(offset);
  file.read(reinterpret_cast<char*>(out), static_cast<std::streamsize>(sizeof(T) * count));
  return static_cast<bool>(file);
}

std::string readSection(const char* path, const char* wanted) {
  std::ifstream file(path, std::ios::binary);
  Elf64_Ehdr header{};
  // Only 64-bit ELF whose section header entries have the size of Elf64_Shdr is read, so the
  // headers can go straight into the vector. With no sections, e_shstrndx 0 is not below e_shnum
  // 0, and the file reads as empty.
  if (!file || !readAt(file, 0, &header) || std::memcmp(header.e_ident, ELFMAG, SELFMAG) != 0 ||
      header.e_ident[EI_CLASS] != ELFCLASS64 || header.e_shentsize != sizeof(Elf64_Shdr) ||
      header.e_shstrndx >= header.e_shnum) {
    return {};
  }
  std::vector<Elf64_Shdr> sections(header.e_shnum);
  if (!readAt(file, static_cast<std::streamoff>(header.e_shoff), sections.data(), sections.size())) {
    return {};
  }
  const Elf64_Shdr& names = sections[header.e_shstrndx];
  std::string nameTable(names.sh_size, '\0');
  if (!readAt(file, static_cast<std::streamoff>(names.sh_offset), nameTable.data(), nameTable.size())) {
    return {};
  }
  for (const Elf64_Shdr& section : sections) {
    if (section.sh_name >= nameTable.size() || section.sh_type == SHT_NOBITS) continue;
    // c_str keeps a NUL after the last byte, so a name running to the end of the table still ends
    // there.
    if (std::strcmp(nameTable.c_str() + section.sh_name, wanted) != 0) continue;
    // The first section with the wanted name decides: if it is over 1 MiB the result is empty, and
    // no later section is searched.
    if (section.sh_size > (1u << 20)) return {};
    std::string content(section.sh_size, '\0');
    if (!readAt(file, static_cast<std::streamoff>(section.sh_offset), content.data(), content.size())) {
      return {};
    }
    return content;
  }
  return {};
}

}  // namespace

}  // namespace orvane::linux_process

using namespace orvane::linux_process;

namespace orvane {

// Defined where platform/bundle_info.h declares it.
const BundleInfo& mainBundleInfo() {
  static const BundleInfo info = parseInfoPlist(readSection("/proc/self/exe", "__info_plist")).value_or(BundleInfo{});
  return info;
}

}  // namespace orvane
