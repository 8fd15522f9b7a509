// The plainest walker that sizes a tree: threads share a stack of open folders, list each with
// getdents64 into 64 KiB and ask fstatat for every regular file relative to its folder. No order,
// no names kept, no skip rules, no progress. bench/run times it beside du to show the lowest
// ratio any walker that must know every file's size can reach on the machine at hand.
//
// Usage: quenra-walk-floor ROOT [THREADS]   (prints the sum of the regular files' sizes)

#include <algorithm>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <dirent.h>
#include <fcntl.h>
#include <functional>
#include <mutex>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

struct Dirent64 {
    ino64_t d_ino;
    off64_t d_off;
    unsigned short d_reclen;
    unsigned char d_type;
    char d_name[1];
};

std::mutex mutex;
std::condition_variable wake;
std::vector<int> folders; // open, not yet listed
int busy = 0;             // threads listing a folder now

long long listFolder(int fd, std::vector<int> &found) {
    static thread_local char buffer[1 << 16];
    long long sum = 0;
    for (;;) {
        const long n = ::syscall(SYS_getdents64, fd, buffer, sizeof buffer);
        if (n <= 0)
            break;
        for (long at = 0; at < n;) {
            const auto *d = reinterpret_cast<const Dirent64 *>(buffer + at);
            at += d->d_reclen;
            const char *name = d->d_name;
            if (name[0] == '.' && (name[1] == '\0' || (name[1] == '.' && name[2] == '\0')))
                continue;
            if (d->d_type == DT_DIR) {
                const int child = ::openat(fd, name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
                if (child >= 0)
                    found.push_back(child);
            } else if (d->d_type == DT_REG) {
                struct stat st;
                if (::fstatat(fd, name, &st, AT_SYMLINK_NOFOLLOW) == 0)
                    sum += st.st_size;
            }
        }
    }
    ::close(fd);
    return sum;
}

void work(long long &sum) {
    std::vector<int> found;
    for (;;) {
        int fd;
        {
            std::unique_lock lock(mutex);
            wake.wait(lock, [] { return !folders.empty() || busy == 0; });
            if (folders.empty())
                break;
            fd = folders.back();
            folders.pop_back();
            ++busy;
        }
        found.clear();
        sum += listFolder(fd, found);
        {
            std::lock_guard lock(mutex);
            --busy;
            folders.insert(folders.end(), found.begin(), found.end());
        }
        wake.notify_all();
    }
    wake.notify_all();
}

} // namespace

int main(int argc, char **argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: %s ROOT [THREADS]\n", argv[0]);
        return 2;
    }
    const int threads = argc > 2 ? std::max(1, std::atoi(argv[2])) : 2;
    const int root = ::open(argv[1], O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (root < 0) {
        std::perror(argv[1]);
        return 1;
    }
    folders.push_back(root);
    std::vector<long long> sums(std::size_t(threads), 0);
    std::vector<std::thread> pool;
    for (int i = 0; i < threads; ++i)
        pool.emplace_back(work, std::ref(sums[std::size_t(i)]));
    long long total = 0;
    for (int i = 0; i < threads; ++i) {
        pool[std::size_t(i)].join();
        total += sums[std::size_t(i)];
    }
    std::printf("%lld\n", total);
    return 0;
}
