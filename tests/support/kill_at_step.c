// Preloaded into a child of a kill test (LD_PRELOAD): kills the process with
// SIGKILL at a chosen file step inside one folder, so a test can stop a
// program at every instant of a file replacement in turn.
//
//   LUMBRISK_KILL_FOLDER   the folder whose files count (no trailing "/")
//   LUMBRISK_KILL_AT_STEP  N: killed just before the Nth rename, link or
//                          unlink of a path in the folder
//   LUMBRISK_KILL_IN_WRITE N: the Nth write to a file in the folder writes
//                          half its bytes, then the process is killed
//
// Without either number nothing is killed. Paths are taken as given (the
// test passes the folder as the program names it).
#define _GNU_SOURCE
#include <dlfcn.h>
#include <fcntl.h>
#include <signal.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/types.h>
#include <sys/uio.h>
#include <unistd.h>

static long stepsLeft = -1;
static long writesLeft = -1;
static const char* folder = NULL;
static size_t folderLength = 0;

__attribute__((constructor)) static void setUp(void) {
    folder = getenv("LUMBRISK_KILL_FOLDER");
    folderLength = folder ? strlen(folder) : 0;
    const char* step = getenv("LUMBRISK_KILL_AT_STEP");
    const char* write = getenv("LUMBRISK_KILL_IN_WRITE");
    stepsLeft = step ? atol(step) : -1;
    writesLeft = write ? atol(write) : -1;
}

static int inFolder(const char* path) {
    return folder && path && strncmp(path, folder, folderLength) == 0 && path[folderLength] == '/';
}

static int fdInFolder(int fd) {
    if (!folder || writesLeft <= 0) {
        return 0;
    }
    char link[64];
    char target[4096];
    snprintf(link, sizeof link, "/proc/self/fd/%d", fd);
    const ssize_t n = readlink(link, target, sizeof target - 1);
    if (n <= 0) {
        return 0;
    }
    target[n] = '\0';
    return inFolder(target);
}

static void step(const char* a, const char* b) {
    if (stepsLeft > 0 && (inFolder(a) || inFolder(b)) && --stepsLeft == 0) {
        kill(getpid(), SIGKILL);
    }
}

// True when this write is the one to cut: the caller writes `*count` bytes
// (halved here) and then dies.
static int cutWrite(int fd, size_t* count) {
    if (fdInFolder(fd) && --writesLeft == 0) {
        *count /= 2;
        return 1;
    }
    return 0;
}

#define REAL(name, type) ((type)dlsym(RTLD_NEXT, name))

int rename(const char* from, const char* to) {
    step(from, to);
    return REAL("rename", int (*)(const char*, const char*))(from, to);
}

int renameat(int fromDir, const char* from, int toDir, const char* to) {
    step(from, to);
    return REAL("renameat", int (*)(int, const char*, int, const char*))(fromDir, from, toDir, to);
}

int renameat2(int fromDir, const char* from, int toDir, const char* to, unsigned flags) {
    step(from, to);
    return REAL("renameat2", int (*)(int, const char*, int, const char*, unsigned))(
        fromDir, from, toDir, to, flags);
}

int link(const char* from, const char* to) {
    step(from, to);
    return REAL("link", int (*)(const char*, const char*))(from, to);
}

int linkat(int fromDir, const char* from, int toDir, const char* to, int flags) {
    step(from, to);
    return REAL("linkat", int (*)(int, const char*, int, const char*, int))(fromDir, from, toDir,
                                                                            to, flags);
}

int unlink(const char* path) {
    step(path, NULL);
    return REAL("unlink", int (*)(const char*))(path);
}

int unlinkat(int dir, const char* path, int flags) {
    step(path, NULL);
    return REAL("unlinkat", int (*)(int, const char*, int))(dir, path, flags);
}

int remove(const char* path) {
    step(path, NULL);
    return REAL("remove", int (*)(const char*))(path);
}

ssize_t write(int fd, const void* data, size_t count) {
    const int cut = cutWrite(fd, &count);
    const ssize_t n = REAL("write", ssize_t(*)(int, const void*, size_t))(fd, data, count);
    if (cut) {
        kill(getpid(), SIGKILL);
    }
    return n;
}

ssize_t pwrite(int fd, const void* data, size_t count, off_t offset) {
    const int cut = cutWrite(fd, &count);
    const ssize_t n =
        REAL("pwrite", ssize_t(*)(int, const void*, size_t, off_t))(fd, data, count, offset);
    if (cut) {
        kill(getpid(), SIGKILL);
    }
    return n;
}

ssize_t pwrite64(int fd, const void* data, size_t count, off64_t offset) {
    const int cut = cutWrite(fd, &count);
    const ssize_t n =
        REAL("pwrite64", ssize_t(*)(int, const void*, size_t, off64_t))(fd, data, count, offset);
    if (cut) {
        kill(getpid(), SIGKILL);
    }
    return n;
}
