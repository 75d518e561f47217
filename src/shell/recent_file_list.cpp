/*
 * Keeps the recent-file entries newest first, at most the capacity, with no empty or repeated
 * path. Add and Remove change the list one entry at a time, and Assign rebuilds it whole. MenuText
 * numbers an entry from 1 and passes its path through MenuDisplayName, which shortens a long path
 * and doubles each ampersand.
 */
#include "shell/recent_file_list.h"

#include <algorithm>

namespace {

constexpr std::string_view kEllipsis = "...";

std::string EscapeAmpersands(const std::string& text) {
    std::string escaped;
    for (const char ch : text) {
        escaped += ch;
        if (ch == '&') {
            escaped += '&';
        }
    }
    return escaped;
}

// `path` with the middle left out: its root and first directory, "...", then as many whole
// trailing components as fit in `maxLength`, the file's name at the least. A path with no
// directory to leave out stays whole.
std::string Shorten(const std::string& path, std::size_t maxLength) {
    const std::size_t nameStart = path.rfind('/');
    const std::size_t headEnd = path.find('/', 1);
    if (headEnd == std::string::npos || headEnd >= nameStart) {
        return path;
    }
    const std::string head = path.substr(0, headEnd + 1);
    std::string shortest = std::string(kEllipsis) + path.substr(nameStart);
    // Walks back one '/' at a time and keeps the longest tail that fits. For
    // "/home/user/docs/projects/file.txt" and 30 it tries "/home/.../file.txt" (18), then
    // "/home/.../projects/file.txt" (27), then stops at 32. When even the first try is too long,
    // ".../file.txt" without the head is returned.
    for (std::size_t cut = nameStart; cut > headEnd; cut = path.rfind('/', cut - 1)) {
        std::string candidate = head + std::string(kEllipsis) + path.substr(cut);
        if (candidate.size() > maxLength) {
            break;
        }
        shortest = std::move(candidate);
    }
    return shortest;
}

}  // namespace

void RecentFileList::Add(const std::string& path) {
    if (path.empty() || m_nCapacity == 0) {
        return;
    }
    // Erasing first makes a path that is already listed move to the top instead of appearing
    // twice.
    std::erase(m_entries, path);
    m_entries.insert(m_entries.begin(), path);
    if (m_entries.size() > m_nCapacity) {
        m_entries.resize(m_nCapacity);
    }
}

void RecentFileList::Remove(std::size_t index) {
    if (index < m_entries.size()) {
        m_entries.erase(m_entries.begin() + static_cast<std::ptrdiff_t>(index));
    }
}

void RecentFileList::Assign(const std::vector<std::string>& paths) {
    m_entries.clear();
    for (const std::string& path : paths) {
        // The first occurrence of a repeated path wins, so the earlier, newer entry keeps its
        // place.
        if (!path.empty() && m_entries.size() < m_nCapacity &&
            std::find(m_entries.begin(), m_entries.end(), path) == m_entries.end()) {
            m_entries.push_back(path);
        }
    }
}

std::string RecentFileList::MenuText(std::size_t index) const {
    if (index >= m_entries.size()) {
        return {};
    }
    return "&" + std::to_string(index + 1) + " " +
           MenuDisplayName(m_entries[index], kMaxDisplayLength);
}

std::string MenuDisplayName(const std::string& path, std::size_t maxLength) {
    return EscapeAmpersands(path.size() <= maxLength ? path : Shorten(path, maxLength));
}
