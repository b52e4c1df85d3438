// Saves a changing collection, generation after generation, until it is killed. The store
// crash test starts it and kills it at a random moment.
//
//   store_saver ROOT PROGRESS FIRST
//
// ROOT is the profile's data directory, PROGRESS a file of ChangingCollection::Progress, FIRST
// the first generation to save.
#include "model/files.h"
#include "support/changing_collection.h"

#include <QString>

#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <sys/mman.h>
#include <unistd.h>

int main(int argc, char** argv) {
    if (argc != 4) {
        std::fprintf(stderr, "usage: %s ROOT PROGRESS FIRST\n", argv[0]);
        return 2;
    }
    const int fd = ::open(argv[2], O_RDWR | O_CLOEXEC);
    void* shared = fd < 0 ? MAP_FAILED
                          : ::mmap(nullptr, sizeof(ChangingCollection::Progress),
                                   PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
    if (shared == MAP_FAILED) {
        std::perror("progress");
        return 2;
    }
    auto* progress = static_cast<ChangingCollection::Progress*>(shared);
    const QString root = QString::fromLocal8Bit(argv[1]);
    const Files files(root, root + QStringLiteral("-assets"), false, true);
    // As Halvea does when it opens the profile.
    files.removeStaleTemporaries();
    for (qint64 generation = std::strtoll(argv[3], nullptr, 10);; ++generation) {
        const CollectionState state = ChangingCollection::at(generation);
        progress->began.store(generation);
        files.write(state);
        progress->ended.store(generation);
    }
}
