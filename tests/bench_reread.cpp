#include "BenchCatalogue.h"

#include <QCoreApplication>
#include <cstdio>
#include <cstring>

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    if (argc > 2 && std::strcmp(argv[1], "--generate") == 0) {
        for (int i = 2; i < argc; ++i)
            bench::openCatalogue(std::atoi(argv[i]));
        return 0;
    }
    return 0;
}
