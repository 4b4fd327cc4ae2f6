// Preloaded into a till built with -finstrument-functions: keeps the entry
// address of every function of that build the first time it runs, in the
// order they first ran, and the pages of the till library's read-only data
// in the order they are first read; writes them when the program ends (exit
// or _Exit) to the file FIRST_CALLS_OUT names, after the lines of
// /proc/self/maps that show the till's library.
//
// The data pages are found by taking all access to them away once the
// library is loaded (dlopen): the first read of each page faults, the fault
// is noted and the page given back.
//
// With FIRST_CALLS_CODE_FROM set (an address of the library as nm shows it,
// in hex) the code is watched instead of the data, the same way: the pages
// of .text from that address on, in a till built without instrumentation.
// Given the end of the functions the ordering file names, it tells which
// code beyond them ran (tools/startup_order/check_fresh.py), as "code PAGE"
// lines.
#define _GNU_SOURCE
#include <dlfcn.h>
#include <elf.h>
#include <fcntl.h>
#include <link.h>
#include <signal.h>
#include <stdint.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/syscall.h>
#include <unistd.h>

#define NO_HOOK __attribute__((no_instrument_function))
enum { kSlots = 1 << 21 };  // power of two, well above the functions of the till

static uintptr_t g_seen[kSlots];
static uintptr_t g_order[kSlots];
static size_t g_count;
static int g_written;

enum { kPage = 4096, kMaxPages = 1 << 16 };
static uintptr_t g_data_start;  // the protected pages of .rodata, or of .text
static uintptr_t g_data_end;
static int g_given_back = PROT_READ;
static const char* g_kind = "data";
static uintptr_t g_pages[kMaxPages];
static size_t g_page_count;
static struct sigaction g_previous;

NO_HOOK void __cyg_profile_func_enter(void* function, void* call_site) {
  (void)call_site;
  const uintptr_t address = (uintptr_t)function;
  size_t slot = (size_t)((address * 0x9E3779B97F4A7C15ull) >> 40) & (kSlots - 1);
  // Open addressing; several threads may run this at once.
  for (size_t probes = 0; probes < kSlots; ++probes, slot = (slot + 1) & (kSlots - 1)) {
    uintptr_t held = __atomic_load_n(&g_seen[slot], __ATOMIC_ACQUIRE);
    if (held == address) return;
    if (held == 0) {
      uintptr_t expected = 0;
      if (__atomic_compare_exchange_n(&g_seen[slot], &expected, address, 0, __ATOMIC_ACQ_REL, __ATOMIC_ACQUIRE)) {
        const size_t at = __atomic_fetch_add(&g_count, 1, __ATOMIC_ACQ_REL);
        if (at < kSlots) __atomic_store_n(&g_order[at], address, __ATOMIC_RELEASE);
        return;
      }
      if (expected == address) return;
    }
  }
}

NO_HOOK void __cyg_profile_func_exit(void* function, void* call_site) {
  (void)function;
  (void)call_site;
}

NO_HOOK static void on_fault(int signal, siginfo_t* info, void* context) {
  const uintptr_t address = (uintptr_t)info->si_addr;
  if (address >= g_data_start && address < g_data_end) {
    const uintptr_t page = address & ~(uintptr_t)(kPage - 1);
    const size_t at = __atomic_fetch_add(&g_page_count, 1, __ATOMIC_ACQ_REL);
    if (at < kMaxPages) g_pages[at] = page;
    mprotect((void*)page, kPage, g_given_back);
    return;
  }
  sigaction(SIGSEGV, &g_previous, NULL);
  (void)signal;
  (void)context;
}

// The address range of `section` of the loaded library whose file is `path`.
NO_HOOK static int section_range(const char* path, uintptr_t base, const char* section, uintptr_t* start, uintptr_t* end) {
  int fd = open(path, O_RDONLY);
  if (fd < 0) return 0;
  struct stat st;
  fstat(fd, &st);
  const unsigned char* file = mmap(NULL, st.st_size, PROT_READ, MAP_PRIVATE, fd, 0);
  close(fd);
  if (file == MAP_FAILED) return 0;
  const Elf64_Ehdr* header = (const Elf64_Ehdr*)file;
  const Elf64_Shdr* sections = (const Elf64_Shdr*)(file + header->e_shoff);
  const char* names = (const char*)(file + sections[header->e_shstrndx].sh_offset);
  int found = 0;
  for (int i = 0; i < header->e_shnum; ++i) {
    if (strcmp(names + sections[i].sh_name, section) == 0) {
      *start = base + sections[i].sh_addr;
      *end = *start + sections[i].sh_size;
      found = 1;
    }
  }
  munmap((void*)file, st.st_size);
  return found;
}

NO_HOOK static int find_till(struct dl_phdr_info* info, size_t size, void* data) {
  (void)size;
  if (!strstr(info->dlpi_name, "liboklavo_till.so")) return 0;
  uintptr_t start = 0;
  uintptr_t end = 0;
  const char* code_from = getenv("FIRST_CALLS_CODE_FROM");
  if (code_from) {
    if (!section_range(info->dlpi_name, info->dlpi_addr, ".text", &start, &end)) return 1;
    const uintptr_t from = info->dlpi_addr + (uintptr_t)strtoull(code_from, NULL, 16);
    if (from > start) start = from;
    g_given_back = PROT_READ | PROT_EXEC;
    g_kind = "code";
  } else if (!section_range(info->dlpi_name, info->dlpi_addr, ".rodata", &start, &end)) {
    return 1;
  }
  start = (start + kPage - 1) & ~(uintptr_t)(kPage - 1);
  end &= ~(uintptr_t)(kPage - 1);
  if (end <= start) return 1;
  struct sigaction action;
  memset(&action, 0, sizeof action);
  action.sa_sigaction = on_fault;
  action.sa_flags = SA_SIGINFO | SA_NODEFER;
  sigemptyset(&action.sa_mask);
  sigaction(SIGSEGV, &action, &g_previous);
  g_data_start = start;
  g_data_end = end;
  mprotect((void*)start, end - start, PROT_NONE);
  *(int*)data = 1;
  return 1;
}

NO_HOOK void* dlopen(const char* file, int mode) {
  static void* (*real)(const char*, int) = 0;
  if (!real) real = (void* (*)(const char*, int))dlsym(RTLD_NEXT, "dlopen");
  void* handle = real(file, mode);
  if (handle && file && strstr(file, "liboklavo_till.so") && !g_data_start) {
    int done = 0;
    dl_iterate_phdr(find_till, &done);
  }
  return handle;
}

NO_HOOK static void write_calls(void) {
  if (__atomic_exchange_n(&g_written, 1, __ATOMIC_ACQ_REL)) return;
  const char* path = getenv("FIRST_CALLS_OUT");
  if (!path) return;
  FILE* out = fopen(path, "w");
  if (!out) return;
  FILE* maps = fopen("/proc/self/maps", "r");
  char line[4096];
  while (maps && fgets(line, sizeof line, maps)) {
    if (strstr(line, "liboklavo_till.so")) fprintf(out, "map %s", line);
  }
  if (maps) fclose(maps);
  size_t count = __atomic_load_n(&g_count, __ATOMIC_ACQUIRE);
  if (count > kSlots) count = kSlots;
  for (size_t i = 0; i < count; ++i) fprintf(out, "%lx\n", (unsigned long)g_order[i]);
  size_t pages = __atomic_load_n(&g_page_count, __ATOMIC_ACQUIRE);
  if (pages > kMaxPages) pages = kMaxPages;
  for (size_t i = 0; i < pages; ++i) fprintf(out, "%s %lx\n", g_kind, (unsigned long)g_pages[i]);
  fclose(out);
}

NO_HOOK __attribute__((constructor)) static void start(void) { atexit(write_calls); }

// The memory probe ends with _Exit once home has settled.
NO_HOOK void _Exit(int status) {
  write_calls();
  syscall(SYS_exit_group, status);
  for (;;) {
  }
}
