// Holds a file as the named temporary file of a copy in progress and then waits, blocked in a read of its
// standard input, where no event loop runs to act on a signal: the case in which only the signal handler
// itself can keep the file from outliving the program.
//
//   velmora_probe_signal <path>    prints "ready" once the file is held

#include "platform/TerminationSignals.h"

#include <QCoreApplication>
#include <QFile>
#include <QObject>

#include <cstdio>

#include <unistd.h>

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    if (argc != 2)
        return 14;
    QObject context;
    TerminationSignals::install(&context, [](int) {});
    TerminationSignals::holdTemporary(QFile::encodeName(QFile::decodeName(argv[1])));
    std::printf("ready\n");
    std::fflush(stdout);
    char byte;
    while (::read(STDIN_FILENO, &byte, 1) > 0) { }
    return 10;
}
