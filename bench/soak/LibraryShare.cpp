/*
 * Attributes resident memory to a few sonames by walking the dependency graph of what a live
 * process has mapped. Sizes per mapped file come from smaps; each of those files is then opened on
 * disk for its DT_SONAME and DT_NEEDED strings, and the two maps built from them, path to names
 * and soname to path, form the graph. One walk over it finds what is reachable without stepping
 * onto the given sonames, another what lies behind them, and the sizes of paths found only by the
 * second are summed.
 */
#include "LibraryShare.h"

#include <elf.h>
#include <fcntl.h>
#include <unistd.h>

#include <cstdlib>
#include <deque>
#include <fstream>
#include <map>
#include <sstream>
#include <string_view>
#include <vector>

namespace soak {

namespace {

struct DynamicNames {
    std::string soname;
    std::vector<std::string> needed;
};

// A short read counts as failure, so callers never use a half-filled buffer.
bool ReadAt(int fd, void* into, size_t size, uint64_t offset)
{
    return pread(fd, into, size, off_t(offset)) == ssize_t(size);
}

// The DT_SONAME and DT_NEEDED strings of a 64-bit ELF object, found through
// its section headers; empty for anything else (a font, a cache file).
std::optional<DynamicNames> ReadDynamicNames(const std::string& path)
{
    const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return std::nullopt;
    struct Closer {
        int fd;
        ~Closer() { close(fd); }
    } closer { fd };

    Elf64_Ehdr header;
    // The order of the tests matters: the fields after e_ident have this layout only once EI_CLASS
    // says 64-bit. The cap on e_shnum keeps the section table below at 4096 * 64 bytes, 256 KiB,
    // at most.
    if (!ReadAt(fd, &header, sizeof header, 0)
        || std::string_view(reinterpret_cast<const char*>(header.e_ident), SELFMAG) != ELFMAG
        || header.e_ident[EI_CLASS] != ELFCLASS64 || header.e_shentsize != sizeof(Elf64_Shdr)
        || header.e_shnum == 0 || header.e_shnum > 4096)
        return std::nullopt;
    std::vector<Elf64_Shdr> sections(header.e_shnum);
    if (!ReadAt(fd, sections.data(), sections.size() * sizeof(Elf64_Shdr), header.e_shoff))
        return std::nullopt;

    for (const Elf64_Shdr& section : sections) {
        // For a dynamic section sh_link is the index of its string table, so it must lie inside
        // the section table before it is used.
        if (section.sh_type != SHT_DYNAMIC || section.sh_link >= sections.size())
            continue;
        const Elf64_Shdr& strings = sections[section.sh_link];
        constexpr uint64_t kLimit = 16 << 20;
        // Both sizes come from the file and decide the allocations below, hence the 16 MiB limit
        // on each.
        if (section.sh_size > kLimit || strings.sh_size > kLimit || strings.sh_size == 0)
            return std::nullopt;
        std::vector<Elf64_Dyn> entries(section.sh_size / sizeof(Elf64_Dyn));
        std::string table(strings.sh_size, '\0');
        if (!ReadAt(fd, entries.data(), entries.size() * sizeof(Elf64_Dyn), section.sh_offset)
            || !ReadAt(fd, table.data(), table.size(), strings.sh_offset))
            return std::nullopt;
        // Entries hold offsets into the string table. One past its end gives an empty name; one
        // inside reads up to the next NUL, at the latest the terminator std::string keeps after
        // its last byte.
        const auto name = [&](uint64_t offset) {
            return offset < table.size() ? std::string(table.c_str() + offset) : std::string();
        };
        DynamicNames names;
        for (const Elf64_Dyn& entry : entries) {
            if (entry.d_tag == DT_NULL)
                break;
            if (entry.d_tag == DT_SONAME)
                names.soname = name(entry.d_un.d_val);
            else if (entry.d_tag == DT_NEEDED)
                names.needed.push_back(name(entry.d_un.d_val));
        }
        return names;
    }
    // Unlike nullopt this still makes the file a node of the graph, only one without edges.
    return DynamicNames {};  // static, or no dynamic section
}

// Resident KiB of every file mapped into the process, by path.
std::map<std::string, int64_t> ResidentByFile(pid_t pid)
{
    std::ifstream in("/proc/" + std::to_string(pid) + "/smaps");
    std::map<std::string, int64_t> resident;
    std::string line, current;
    while (std::getline(in, line)) {
        // The figure belongs to the mapping whose header line came last. Files are usually mapped
        // in several pieces, so the sizes add up: 400 kB and 12 kB under one path give 412.
        if (line.rfind("Rss:", 0) == 0) {
            if (!current.empty())
                resident[current] += std::atoll(line.c_str() + 4);
            continue;
        }
        // A mapping's first line: address perms offset dev inode [path].
        std::istringstream fields(line);
        // Attribute lines fail the test below. VmFlags can have five words or more, so there the
        // missing dash in the first word decides.
        std::string address, perms, offset, device, inode, path;
        if (!(fields >> address >> perms >> offset >> device >> inode)
            || address.find('-') == std::string::npos)
            continue;
        fields >> path;
        // Anonymous mappings have no path and names such as [heap] do not begin with a slash.
        // Clearing current keeps their Rss from being added to the file before them.
        current = path.rfind('/', 0) == 0 ? path : std::string();
    }
    return resident;
}

}  // namespace

std::optional<LibraryShare> ResidentBehind(pid_t pid, const std::set<std::string>& sonames,
    const std::set<std::string>& openedAnyway)
{
    char exe[4096];
    const ssize_t length
        = readlink(("/proc/" + std::to_string(pid) + "/exe").c_str(), exe, sizeof exe - 1);
    if (length <= 0)
        return std::nullopt;
    const std::string program(exe, size_t(length));

    const std::map<std::string, int64_t> resident = ResidentByFile(pid);
    std::map<std::string, DynamicNames> objects;  // by path
    std::map<std::string, std::string> pathOf;    // soname -> path
    for (const auto& [path, kib] : resident) {
        if (auto names = ReadDynamicNames(path)) {
            if (!names->soname.empty())
                pathOf[names->soname] = path;
            objects[path] = std::move(*names);
        }
    }
    // The walks start at the program and look it up with at(), which would throw if it were
    // missing.
    if (!objects.count(program))
        return std::nullopt;

    // Everything the program reaches without passing through the given
    // sonames, starting also from what it opens itself at run time (mapped
    // objects no DT_NEEDED chain leads to, and those named as opened anyway);
    // then everything behind the sonames. The difference is theirs alone.
    const auto reach = [&](const std::vector<std::string>& start, bool stopAtSonames) {
        // The set makes dependency cycles end. The at() below finds each path, since starts and
        // pathOf hold only paths that are also in objects.
        std::set<std::string> seen;
        std::deque<std::string> queue(start.begin(), start.end());
        while (!queue.empty()) {
            const std::string path = queue.front();
            queue.pop_front();
            if (!seen.insert(path).second)
                continue;
            for (const std::string& soname : objects.at(path).needed) {
                const auto found = pathOf.find(soname);
                // Sonames that no mapped object carries are passed over. The stop applies to edges
                // only: a start that bears one of the given sonames is still walked.
                if (found != pathOf.end() && !(stopAtSonames && sonames.count(soname)))
                    queue.push_back(found->second);
            }
        }
        return seen;
    };
    const std::set<std::string> linked = reach({ program }, false);
    std::vector<std::string> starts { program };
    for (const auto& [path, names] : objects) {
        if (!linked.count(path) || openedAnyway.count(names.soname))
            starts.push_back(path);
    }
    const std::set<std::string> elsewhere = reach(starts, true);
    std::vector<std::string> roots;
    // With the stop in force, a given soname can be in elsewhere only because it was itself a
    // start; then it is no root.
    for (const std::string& soname : sonames) {
        const auto found = pathOf.find(soname);
        if (found != pathOf.end() && !elsewhere.count(found->second))
            roots.push_back(found->second);
    }

    LibraryShare share;
    // Say the program needs A and B, A needs C and D, B needs D, and A is the given soname.
    // Elsewhere holds the program, B and D; this walk finds A, C and D; A and C are counted.
    for (const std::string& path : reach(roots, false)) {
        if (elsewhere.count(path))
            continue;
        share.residentKiB += resident.at(path);
        share.libraries++;
    }
    return share;
}

}  // namespace soak
