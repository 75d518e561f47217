#pragma once
// The recent-file list: the files last opened or saved, newest first, at most a fixed number.
// The File menu shows them as "&1 name", "&2 name", ...; choosing one opens that file.

#include <cstddef>
#include <string>
#include <vector>

class RecentFileList {
  public:
    // The longest name the menu shows before a path is shortened.
    static constexpr std::size_t kMaxDisplayLength = 30;

    explicit RecentFileList(std::size_t capacity) : m_nCapacity(capacity) {}

    // Puts `path` at the top: an entry for the same path moves up, and the oldest entry goes
    // when the list is full. An empty path changes nothing.
    void Add(const std::string& path);

    // Forgets entry `index` (0 for the newest); an index past the end changes nothing.
    void Remove(std::size_t index);

    // Replaces the entries with `paths`, newest first, skipping empty ones and duplicates and
    // keeping at most the capacity.
    void Assign(const std::vector<std::string>& paths);

    const std::vector<std::string>& Entries() const { return m_entries; }
    std::size_t Capacity() const { return m_nCapacity; }

    // The menu text of entry `index`: "&", its number from 1, a blank and its display name;
    // empty for an index past the end.
    std::string MenuText(std::size_t index) const;

  private:
    std::size_t m_nCapacity;
    std::vector<std::string> m_entries;
};

// `path` as a menu shows it: whole when at most `maxLength` characters long, otherwise with
// the directories between its first and its last few replaced by "...", and at the least
// "...", "/" and the file's name. Every "&" doubled so that the menu shows it as it is.
std::string MenuDisplayName(const std::string& path, std::size_t maxLength);
