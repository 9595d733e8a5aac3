#include "Tavrine/app/PluginLoader.h"

#include <dlfcn.h>
#include <elf.h>
#include <fcntl.h>
#include <link.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <system_error>

namespace tavrine {

namespace {

// Code in a file or folder that someone other than its owner may change, or
// that is owned by another user, could be anybody's: refused, as ssh refuses
// such key files.
std::string unsafeOwnership(const struct stat& st, const std::filesystem::path& path, const char* what) {
  if (st.st_uid != 0 && st.st_uid != ::getuid())
    return std::string("the plug-in ") + what + " " + path.string() + " belongs to another user (uid " +
           std::to_string(st.st_uid) + ")";
  if (st.st_mode & (S_IWGRP | S_IWOTH))
    return std::string("the plug-in ") + what + " " + path.string() + " can be changed by other users than its owner";
  return {};
}

// The library behind a dlopen handle is the file `st` describes.
bool pluginHandleIsFile(void* handle, const struct stat& st) {
  struct link_map* map = nullptr;
  struct stat loaded {};
  return dlinfo(handle, RTLD_DI_LINKMAP, &map) == 0 && map && map->l_name &&
         ::stat(map->l_name, &loaded) == 0 && loaded.st_dev == st.st_dev && loaded.st_ino == st.st_ino;
}

// Loads the open file `fd` through /proc/self/fd. The loader knows a library
// also by every name it was asked for, so a /proc/self/fd/N that once named
// another library still loaded (libm, say) gives that one back: what was
// loaded is checked, and on a mismatch the file is loaded again under a
// descriptor number of its own.
void* openCheckedLibrary(int fd, const struct stat& st) {
  int tryFd = fd;
  for (int attempt = 0; attempt < 8; ++attempt) {
    const std::string opened = "/proc/self/fd/" + std::to_string(tryFd);
    void* handle = dlopen(opened.c_str(), RTLD_NOW | RTLD_LOCAL);
    const bool isFile = handle && pluginHandleIsFile(handle, st);
    if (tryFd != fd) ::close(tryFd);
    if (!handle || isFile) return handle;
    dlclose(handle);
    tryFd = ::fcntl(fd, F_DUPFD_CLOEXEC, 64 + attempt * 64);
    if (tryFd < 0) break;
  }
  return nullptr;
}

// A library whose segments reach past the end of the file would be mapped
// all the same, and the first touch of the missing pages kills the process.
std::string truncatedElf(int fd, off_t size, const std::filesystem::path& path) {
  const std::string bad = "the plug-in file " + path.string() + " ";
  Elf64_Ehdr header;
  if (size < off_t(sizeof header) || ::pread(fd, &header, sizeof header, 0) != ssize_t(sizeof header) ||
      std::memcmp(header.e_ident, ELFMAG, SELFMAG) != 0)
    return bad + "is not a library (no ELF header)";
  if (header.e_ident[EI_CLASS] != ELFCLASS64 || header.e_phentsize != sizeof(Elf64_Phdr))
    return bad + "is not a 64-bit library";
  const uint64_t tableEnd = uint64_t(header.e_phoff) + uint64_t(header.e_phnum) * sizeof(Elf64_Phdr);
  if (header.e_phnum == 0 || tableEnd > uint64_t(size)) return bad + "is cut short (its program headers are missing)";
  for (uint16_t i = 0; i < header.e_phnum; ++i) {
    Elf64_Phdr ph;
    if (::pread(fd, &ph, sizeof ph, off_t(header.e_phoff + i * sizeof ph)) != ssize_t(sizeof ph))
      return bad + "cannot be read";
    if (ph.p_offset > uint64_t(size) || ph.p_filesz > uint64_t(size) - ph.p_offset)
      return bad + "is cut short: it holds " + std::to_string(size) + " bytes, its segments need " +
             std::to_string(ph.p_offset + ph.p_filesz);
  }
  return {};
}

}  // namespace

PluginLoader::~PluginLoader() {
  if (handle_) dlclose(handle_);
}

std::filesystem::path PluginLoader::defaultPluginDir() {
  std::error_code ec;
  auto exe = std::filesystem::read_symlink("/proc/self/exe", ec);
  if (ec) return "plugins";
  return exe.parent_path() / "plugins";
}

bool PluginLoader::load(const std::filesystem::path& file) {
  if (api_) return true;
  std::error_code ec;
  if (!std::filesystem::is_regular_file(file, ec)) {
    lastError_ = "plug-in not found at " + file.string();
    return false;
  }
  // What is checked is what is loaded: the open file, through its descriptor.
  const int fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) {
    lastError_ = "cannot load plug-in: cannot open " + file.string() + ": " + std::strerror(errno);
    return false;
  }
  struct FdCloser {
    int fd;
    ~FdCloser() { ::close(fd); }
  } closer{fd};
  struct stat st {};
  struct stat folder {};
  const auto dir = std::filesystem::absolute(file, ec).parent_path();
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || ::stat(dir.c_str(), &folder) != 0) {
    lastError_ = "cannot load plug-in: cannot read the state of " + file.string();
    return false;
  }
  for (const auto& refusal : {unsafeOwnership(folder, dir, "folder"), unsafeOwnership(st, file, "file")}) {
    if (!refusal.empty()) {
      lastError_ = "plug-in refused: " + refusal;
      return false;
    }
  }
  if (auto cut = truncatedElf(fd, st.st_size, file); !cut.empty()) {
    lastError_ = "cannot load plug-in: " + cut;
    return false;
  }
  void* handle = openCheckedLibrary(fd, st);
  if (!handle) {
    const char* why = dlerror();
    lastError_ = std::string("cannot load plug-in: ") + (why ? why : "unknown error");
    return false;
  }
  auto entry = reinterpret_cast<VondrelashireEntryPoint>(dlsym(handle, VONDRELASHIRE_ENTRY_POINT));
  const VondrelashirePluginApi* api = entry ? entry() : nullptr;
  if (!api) {
    lastError_ = "plug-in has no entry point " VONDRELASHIRE_ENTRY_POINT;
    dlclose(handle);
    return false;
  }
  if (api->apiVersion != VONDRELASHIRE_API_VERSION) {
    lastError_ = "plug-in speaks interface version " + std::to_string(api->apiVersion) + ", expected " +
                 std::to_string(VONDRELASHIRE_API_VERSION);
    dlclose(handle);
    return false;
  }
  handle_ = handle;
  api_ = api;
  lastError_.clear();
  return true;
}

}  // namespace tavrine
