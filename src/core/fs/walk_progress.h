#pragma once

#include "fs/native_path.h"

#include <atomic>
#include <cstdint>
#include <mutex>
#include <vector>

namespace quenra::fs {

// How far a long walk has come: written by the worker that walks, read by whoever shows
// progress (a timer on the GUI thread, the command-line tool's progress line).
class WalkProgress {
public:
    void addEntry() { m_entries.fetch_add(1, std::memory_order_relaxed); }
    void addEntries(std::uint64_t n) { m_entries.fetch_add(n, std::memory_order_relaxed); }
    std::uint64_t entries() const { return m_entries.load(std::memory_order_relaxed); }

    void setFolder(NativeStringView folder) {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_folder.assign(folder);
    }
    // As setFolder, but gives way when another thread is setting or reading the folder: for
    // walks that read folders on several threads, where waiting would cost more than one name.
    void offerFolder(NativeStringView folder) {
        std::unique_lock<std::mutex> lock(m_mutex, std::try_to_lock);
        if (lock.owns_lock())
            m_folder.assign(folder);
    }
    NativeString folder() const {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_folder;
    }

    // A folder the walk could not list; the first few are named (an empty path only counts).
    void noteUnreadable(NativeStringView folder) {
        std::lock_guard<std::mutex> lock(m_mutex);
        ++m_unreadable;
        if (!folder.empty() && m_firstUnreadable.size() < 3)
            m_firstUnreadable.emplace_back(folder);
    }
    std::uint64_t unreadable() const {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_unreadable;
    }
    std::vector<NativeString> firstUnreadable() const {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_firstUnreadable;
    }

    // A search that reads the content of what it walked (duplicates): how many files it has
    // to read, how many of them it has done, and the bytes read so far.
    void setFilesToRead(std::uint64_t n) { m_filesToRead.store(n, std::memory_order_relaxed); }
    std::uint64_t filesToRead() const { return m_filesToRead.load(std::memory_order_relaxed); }
    void addFilesRead(std::uint64_t n) { m_filesRead.fetch_add(n, std::memory_order_relaxed); }
    std::uint64_t filesRead() const { return m_filesRead.load(std::memory_order_relaxed); }
    std::atomic<unsigned long long> &bytesReadCounter() { return m_bytesRead; }
    std::uint64_t bytesRead() const { return m_bytesRead.load(std::memory_order_relaxed); }

private:
    std::atomic<std::uint64_t> m_entries{0};
    std::atomic<std::uint64_t> m_filesToRead{0};
    std::atomic<std::uint64_t> m_filesRead{0};
    std::atomic<unsigned long long> m_bytesRead{0};
    mutable std::mutex m_mutex;
    NativeString m_folder;
    std::uint64_t m_unreadable = 0;
    std::vector<NativeString> m_firstUnreadable;
};

} // namespace quenra::fs
